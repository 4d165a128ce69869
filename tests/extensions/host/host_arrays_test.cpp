// The array model of the stand-in host.

#include "extensions/support/host_arrays.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>

#include "common/typed_array.h"

namespace {

using marlin::test::array_ptr;
using marlin::test::dims_of;
using marlin::test::make_array;

// Casts both enumerations to int and compares each with the same literal, so a class number can
// pass between mxClassID and class_id by a plain cast. Renumbering either side breaks code that
// compares raw numbers. The table has no row for 5.
TEST(HostClassNumbers, MatchTheNumbersBindingsCompare) {
  struct row {
    mxClassID id;
    int number;
    marlin::ext::class_id core;
  };
  using marlin::ext::class_id;
  const row rows[] = {
      {mxCELL_CLASS, 1, class_id::cell},       {mxSTRUCT_CLASS, 2, class_id::structure},
      {mxLOGICAL_CLASS, 3, class_id::logical}, {mxCHAR_CLASS, 4, class_id::text},
      {mxDOUBLE_CLASS, 6, class_id::float64},  {mxSINGLE_CLASS, 7, class_id::float32},
      {mxINT8_CLASS, 8, class_id::int8},       {mxUINT8_CLASS, 9, class_id::uint8},
      {mxINT16_CLASS, 10, class_id::int16},    {mxUINT16_CLASS, 11, class_id::uint16},
      {mxINT32_CLASS, 12, class_id::int32},    {mxUINT32_CLASS, 13, class_id::uint32},
      {mxINT64_CLASS, 14, class_id::int64},    {mxUINT64_CLASS, 15, class_id::uint64},
  };
  for (const row& r : rows) {
    EXPECT_EQ(static_cast<int>(r.id), r.number);
    EXPECT_EQ(static_cast<int>(r.core), r.number);
  }
}

TEST(HostClassNumbers, CreatedArraysReportTheirClass) {
  const mwSize dims[2] = {2, 3};
  const char* names[1] = {"a"};
  // Each array_ptr owns its array and destroys it at the end of the scope, so the test needs no
  // cleanup of its own.
  array_ptr cell{mxCreateCellArray(2, dims)}, st{mxCreateStructArray(2, dims, 1, names)},
      text{mxCreateCharArray(2, dims)};
  EXPECT_EQ(mxGetClassID(cell.get()), 1);
  EXPECT_EQ(mxGetClassID(st.get()), 2);
  EXPECT_EQ(mxGetClassID(text.get()), 4);
  // The loop relies on double (6) through uint32 (13) being consecutive. The two 64-bit integer
  // classes, 14 and 15, are not created here.
  for (int c = 6; c <= 13; ++c) {
    array_ptr a{mxCreateNumericArray(2, dims, static_cast<mxClassID>(c), mxREAL)};
    ASSERT_NE(a, nullptr) << c;
    EXPECT_EQ(mxGetClassID(a.get()), c);
    EXPECT_TRUE(mxIsNumeric(a.get()));
    // Comparing with 0 turns the answer into a bool, so it can be matched against c == 6: true for
    // the double pass and false for the other seven.
    EXPECT_EQ(mxIsDouble(a.get()) != 0, c == 6);
    EXPECT_EQ(mxIsUint8(a.get()) != 0, c == 9);
    EXPECT_EQ(mxIsUint32(a.get()) != 0, c == 13);
  }
  // Logical and char arrays hold plain data too, yet neither may report itself as numeric.
  array_ptr logical{mxCreateNumericArray(2, dims, mxLOGICAL_CLASS, mxREAL)};
  EXPECT_TRUE(mxIsLogical(logical.get()));
  EXPECT_FALSE(mxIsNumeric(logical.get()));
  EXPECT_FALSE(mxIsNumeric(text.get()));
  EXPECT_TRUE(mxIsCell(cell.get()));
  EXPECT_TRUE(mxIsStruct(st.get()));
  EXPECT_TRUE(mxIsChar(text.get()));
}

TEST(HostCreation, EveryDataClassStartsZeroFilled) {
  const mwSize dims[3] = {3, 4, 5};
  const mxClassID classes[] = {mxLOGICAL_CLASS, mxDOUBLE_CLASS, mxSINGLE_CLASS, mxINT8_CLASS,
                               mxUINT8_CLASS,   mxINT16_CLASS,  mxUINT16_CLASS, mxINT32_CLASS,
                               mxUINT32_CLASS,  mxINT64_CLASS,  mxUINT64_CLASS};
  // Entry i is the byte size of one element of classes[i], so both lists must be edited in step.
  // For mxSINGLE_CLASS at index 2 the size is 4, and 60 * 4 = 240 bytes are checked.
  const std::size_t sizes[] = {1, 8, 4, 1, 1, 2, 2, 4, 4, 8, 8};
  for (std::size_t i = 0; i < std::size(classes); ++i) {
    array_ptr a{mxCreateNumericArray(3, dims, classes[i], mxREAL)};
    ASSERT_NE(a, nullptr);
    ASSERT_EQ(mxGetNumberOfElements(a.get()), 60u);
    ASSERT_EQ(mxGetElementSize(a.get()), sizes[i]);
    const auto* bytes = static_cast<const unsigned char*>(mxGetData(a.get()));
    // Looking at raw bytes lets one loop serve every element type. ASSERT stops at the first stray
    // byte instead of reporting up to 480 of them.
    for (std::size_t b = 0; b < 60 * sizes[i]; ++b) ASSERT_EQ(bytes[b], 0) << classes[i];
  }
  array_ptr text{mxCreateCharArray(3, dims)};
  for (std::size_t i = 0; i < 60; ++i) EXPECT_EQ(mxGetChars(text.get())[i], 0);
  // A fresh cell slot is a null pointer, not an empty array, so readers of a cell have to test for
  // null.
  array_ptr cells{mxCreateCellMatrix(2, 2)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(mxGetCell(cells.get(), i), nullptr);
  // mxCalloc takes a count and a size, giving 100 * 3 = 300 bytes. No array_ptr owns a raw block,
  // hence the mxFree at the end.
  auto* block = static_cast<unsigned char*>(mxCalloc(100, 3));
  ASSERT_NE(block, nullptr);
  for (int i = 0; i < 300; ++i) EXPECT_EQ(block[i], 0);
  mxFree(block);
}

TEST(HostCreation, ExtentsKeepAtLeastTwoAndDropTrailingOnes) {
  struct row {
    std::vector<mwSize> in;
    std::vector<mwSize> kept;
  };
  // Missing extents are filled with 1, so {5} becomes 5x1. Only ones at the end are dropped, and
  // never below two extents: {2, 1, 4, 1, 1} keeps its inner 1 and becomes {2, 1, 4}. An extent of
  // zero stays.
  const row rows[] = {
      {{}, {1, 1}},
      {{5}, {5, 1}},
      {{2, 3}, {2, 3}},
      {{2, 3, 1}, {2, 3}},
      {{2, 1, 4, 1, 1}, {2, 1, 4}},
      {{0, 3}, {0, 3}},
  };
  for (const row& r : rows) {
    array_ptr a{mxCreateNumericArray(static_cast<mwSize>(r.in.size()), r.in.data(), mxDOUBLE_CLASS,
                                     mxREAL)};
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(dims_of(a.get()), r.kept);
  }
  array_ptr m{mxCreateDoubleMatrix(4, 7, mxREAL)};
  EXPECT_EQ(mxGetM(m.get()), 4u);
  EXPECT_EQ(mxGetN(m.get()), 7u);
}

TEST(HostCreation, ImpossibleRequestsGiveNull) {
  // A refused request must leave nothing half built, so the count taken here has to match the one
  // at the end.
  const std::size_t before = marlin::host::live_arrays();
  const mwSize negative[2] = {-1, 3};
  // The product of three maximal extents does not fit the type, so the host has to notice the
  // overflow rather than allocate a wrapped, much smaller size.
  const mwSize huge[3] = {std::numeric_limits<mwSize>::max(), std::numeric_limits<mwSize>::max(),
                          std::numeric_limits<mwSize>::max()};
  EXPECT_EQ(mxCreateNumericArray(2, negative, mxDOUBLE_CLASS, mxREAL), nullptr);
  EXPECT_EQ(mxCreateNumericArray(3, huge, mxDOUBLE_CLASS, mxREAL), nullptr);
  EXPECT_EQ(mxCreateCellArray(3, huge), nullptr);
  EXPECT_EQ(mxCreateNumericArray(2, negative + 1, mxDOUBLE_CLASS, mxCOMPLEX), nullptr);
  EXPECT_EQ(mxCalloc(std::numeric_limits<std::size_t>::max() / 2, 4), nullptr);
  // Field names have to be unique, since lookup by name could reach only one of two equal fields.
  const char* twice[2] = {"a", "a"};
  EXPECT_EQ(mxCreateStructMatrix(1, 1, 2, twice), nullptr);
  EXPECT_EQ(marlin::host::live_arrays(), before);
}

TEST(HostCreation, BlockLimitRefusesLargerData) {
  // The limit is shared by the whole process, so it is put back at the end. The checks between use
  // EXPECT, which carries on after a failure and so still reaches the restoring call.
  const std::size_t old = marlin::host::block_limit();
  marlin::host::set_block_limit(800);
  // The limit is inclusive: 10 * 10 doubles take exactly 800 bytes and pass, while 10 * 11 take
  // 880 and are refused.
  EXPECT_NE(array_ptr(mxCreateDoubleMatrix(10, 10, mxREAL)), nullptr);
  EXPECT_EQ(mxCreateDoubleMatrix(10, 11, mxREAL), nullptr);
  EXPECT_EQ(mxCalloc(801, 1), nullptr);
  marlin::host::set_block_limit(old);
}

TEST(HostCells, CellTakesOwnershipOfItsItems) {
  const std::size_t before = marlin::host::live_arrays();
  {
    array_ptr cell{mxCreateCellMatrix(1, 3)};
    mxArray* a = mxCreateDoubleMatrix(2, 2, mxREAL);
    mxArray* b = mxCreateString("abc");
    mxSetCell(cell.get(), 0, a);
    mxSetCell(cell.get(), 2, b);
    EXPECT_EQ(mxGetCell(cell.get(), 0), a);
    EXPECT_EQ(mxGetCell(cell.get(), 1), nullptr);
    EXPECT_EQ(mxGetCell(cell.get(), 2), b);
    EXPECT_EQ(mxGetCell(cell.get(), 3), nullptr);
    EXPECT_EQ(mxGetCell(cell.get(), -1), nullptr);
    // The cell, a and b make three: an item held by a cell still counts as a live array.
    EXPECT_EQ(marlin::host::live_arrays(), before + 3);
    // Replacing an item releases the one the cell held.
    mxSetCell(cell.get(), 0, mxCreateDoubleMatrix(1, 1, mxREAL));
    // The total is unchanged because a was destroyed and the new 1x1 array took its place. The
    // pointer a is dangling from here on.
    EXPECT_EQ(marlin::host::live_arrays(), before + 3);
    // A cell cannot hold itself.
    mxSetCell(cell.get(), 1, cell.get());
    EXPECT_EQ(mxGetCell(cell.get(), 1), nullptr);
  }
  // The inner scope has ended, and destroying the cell took both remaining items with it.
  EXPECT_EQ(marlin::host::live_arrays(), before);
}

// Only the cell is placed in plhs, so the leak count has to follow it to its two items rather than
// look at the output slots alone.
TEST(HostCells, ItemsSetDuringACallAreNotLeaks) {
  mxArray* out[1] = {nullptr};
  const auto r = marlin::host::host_call(
      [](int, mxArray* plhs[], int, const mxArray**) {
        mxArray* cell = mxCreateCellMatrix(2, 1);
        mxSetCell(cell, 0, mxCreateDoubleMatrix(3, 3, mxREAL));
        mxSetCell(cell, 1, mxCreateString("x"));
        plhs[0] = cell;
      },
      1, out, 0, nullptr);
  ASSERT_TRUE(r.ok) << r.message;
  EXPECT_EQ(r.leaked_arrays, 0u);
  ASSERT_NE(out[0], nullptr);
  EXPECT_EQ(mxGetNumberOfElements(mxGetCell(out[0], 0)), 9u);
  mxDestroyArray(out[0]);
}

TEST(HostStructs, FieldsByNameAndNumber) {
  const char* names[3] = {"alpha", "beta", "gamma"};
  // Two elements with three fields give six separate slots, each addressed by a zero-based element
  // index and a field name or number.
  array_ptr s{mxCreateStructMatrix(1, 2, 3, names)};
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(mxGetNumberOfFields(s.get()), 3);
  EXPECT_EQ(mxGetFieldNumber(s.get(), "alpha"), 0);
  EXPECT_EQ(mxGetFieldNumber(s.get(), "gamma"), 2);
  // The check accepts any negative number for an unknown name, so callers should test for less
  // than zero rather than for one value.
  EXPECT_LT(mxGetFieldNumber(s.get(), "delta"), 0);
  EXPECT_STREQ(mxGetFieldNameByNumber(s.get(), 1), "beta");
  EXPECT_EQ(mxGetField(s.get(), 0, "beta"), nullptr);

  mxArray* v = mxCreateDoubleMatrix(1, 1, mxREAL);
  // The struct owns v from here, so the test does not destroy it. As "beta" is field 1, the name
  // and the number reach the same slot.
  mxSetField(s.get(), 1, "beta", v);
  EXPECT_EQ(mxGetField(s.get(), 1, "beta"), v);
  EXPECT_EQ(mxGetFieldByNumber(s.get(), 1, 1), v);
  EXPECT_EQ(mxGetFieldByNumber(s.get(), 0, 1), nullptr);
  // An element index past the end and an unknown field name both read as null, just like a slot
  // that was never set.
  EXPECT_EQ(mxGetField(s.get(), 2, "beta"), nullptr);
  EXPECT_EQ(mxGetField(s.get(), 1, "delta"), nullptr);
  mxArray* w = mxCreateString("w");
  mxSetFieldByNumber(s.get(), 0, 2, w);
  EXPECT_EQ(mxGetField(s.get(), 0, "gamma"), w);
}

TEST(HostText, GetStringCopiesAndReportsTruncation) {
  array_ptr text{mxCreateString("volume")};
  char buffer[16];
  EXPECT_EQ(mxGetString(text.get(), buffer, sizeof buffer), 0);
  EXPECT_STREQ(buffer, "volume");
  char small[4];
  // The size includes the terminator: with 4 bytes, three characters fit, the result is "vol" and
  // the status is 1. "volume" needs 7.
  EXPECT_EQ(mxGetString(text.get(), small, sizeof small), 1);
  EXPECT_STREQ(small, "vol");
  array_ptr number{mxCreateDoubleMatrix(1, 1, mxREAL)};
  // A non-text array also gives status 1, but empties the buffer, so the earlier "volume" cannot
  // be mistaken for a result.
  EXPECT_EQ(mxGetString(number.get(), buffer, sizeof buffer), 1);
  EXPECT_STREQ(buffer, "");
}

TEST(HostValues, InfAndNaNTests) {
  EXPECT_TRUE(mxIsInf(mxGetInf()));
  EXPECT_TRUE(mxIsInf(-mxGetInf()));
  EXPECT_FALSE(mxIsNaN(mxGetInf()));
  EXPECT_TRUE(mxIsNaN(mxGetNaN()));
  EXPECT_FALSE(mxIsInf(mxGetNaN()));
  // 1e308 is close to the largest double, about 1.8e308, but still finite.
  EXPECT_FALSE(mxIsInf(1e308));
  EXPECT_FALSE(mxIsNaN(0.0));
}

TEST(HostValues, UnknownPointersAreIgnored) {
  const std::size_t arrays = marlin::host::live_arrays(), blocks = marlin::host::live_blocks();
  // The address of a local int stands for a pointer the host never handed out. Freeing, destroying
  // and querying it must all leave the host's records as they were, which the two counts confirm.
  int local = 0;
  mxFree(&local);
  mxDestroyArray(nullptr);
  mxDestroyArray(reinterpret_cast<mxArray*>(&local));
  EXPECT_EQ(mxGetClassID(reinterpret_cast<mxArray*>(&local)), mxUNKNOWN_CLASS);
  EXPECT_EQ(mxGetData(reinterpret_cast<mxArray*>(&local)), nullptr);
  EXPECT_EQ(marlin::host::live_arrays(), arrays);
  EXPECT_EQ(marlin::host::live_blocks(), blocks);
}

}  // namespace
