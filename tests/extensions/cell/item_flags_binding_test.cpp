// item_blank_flags and item_unit_flags through the stand-in host.

#include <cmath>
#include <limits>

#include "cell_host_support.h"

namespace marlin::test {
namespace {

// Loads item_blank_flags and item_unit_flags as modules and calls them through the host with real
// arrays, checking the error messages, the flag values and the shape of the logical output. The
// example builders make the cells, call runs a module, and flags checks the outcome and unpacks it
// for comparison. Inputs are passed as raw pointers, so the array_ptr that owns each one must
// outlive the call. HostTest compares the live array and block counts after every test body, so an
// array left without an owner fails the test.
const char* const bad_count = "Bad number of input/output arguments.";
const char* const not_cell = "Input argument must be of type cell.";
// item_unit_flags uses this wording where item_blank_flags uses not_cell, so the two constants
// can't be swapped in the table below.
const char* const first_not_cell = "First input argument must be of type cell.";
const char* const no_output = "Couldn't allocate memory for output.";
const char* const no_output_data = "Invalid pointer of output data.";
const char* const no_input_data = "Invalid pointer of input data.";

using ItemFlags = HostTest;

// A call that returned no array gives an empty vector, so comparing with a non-empty expectation
// fails instead of dereferencing null.
std::vector<double> flags(const outcome& o) {
  EXPECT_TRUE(o.result.ok) << o.result.message;
  if (!o.out) return {};
  EXPECT_EQ(mxGetClassID(o.out.get()), mxLOGICAL_CLASS);
  return values_of(o.out.get());
}

// {[], 'a', {}, zeros(0,3), 5, <nothing>} as a 2x3 cell.
array_ptr blank_example() {
  // Elements are stored column-major: index 1 ('a') is row 2 of column 1, and index 4 (the 5) is
  // row 1 of column 3.
  std::vector<array_ptr> e;
  e.push_back(make_array(mxDOUBLE_CLASS, {0, 0}));
  e.push_back(text_array(u"a"));
  e.push_back(array_ptr{mxCreateCellMatrix(0, 0)});
  e.push_back(make_array(mxDOUBLE_CLASS, {0, 3}));
  e.push_back(make_scalar(5));
  // cell_of skips null entries, so this element never gets an array, which is a different case
  // from holding an empty one.
  e.push_back(nullptr);
  return cell_of({2, 3}, std::move(e));
}

// {5, [1 2], 'x', true}
array_ptr unit_example() {
  // Only [1 2] has more than one element, so with no class filter the expected flags are 1, 0, 1,
  // 1.
  std::vector<array_ptr> e;
  e.push_back(make_scalar(5));
  e.push_back(make_array(mxDOUBLE_CLASS, {1, 2}, {1, 2}));
  e.push_back(text_array(u"x"));
  e.push_back(logical_scalar(true));
  return cell_of({1, 4}, std::move(e));
}

TEST_F(ItemFlags, ArgumentChecks) {
  array_ptr c = blank_example(), five = make_scalar(5), text = text_array(u"abc");
  struct row {
    const char* module;
    std::vector<const mxArray*> in;
    int nlhs;
    const char* message;
  };
  // An empty message means the call must succeed. Asking for zero outputs is accepted, and
  // item_unit_flags also accepts five inputs, with a number where the class name goes.
  const row rows[] = {
      {"item_blank_flags", {}, 1, bad_count},
      {"item_blank_flags", {c.get(), c.get()}, 1, bad_count},
      {"item_blank_flags", {c.get()}, 2, bad_count},
      {"item_blank_flags", {five.get()}, 1, not_cell},
      {"item_blank_flags", {text.get()}, 1, not_cell},
      {"item_blank_flags", {c.get()}, 0, ""},
      {"item_unit_flags", {}, 1, bad_count},
      {"item_unit_flags", {c.get()}, 2, bad_count},
      {"item_unit_flags", {five.get()}, 1, first_not_cell},
      {"item_unit_flags", {text.get(), text.get()}, 1, first_not_cell},
      {"item_unit_flags", {c.get(), five.get(), five.get(), five.get(), five.get()}, 1, ""},
      {"item_unit_flags", {c.get()}, 0, ""},
  };
  for (const row& r : rows)
    EXPECT_EQ(message_of(r.module, r.in, r.nlhs), r.message) << r.module << " " << r.in.size();
}

TEST_F(ItemFlags, BlankFlagsKeepTheCellsShape) {
  array_ptr c = blank_example();
  outcome o = call("item_blank_flags", {c.get()});
  EXPECT_EQ(flags(o), (std::vector<double>{1, 0, 1, 1, 0, 1}));
  // The values alone would also fit a 1x6 result, so the extents are checked separately.
  EXPECT_EQ(dims_of(o.out.get()), (std::vector<mwSize>{2, 3}));

  // Eight null entries, of which two are filled. The scalar at index 3 gives the only 0; the 1x0
  // int8 at index 6 is an array but has no elements, so it still counts as blank.
  std::vector<array_ptr> e(8);
  e[3] = make_scalar(1);
  e[6] = make_array(mxINT8_CLASS, {1, 0});
  array_ptr cube = cell_of({2, 2, 2}, std::move(e));
  outcome o3 = call("item_blank_flags", {cube.get()});
  EXPECT_EQ(flags(o3), (std::vector<double>{1, 1, 1, 0, 1, 1, 1, 1}));
  EXPECT_EQ(dims_of(o3.out.get()), (std::vector<mwSize>{2, 2, 2}));
}

TEST_F(ItemFlags, EmptyCellGivesEmptyFlags) {
  array_ptr c{mxCreateCellMatrix(0, 4)};
  for (const char* name : {"item_blank_flags", "item_unit_flags"}) {
    outcome o = call(name, {c.get()});
    // Stops here on failure because the next lines read the output array without a null check.
    ASSERT_TRUE(o.result.ok) << name;
    EXPECT_EQ(mxGetClassID(o.out.get()), mxLOGICAL_CLASS);
    EXPECT_EQ(dims_of(o.out.get()), (std::vector<mwSize>{0, 4})) << name;
  }
}

TEST_F(ItemFlags, UnitFlagsByClassName) {
  array_ptr c = unit_example();
  array_ptr dbl = text_array(u"double"), chr = text_array(u"char"), five = make_scalar(5);
  array_ptr square = text_array(u"clel", {2, 2});  // read column-major: "cell"
  array_ptr long_name = text_array(u"doubles!"), short_name = text_array(u"dbl");
  // Cutting units down to bytes would turn this name into "double" and give 1, 0, 0, 0; the row
  // expects it to filter nothing.
  array_ptr wide = text_array(u"\u0164ouble");  // low byte of the first unit is "d"
  struct row {
    const char* what;
    const mxArray* name;
    std::vector<double> expected;
  };
  // A name that isn't recognised filters nothing, which gives 1, 0, 1, 1, and is not the same as
  // matching nothing. The same holds for a second argument that isn't text.
  const row rows[] = {
      {"double", dbl.get(), {1, 0, 0, 0}},      {"char", chr.get(), {0, 0, 1, 0}},
      {"none", nullptr, {1, 0, 1, 1}},          {"not a text", five.get(), {1, 0, 1, 1}},
      {"2x2 cell", square.get(), {0, 0, 1, 0}}, {"eight characters", long_name.get(), {1, 0, 1, 1}},
      {"dbl", short_name.get(), {1, 0, 1, 1}},  {"wide first unit", wide.get(), {1, 0, 1, 1}},
  };
  for (const row& r : rows) {
    std::vector<const mxArray*> in{c.get()};
    // The row without a name makes a call with one argument, not one with a null second argument.
    if (r.name != nullptr) in.push_back(r.name);
    EXPECT_EQ(flags(call("item_unit_flags", in)), r.expected) << r.what;
  }
}

TEST_F(ItemFlags, IntegerNames) {
  std::vector<array_ptr> e;
  e.push_back(make_array(mxINT16_CLASS, {1, 1}, {3}));
  e.push_back(make_array(mxUINT8_CLASS, {1, 1}, {3}));
  e.push_back(make_array(mxINT64_CLASS, {1, 1}, {3}));
  e.push_back(make_array(mxUINT32_CLASS, {1, 1}, {3}));
  e.push_back(make_array(mxSINGLE_CLASS, {1, 1}, {3}));
  // A 1x1 cell is one element even though it holds no array, so it gets a 1 whenever no class is
  // selected.
  e.push_back(array_ptr{mxCreateCellMatrix(1, 1)});
  array_ptr c = cell_of({1, 6}, std::move(e));
  struct row {
    std::u16string name;
    std::vector<double> expected;
  };
  // "struct" selects the single value, and "cell" selects char, which none of the six elements
  // has, so even the nested cell gets 0. "int2" and "integer" select no class and leave all six at
  // 1.
  const row rows[] = {
      {u"int16", {1, 0, 0, 0, 0, 0}},  {u"uint8", {0, 1, 0, 0, 0, 0}},
      {u"int64", {0, 0, 1, 0, 0, 0}},  {u"uint32", {0, 0, 0, 1, 0, 0}},
      {u"int2", {1, 1, 1, 1, 1, 1}},   {u"integer", {1, 1, 1, 1, 1, 1}},
      {u"struct", {0, 0, 0, 0, 1, 0}}, {u"cell", {0, 0, 0, 0, 0, 0}},
  };
  for (const row& r : rows) {
    array_ptr name = text_array(r.name);
    EXPECT_EQ(flags(call("item_unit_flags", {c.get(), name.get()})), r.expected);
  }
}

TEST_F(ItemFlags, FiniteOnlyTakesAOneElementLogicalTrue) {
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<array_ptr> e;
  e.push_back(make_scalar(inf));
  e.push_back(make_scalar(-inf));
  e.push_back(make_scalar(7));
  e.push_back(make_scalar(std::nan("")));
  e.push_back(make_scalar(-std::nan("")));  // sign bit set: not the host's NaN
  e.push_back(make_array(mxSINGLE_CLASS, {1, 1}, {-inf}));
  e.push_back(logical_scalar(true));
  e.push_back(make_array(mxINT32_CLASS, {1, 1}, {-4}));
  array_ptr c = cell_of({1, 8}, std::move(e));
  // none fills the second argument without selecting a class, so that the finite flag can be
  // passed third.
  array_ptr none = text_array(u""), yes = logical_scalar(true), no = logical_scalar(false);
  // Both look true but must not switch the test on: one has two elements, the other is a double.
  array_ptr two = make_array(mxLOGICAL_CLASS, {1, 2}, {1, 1}), one = make_scalar(1);
  // With the test on, both infinities, the host's NaN and the single -inf drop to 0. The 7, the
  // NaN with its sign set, the logical and the int32 stay at 1.
  const std::vector<double> tested = {0, 0, 1, 0, 1, 0, 1, 1}, untested(8, 1.0);
  EXPECT_EQ(flags(call("item_unit_flags", {c.get(), none.get(), yes.get()})), tested);
  EXPECT_EQ(flags(call("item_unit_flags", {c.get(), none.get(), no.get()})), untested);
  EXPECT_EQ(flags(call("item_unit_flags", {c.get(), none.get(), two.get()})), untested);
  EXPECT_EQ(flags(call("item_unit_flags", {c.get(), none.get(), one.get()})), untested);
  // Class filter and finite test must both hold: of the elements passing the test, the logical and
  // the int32 now drop out as well.
  array_ptr dbl = text_array(u"double");
  EXPECT_EQ(flags(call("item_unit_flags", {c.get(), dbl.get(), yes.get()})),
            (std::vector<double>{0, 0, 1, 0, 1, 0, 0, 0}));
}

TEST_F(ItemFlags, FailuresOfTheHost) {
  array_ptr c = blank_example();
  fault_messages blank = messages_under_faults("item_blank_flags", {c.get()});
  // Each set gathers the results of all failed attempts, so a single entry means they all ended
  // alike; a failure that was ignored would add "ok".
  EXPECT_EQ(blank.creation, (std::set<std::string>{no_output}));
  EXPECT_EQ(blank.data_access, (std::set<std::string>{no_output_data}));
  // Empty because the fault-free call made no counted allocation, so there was none to fail.
  EXPECT_TRUE(blank.allocation.empty());

  // All three arguments are given so that the call also reads the finite flag, the one source of
  // no_input_data here.
  array_ptr u = unit_example(), name = text_array(u"double"), yes = logical_scalar(true);
  fault_messages unit = messages_under_faults("item_unit_flags", {u.get(), name.get(), yes.get()});
  EXPECT_EQ(unit.creation, (std::set<std::string>{no_output}));
  // the flag and the output; tested values are read as scalars
  EXPECT_EQ(unit.data_access, (std::set<std::string>{no_input_data, no_output_data}));

  expect_host_errors_pass_through("item_blank_flags", {c.get()});
  expect_host_errors_pass_through("item_unit_flags", {u.get(), name.get(), yes.get()});
}

}  // namespace
}  // namespace marlin::test
