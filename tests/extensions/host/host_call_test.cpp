// The call wrapper: handing outputs back, unwinding after an error, leak
// counting, fault injection, warnings and calls by name.

#include <gtest/gtest.h>

#include "extensions/support/host_arrays.h"

namespace {

using marlin::host::call_result;
using marlin::host::host_call;

// The member initialisers read the host's counters, so constructing an object takes a snapshot of
// what is alive at that moment.
struct live_counts {
  std::size_t arrays = marlin::host::live_arrays();
  std::size_t blocks = marlin::host::live_blocks();
};

// GoogleTest builds a new fixture for each test, so start_ is sampled before the body runs.
// Faults, registered functions and warnings outlive a test unless TearDown resets them.
class HostCall : public ::testing::Test {
 protected:
  void TearDown() override {
    marlin::host::clear_faults();
    marlin::host::restore_builtin_functions();
    marlin::host::clear_warnings();
    // By now the locals of the test body are gone, so every output a test received must already
    // have been destroyed, or the test fails here.
    EXPECT_EQ(marlin::host::live_arrays(), start_.arrays);
    EXPECT_EQ(marlin::host::live_blocks(), start_.blocks);
  }
  live_counts start_;
};

TEST_F(HostCall, ErrorReleasesEverythingTheCallObtained) {
  mxArray* out[2] = {nullptr, nullptr};
  const call_result r = host_call(
      [](int, mxArray* plhs[], int, const mxArray**) {
        // Both output slots are filled before the error, to show that a failed call hands back
        // neither of them.
        plhs[0] = mxCreateDoubleMatrix(5, 5, mxREAL);
        mxArray* cell = mxCreateCellMatrix(1, 2);
        mxSetCell(cell, 0, mxCreateString("held by the cell"));
        plhs[1] = cell;
        // The result is dropped on purpose: with no pointer left to it, only the host's own
        // records can release this array.
        mxCreateNumericMatrix(3, 3, mxINT16_CLASS, mxREAL);
        void* kept = mxCalloc(64, 8);
        void* freed = mxCalloc(8, 8);
        // This block is already gone when the error strikes, so the unwinding must not release it
        // a second time.
        mxFree(freed);
        (void)kept;
        // Shows that arrays really were alive before the error, so the later check for leftovers
        // is not met trivially.
        EXPECT_GT(marlin::host::live_arrays(), 0u);
        // mexErrMsgTxt does not return; control leaves the lambda here and comes back from
        // host_call with ok false and this text as the message.
        mexErrMsgTxt("Something went wrong.");
        plhs[0] = nullptr;  // never reached
      },
      2, out, 0, nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "Something went wrong.");
  EXPECT_EQ(out[0], nullptr);
  EXPECT_EQ(out[1], nullptr);
  // TearDown checks that nothing is left alive.
}

TEST_F(HostCall, NormalReturnCountsForgottenTemporaries) {
  mxArray* out[1] = {nullptr};
  const call_result r = host_call(
      [](int, mxArray* plhs[], int, const mxArray**) {
        mxCreateDoubleMatrix(2, 2, mxREAL);        // forgotten
        mxCreateString("forgotten too");           // forgotten
        mxDestroyArray(mxCreateCellMatrix(1, 1));  // released: no leak
        mxCalloc(10, 1);                           // forgotten block
        mxFree(mxCalloc(10, 1));
        plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
      },
      1, out, 0, nullptr);
  ASSERT_TRUE(r.ok) << r.message;
  // Leaks are counted and then released. The 2x2 matrix and the string make two arrays, and one
  // mxCalloc block is left, yet the live counts below show nothing but the output.
  EXPECT_EQ(r.leaked_arrays, 2u);
  EXPECT_EQ(r.leaked_blocks, 1u);
  ASSERT_NE(out[0], nullptr);
  EXPECT_EQ(marlin::host::live_arrays(), start_.arrays + 1);  // only the output
  EXPECT_EQ(marlin::host::live_blocks(), start_.blocks);
  mxDestroyArray(out[0]);
}

// With nlhs at 0 a function may still fill plhs[0], as MATLAB allows for the default answer. The
// caller therefore needs room for one output even when asking for none, and has to destroy it.
TEST_F(HostCall, SlotZeroIsReturnedEvenWithoutRequestedOutputs) {
  mxArray* out[1] = {nullptr};
  const call_result r = host_call(
      [](int nlhs, mxArray* plhs[], int, const mxArray**) {
        EXPECT_EQ(nlhs, 0);
        plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
      },
      0, out, 0, nullptr);
  ASSERT_TRUE(r.ok);
  EXPECT_EQ(r.leaked_arrays, 0u);
  ASSERT_NE(out[0], nullptr);
  mxDestroyArray(out[0]);
}

TEST_F(HostCall, ReturningADestroyedArrayIsAFailure) {
  mxArray* out[1] = {nullptr};
  const call_result r = host_call(
      [](int, mxArray* plhs[], int, const mxArray**) {
        mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
        mxDestroyArray(a);
        // The slot now holds a stale pointer. The host must recognise it as no longer live and
        // fail the call instead of passing it on.
        plhs[0] = a;
      },
      1, out, 0, nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(out[0], nullptr);
}

TEST_F(HostCall, FaultInjectionFailsOnlyTheChosenAttempt) {
  struct row {
    // The three numbers pick which creation, allocation and data access fails, counting from 1; 0
    // leaves that kind alone. {2, 0, 0} fails the second creation only, and the third succeeds
    // again.
    marlin::host::fault_plan plan;
    std::vector<bool> created;    // three creations
    std::vector<bool> allocated;  // two allocations
    std::vector<bool> reached;    // two data accesses
  };
  const row rows[] = {
      {{2, 0, 0}, {true, false, true}, {true, true}, {true, true}},
      {{1, 0, 0}, {false, true, true}, {true, true}, {true, true}},
      {{0, 2, 0}, {true, true, true}, {true, false}, {true, true}},
      {{0, 0, 1}, {true, true, true}, {true, true}, {false, true}},
      {{0, 0, 0}, {true, true, true}, {true, true}, {true, true}},
  };
  for (const row& r : rows) {
    // Setting a plan also restarts the attempt counters; otherwise the second row would count 6
    // creations instead of 3.
    marlin::host::set_faults(r.plan);
    std::vector<bool> created, allocated, reached;
    std::vector<mxArray*> arrays;
    for (int i = 0; i < 3; ++i) {
      arrays.push_back(mxCreateDoubleMatrix(1, 1, mxREAL));
      created.push_back(arrays.back() != nullptr);
    }
    for (int i = 0; i < 2; ++i) {
      void* b = mxCalloc(4, 4);
      allocated.push_back(b != nullptr);
      mxFree(b);
    }
    // The third array is used because it exists under every plan, while the first or second is
    // null in the rows that fail a creation.
    for (int i = 0; i < 2; ++i) reached.push_back(mxGetData(arrays[2]) != nullptr);
    EXPECT_EQ(created, r.created);
    EXPECT_EQ(allocated, r.allocated);
    EXPECT_EQ(reached, r.reached);
    // Failed attempts count as well: there are 3 creations even when one of them returned null.
    const auto counts = marlin::host::attempts();
    EXPECT_EQ(counts.creations, 3u);
    EXPECT_EQ(counts.allocations, 2u);
    EXPECT_EQ(counts.data_accesses, 2u);
    for (mxArray* a : arrays) mxDestroyArray(a);
  }
}

TEST_F(HostCall, WarningsGoToTheSink) {
  mxArray* out[1] = {nullptr};
  const call_result r = host_call(
      [](int, mxArray**, int, const mxArray**) {
        mexWarnMsgTxt("first");
        mexWarnMsgTxt("second");
      },
      0, out, 0, nullptr);
  ASSERT_TRUE(r.ok);
  // A warning does not end the call, so the second one arrives too, and the order is kept.
  EXPECT_EQ(marlin::host::warnings(), (std::vector<std::string>{"first", "second"}));
  marlin::host::clear_warnings();
  EXPECT_TRUE(marlin::host::warnings().empty());
}

TEST_F(HostCall, CalledFunctionOutputsBelongToTheCaller) {
  // The callee leaves one array behind on purpose, to show that its leaks are added to those of
  // the outer call.
  marlin::host::register_function("make_two", [](int, mxArray* plhs[], int, const mxArray**) {
    plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
    plhs[1] = mxCreateDoubleMatrix(2, 2, mxREAL);
    mxCreateString("the callee's own leak");
  });
  mxArray* out[1] = {nullptr};
  const call_result r = host_call(
      [](int, mxArray* plhs[], int, const mxArray**) {
        mxArray* got[2] = {nullptr, nullptr};
        EXPECT_EQ(mexCallMATLAB(2, got, 0, nullptr, "make_two"), 0);
        // Inside the lambda, ASSERT leaves only the lambda. plhs[0] is then still null, and the
        // check on out[0] after the call stops the test.
        ASSERT_NE(got[0], nullptr);
        ASSERT_NE(got[1], nullptr);
        plhs[0] = got[1];  // got[0] is forgotten
      },
      1, out, 0, nullptr);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.leaked_arrays, 2u);  // the callee's and got[0]
  ASSERT_NE(out[0], nullptr);
  EXPECT_EQ(mxGetNumberOfElements(out[0]), 4u);
  mxDestroyArray(out[0]);
}

TEST_F(HostCall, ErrorInsideACalledFunctionEndsTheCall) {
  marlin::host::register_function("broken", [](int, mxArray* plhs[], int, const mxArray**) {
    plhs[0] = mxCreateDoubleMatrix(3, 3, mxREAL);
    mexErrMsgTxt("broken: refused.");
  });
  mxArray* out[1] = {nullptr};
  // Captured by reference, so the test can tell whether control ever came back from mexCallMATLAB.
  // An error in the callee gives no status to inspect; it ends the outer call as well.
  bool after_call = false;
  const call_result r = host_call(
      [&after_call](int, mxArray* plhs[], int, const mxArray**) {
        plhs[0] = mxCreateDoubleMatrix(1, 1, mxREAL);
        mxArray* got[1] = {nullptr};
        mexCallMATLAB(1, got, 0, nullptr, "broken");
        after_call = true;
      },
      1, out, 0, nullptr);
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.message, "broken: refused.");
  EXPECT_FALSE(after_call);
  // The outer function's own output is withheld too, and TearDown confirms that it and the
  // callee's 3x3 array were released.
  EXPECT_EQ(out[0], nullptr);
}

TEST_F(HostCall, UnknownFunctionNameIsAnError) {
  mxArray* out[1] = {nullptr};
  const call_result r = host_call(
      [](int, mxArray**, int, const mxArray**) {
        mxArray* got[1] = {nullptr};
        mexCallMATLAB(1, got, 0, nullptr, "no_such_function");
      },
      0, out, 0, nullptr);
  EXPECT_FALSE(r.ok);
  // Only the presence of the name is checked, so the wording around it may change freely.
  EXPECT_NE(r.message.find("no_such_function"), std::string::npos);
}

TEST_F(HostCall, InputsCannotBeDestroyedByTheCall) {
  mxArray* cell = mxCreateCellMatrix(1, 1);
  mxSetCell(cell, 0, mxCreateDoubleMatrix(2, 2, mxREAL));
  mxArray* number = mxCreateDoubleMatrix(1, 1, mxREAL);
  const mxArray* in[2] = {cell, number};
  mxArray* out[1] = {nullptr};
  const call_result r = host_call(
      [](int, mxArray**, int, const mxArray* prhs[]) {
        // One attempt is aimed at an input itself and one at an item inside an input cell. Both
        // are ignored and counted, which gives input_destroys its value of 2.
        mxDestroyArray(const_cast<mxArray*>(prhs[1]));
        mxDestroyArray(mxGetCell(prhs[0], 0));
      },
      0, out, 2, in);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.input_destroys, 2u);
  EXPECT_EQ(mxGetNumberOfElements(mxGetCell(cell, 0)), 4u);
  EXPECT_EQ(mxGetNumberOfElements(number), 1u);
  // Outside the call the same arrays can be destroyed normally. The cell takes its 2x2 item with
  // it, so that item needs no call of its own.
  mxDestroyArray(cell);
  mxDestroyArray(number);
}

}  // namespace
