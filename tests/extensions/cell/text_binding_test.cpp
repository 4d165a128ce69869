// string_explode, text_join and value_grid_chars through the stand-in host.

#include <cmath>
#include <cstdlib>
#include <random>
#include <string>

#include "cell_host_support.h"

namespace marlin::test {
namespace {

// Checks the three text functions through the host: each test builds input arrays, runs a function
// by name and compares the message, shape and contents that come back. The message constants here
// are the exact texts expected on failure, and an empty message stands for an accepted call.
// Exploded output is read through pieces_of, which also checks the cell's shape, and join inputs
// are mostly built by texts. The sections follow one pattern: argument checks, tables of cases,
// then injected host failures. One test feeds the output of string_explode into text_join to show
// that they undo each other.
const char* const bad_count = "Bad number of input/output arguments.";
const char* const not_row = "First argument must be a 1xN char array.";
const char* const not_cell = "First input must be a cell array.";
const char* const not_char = "All cells must be of type char.";
const char* const not_double = "Numerical data must be double.";
const char* const not_matrix = "Input must be a MxN matrix.";
const char* const no_output = "Couldn't allocate memory for output.";
const char* const no_output_data = "Invalid pointer of output data.";
const char* const no_input_data = "Invalid pointer of input data.";
const char* const no_temporary = "Error allocating temporary array.";

using TextFunctions = HostTest;

// The pieces of a 1xK cell output; checks each piece's shape on the way.
std::vector<std::u16string> pieces_of(const outcome& o) {
  // Non-fatal checks are used because an ASSERT cannot return from a function with a result. A
  // failed call is recorded here and then leaves through the null test below with no pieces.
  EXPECT_TRUE(o.result.ok) << o.result.message;
  std::vector<std::u16string> pieces;
  if (!o.out) return pieces;
  EXPECT_TRUE(mxIsCell(o.out.get()));
  const std::vector<mwSize> d = dims_of(o.out.get());
  EXPECT_EQ(d.size(), 2u);
  EXPECT_EQ(d[0], 1);
  for (std::size_t i = 0; i < mxGetNumberOfElements(o.out.get()); ++i) {
    const mxArray* p = mxGetCell(o.out.get(), static_cast<mwIndex>(i));
    EXPECT_TRUE(mxIsChar(p));
    const std::vector<mwSize> pd = dims_of(p);
    // An empty piece must be 0x0, not 1x0; a piece of N units must be 1xN.
    const std::vector<mwSize> expected =
        mxGetNumberOfElements(p) == 0
            ? std::vector<mwSize>{0, 0}
            : std::vector<mwSize>{1, static_cast<mwSize>(mxGetNumberOfElements(p))};
    EXPECT_EQ(pd, expected);
    pieces.push_back(text_of(p));
  }
  return pieces;
}

// ---- string_explode --------------------------------------------------------

TEST_F(TextFunctions, ExplodeArgumentChecks) {
  array_ptr s = text_array(u"a,b"), number = make_scalar(1), column = text_array(u"ab", {2, 1});
  // The 0x3 text has no elements and is still refused, while ExplodeOfAnEmptyText expects 0x0 and
  // 1x0 to be accepted. The shape decides, not the element count.
  array_ptr empty_rows = text_array(u"", {0, 3}), square = text_array(u"abcd", {2, 2});
  struct row {
    std::vector<const mxArray*> in;
    int nlhs;
    const char* message;
  };
  // One to five inputs and at most two outputs pass the count check. The last two rows show that
  // five inputs with two outputs, and one input with none requested, are both accepted.
  const row rows[] = {
      {{}, 1, bad_count},
      {{s.get(), s.get(), s.get(), s.get(), s.get(), s.get()}, 1, bad_count},
      {{s.get()}, 3, bad_count},
      {{number.get()}, 1, not_row},
      {{column.get()}, 1, not_row},
      {{empty_rows.get()}, 1, not_row},
      {{square.get()}, 1, not_row},
      {{s.get(), s.get(), s.get(), s.get(), s.get()}, 2, ""},
      {{s.get()}, 0, ""},
  };
  for (const row& r : rows) EXPECT_EQ(message_of("string_explode", r.in, r.nlhs), r.message);
}

TEST_F(TextFunctions, ExplodeCases) {
  array_ptr yes = logical_scalar(true), no = logical_scalar(false);
  struct row {
    const char* what;
    std::u16string text;
    const char16_t* delimiter;  // null: default
    bool skip_empty, any_of, quotes;
    std::vector<std::u16string> pieces;
  };
  // A delimiter closes the piece before it, so "a,b," gives two pieces with no empty one at the
  // end, but ",a" starts with an empty piece. As a set, ", " splits "a, b,c" at the comma and
  // again at the space, which yields the empty second piece; as a sequence it splits only once.
  // With quotes on, the apostrophes around "x,y" protect the comma and are dropped, yet a bare
  // pair '' stays as it is. An apostrophe after a backslash opens nothing, so the one after y
  // opens instead and keeps the last comma.
  const row rows[] = {
      {"default tab", u"a\tb\t\tc", nullptr, false, false, false, {u"a", u"b", u"", u"c"}},
      {"default tab, skipped", u"a\tb\t\tc", nullptr, true, false, false, {u"a", u"b", u"c"}},
      {"final delimiter", u"a,b,", u",", false, false, false, {u"a", u"b"}},
      {"first delimiter", u",a", u",", false, false, false, {u"", u"a"}},
      {"delimiter alone", u",", u",", false, false, false, {u""}},
      {"delimiter alone, skipped", u",", u",", true, false, false, {}},
      {"sequence", u"a, b,c", u", ", false, false, false, {u"a", u"b,c"}},
      {"set", u"a, b,c", u", ", false, true, false, {u"a", u"", u"b", u"c"}},
      {"quotes", u"'x,y',z", u",", false, false, true, {u"x,y", u"z"}},
      {"escaped quote", u"\\'x,y',z", u",", false, false, true, {u"\\'x", u"y',z"}},
      {"two apostrophes", u"'',z", u",", false, false, true, {u"''", u"z"}},
      {"sequence, last unit", u"a::b:", u"::", false, false, false, {u"a"}},
      {"non-ASCII", u"\u00e9\u2603\u4e2d", u"\u2603", false, false, false, {u"\u00e9", u"\u4e2d"}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    array_ptr s = text_array(r.text);
    // The null marker must not reach text_array, so a real tab stands in for it.
    array_ptr d = text_array(r.delimiter != nullptr ? r.delimiter : u"\t");
    std::vector<const mxArray*> in{s.get(), d.get(), r.skip_empty ? yes.get() : no.get(),
                                   r.any_of ? yes.get() : no.get(),
                                   r.quotes ? yes.get() : no.get()};
    // Only a call with the text alone exercises the built-in default. The skipped variant has to
    // pass its tab explicitly, because the flag comes third and cannot be given without a second
    // input.
    if (r.delimiter == nullptr && !r.skip_empty) in.resize(1);
    outcome o = call("string_explode", in, 2);
    EXPECT_EQ(pieces_of(o), r.pieces);
    ASSERT_TRUE(o.second);
    // The second output is the number of pieces as a double, counted after empty ones are skipped:
    // the lone skipped delimiter gives 0.
    EXPECT_EQ(values_of(o.second.get()), std::vector<double>{static_cast<double>(r.pieces.size())});
  }
}

TEST_F(TextFunctions, ExplodeOfAnEmptyText) {
  // Both empty shapes must give a 1x0 cell and a count of 0. A 0x0 cell would already fail the row
  // check in pieces_of.
  for (std::vector<mwSize> dims : {std::vector<mwSize>{0, 0}, std::vector<mwSize>{1, 0}}) {
    array_ptr s = text_array(u"", dims);
    outcome o = call("string_explode", {s.get()}, 2);
    EXPECT_TRUE(pieces_of(o).empty());
    EXPECT_EQ(dims_of(o.out.get()), (std::vector<mwSize>{1, 0}));
    EXPECT_EQ(values_of(o.second.get()), std::vector<double>{0});
  }
}

TEST_F(TextFunctions, ExplodeOptionsOfAnotherKindKeepTheirDefaults) {
  array_ptr s = text_array(u"a,b\tc,,d");
  // Options of the wrong class or shape are ignored, not reported. The number 44 is the character
  // code of a comma, so splitting at commas here would mean that a numeric delimiter had been
  // converted.
  array_ptr column = text_array(u",,", {2, 1}), empty = text_array(u""), number = make_scalar(44);
  array_ptr comma = text_array(u","), one = make_scalar(1),
            pair = make_array(mxLOGICAL_CLASS, {1, 2}, {1, 1});
  const std::vector<std::u16string> by_tab = {u"a,b", u"c,,d"};
  EXPECT_EQ(pieces_of(call("string_explode", {s.get(), column.get()})), by_tab);
  EXPECT_EQ(pieces_of(call("string_explode", {s.get(), empty.get()})), by_tab);
  EXPECT_EQ(pieces_of(call("string_explode", {s.get(), number.get()})), by_tab);
  // Neither a double 1 nor a 1x2 logical turns on skipping, so the empty piece between the two
  // commas must remain.
  const std::vector<std::u16string> by_comma = {u"a", u"b\tc", u"", u"d"};
  EXPECT_EQ(pieces_of(call("string_explode", {s.get(), comma.get(), one.get()})), by_comma);
  EXPECT_EQ(pieces_of(call("string_explode", {s.get(), comma.get(), pair.get()})), by_comma);
}

TEST_F(TextFunctions, ExplodeThenJoinRoundTrip) {
  std::mt19937 gen(7);
  // Units cover everything from 1 to 0xffff, unpaired surrogates included, so both functions have
  // to copy 16-bit units unchanged and not interpret them as characters. The fixed seed makes a
  // failing round repeatable.
  std::uniform_int_distribution<int> unit(1, 0xffff), length(1, 6), count(1, 30);
  array_ptr d = text_array(u";");
  for (int round = 0; round < 50; ++round) {
    std::u16string text;
    for (int p = count(gen); p > 0; --p) {
      // Separators go only between groups, and each group has at least one unit. The text
      // therefore never ends in a delimiter, which exploding would drop and joining could not
      // restore.
      if (!text.empty()) text += u';';
      for (int i = length(gen); i > 0; --i) {
        char16_t c = static_cast<char16_t>(unit(gen));
        // A drawn semicolon would add a split of its own and might end the text, so it is
        // replaced.
        text += c == u';' ? u'x' : c;
      }
    }
    array_ptr s = text_array(text);
    outcome pieces = call("string_explode", {s.get(), d.get()});
    ASSERT_TRUE(pieces.result.ok);
    outcome joined = call("text_join", {pieces.out.get(), d.get()});
    ASSERT_TRUE(joined.result.ok);
    EXPECT_EQ(text_of(joined.out.get()), text) << "round " << round;
  }
}

TEST_F(TextFunctions, ExplodeFailuresOfTheHost) {
  array_ptr s = text_array(u"a,,b"), d = text_array(u","), yes = logical_scalar(true);
  // All five inputs are given so that the option paths run as well. Comparing whole sets demands
  // that each listed message turns up and that no other one does.
  fault_messages f = messages_under_faults("string_explode",
                                           {s.get(), d.get(), yes.get(), yes.get(), yes.get()}, 2);
  EXPECT_EQ(f.allocation, (std::set<std::string>{no_temporary}));
  EXPECT_EQ(f.creation, (std::set<std::string>{no_output}));
  EXPECT_EQ(f.data_access, (std::set<std::string>{no_input_data, no_output_data}));
  expect_host_errors_pass_through("string_explode", {s.get(), d.get()}, 2);
}

TEST_F(TextFunctions, ExplodeOfALongTextBeyondTheHostsBlocks) {
  array_ptr s = text_array(std::u16string(5000, u'a'));
  // The text takes 5000 * 2 = 10000 bytes, while 5000 positions of 8 bytes need 40000, one more
  // than the limit. The text holds no tab, so the failure also shows that the array is sized by
  // the text's length and not by the delimiters found.
  marlin::host::set_block_limit(5000 * 8 - 1);  // the text fits; a position array does not
  EXPECT_EQ(message_of("string_explode", {s.get()}), no_temporary);
}

// ---- text_join -------------------------------------------------------------

array_ptr texts(std::vector<std::u16string> items) {
  std::vector<array_ptr> e;
  // Empty items become 0x0 texts, the same shape string_explode gives its empty pieces.
  for (const auto& t : items) e.push_back(t.empty() ? text_array(u"", {0, 0}) : text_array(t));
  return cell_of({1, static_cast<mwSize>(items.size())}, std::move(e));
}

TEST_F(TextFunctions, JoinArgumentChecks) {
  array_ptr c = texts({u"a", u"b"}), s = text_array(u"ab");
  std::vector<array_ptr> e;
  e.push_back(text_array(u"a"));
  e.push_back(make_scalar(1));
  array_ptr mixed = cell_of({1, 2}, std::move(e));
  std::vector<array_ptr> g;
  g.push_back(text_array(u"a"));
  // An unset slot in a cell reads as a null pointer. It must be refused with the same message as
  // an element of another class, before anything looks into it.
  g.push_back(nullptr);
  array_ptr gap = cell_of({1, 2}, std::move(g));
  struct row {
    std::vector<const mxArray*> in;
    int nlhs;
    const char* message;
  };
  const row rows[] = {
      {{}, 1, bad_count},
      {{c.get(), s.get(), s.get(), s.get()}, 1, bad_count},
      {{c.get()}, 2, bad_count},
      {{s.get()}, 1, not_cell},
      {{mixed.get()}, 1, not_char},
      {{gap.get()}, 1, not_char},
      {{c.get(), s.get(), s.get()}, 0, ""},
  };
  for (const row& r : rows) EXPECT_EQ(message_of("text_join", r.in, r.nlhs), r.message);
}

TEST_F(TextFunctions, JoinCases) {
  array_ptr parts = texts({u"ab", u"c", u""}), hyphen = text_array(u"-");
  array_ptr yes = logical_scalar(true), no = logical_scalar(false), one = make_scalar(1);
  array_ptr column = text_array(u"--", {2, 1});
  struct row {
    const char* what;
    std::vector<const mxArray*> in;
    std::u16string expected;
  };
  // The parts are "ab", "c" and an empty text, so the last hyphen of "ab-c-" stands between the
  // second and third part and is not a trailing one. The length is 2 + 1 + 0 units plus two
  // delimiters, 5 in all; the trailing flag adds a sixth. A double as the flag, or a column as the
  // delimiter, leaves the default in force.
  const row rows[] = {
      {"hyphen", {parts.get(), hyphen.get()}, u"ab-c-"},
      {"trailing", {parts.get(), hyphen.get(), yes.get()}, u"ab-c--"},
      {"not trailing", {parts.get(), hyphen.get(), no.get()}, u"ab-c-"},
      {"flag of another kind", {parts.get(), hyphen.get(), one.get()}, u"ab-c-"},
      {"default line feed", {parts.get()}, u"ab\nc\n"},
      {"delimiter of another kind", {parts.get(), column.get()}, u"ab\nc\n"},
  };
  for (const row& r : rows) {
    outcome o = call("text_join", r.in);
    ASSERT_TRUE(o.result.ok) << r.what;
    EXPECT_EQ(dims_of(o.out.get()),
              (std::vector<mwSize>{1, static_cast<mwSize>(r.expected.size())}))
        << r.what;
    EXPECT_EQ(text_of(o.out.get()), r.expected) << r.what;
  }
}

TEST_F(TextFunctions, JoinOfNoneOneAndSeveralRowElements) {
  // Joining nothing gives a 0x0 char array whatever the shape of the empty cell, unlike
  // string_explode, whose empty result is 1x0.
  array_ptr none{mxCreateCellMatrix(0, 0)}, empty_row{mxCreateCellMatrix(1, 0)};
  for (const mxArray* c : {none.get(), empty_row.get()}) {
    outcome o = call("text_join", {c});
    ASSERT_TRUE(o.result.ok);
    EXPECT_TRUE(mxIsChar(o.out.get()));
    EXPECT_EQ(dims_of(o.out.get()), (std::vector<mwSize>{0, 0}));
  }
  array_ptr single = texts({u"w\u00f6rd"});
  EXPECT_EQ(text_of(call("text_join", {single.get()}).out.get()), u"w\u00f6rd");
  std::vector<array_ptr> e;
  // Elements need not be single rows: their units are taken in storage order, so the rows come out
  // interleaved.
  e.push_back(text_array(u"adbecf", {2, 3}));  // rows "abc" and "def", column-major
  e.push_back(text_array(u"g"));
  array_ptr block = cell_of({2, 1}, std::move(e));
  array_ptr bar = text_array(u"|");
  EXPECT_EQ(text_of(call("text_join", {block.get(), bar.get()}).out.get()), u"adbecf|g");
}

TEST_F(TextFunctions, JoinFailuresOfTheHost) {
  array_ptr parts = texts({u"ab", u"c"}), d = text_array(u", "), yes = logical_scalar(true);
  fault_messages f = messages_under_faults("text_join", {parts.get(), d.get(), yes.get()});
  EXPECT_EQ(f.creation, (std::set<std::string>{no_output}));
  EXPECT_EQ(f.data_access, (std::set<std::string>{no_input_data, no_output_data}));
  EXPECT_EQ(f.allocation, (std::set<std::string>{no_temporary}));  // the element records
  // Without elements there is nothing to record, so no allocation failure may show up in the
  // messages.
  array_ptr none{mxCreateCellMatrix(0, 0)};
  fault_messages empty = messages_under_faults("text_join", {none.get()});
  EXPECT_TRUE(empty.allocation.empty());
  expect_host_errors_pass_through("text_join", {parts.get(), d.get(), yes.get()});
}

// ---- value_grid_chars --------------------------------------------------------

TEST_F(TextFunctions, GridArgumentChecks) {
  array_ptr x = make_array(mxDOUBLE_CLASS, {2, 2}, {1, 2, 3, 4});
  array_ptr ints = make_array(mxINT32_CLASS, {2, 2}), flags = make_array(mxLOGICAL_CLASS, {1, 1});
  array_ptr text = text_array(u"1"), cube = make_array(mxDOUBLE_CLASS, {2, 2, 2});
  struct row {
    std::vector<const mxArray*> in;
    int nlhs;
    const char* message;
  };
  // Only the first input is checked for class and shape. Up to three more of any kind are
  // accepted, as the row with a text, an int32 matrix and a cube shows.
  const row rows[] = {
      {{}, 1, bad_count},
      {{x.get(), x.get(), x.get(), x.get(), x.get()}, 1, bad_count},
      {{x.get()}, 2, bad_count},
      {{ints.get()}, 1, not_double},
      {{flags.get()}, 1, not_double},
      {{text.get()}, 1, not_double},
      {{cube.get()}, 1, not_matrix},
      {{x.get(), text.get(), ints.get(), cube.get()}, 1, ""},
      {{x.get()}, 0, ""},
  };
  for (const row& r : rows) EXPECT_EQ(message_of("value_grid_chars", r.in, r.nlhs), r.message);
}

TEST_F(TextFunctions, GridFieldsAndLayout) {
  // Values are stored by column, so the first row reads 1.5, -2, 0 and the second 0.05, Inf, NaN.
  array_ptr x = make_array(mxDOUBLE_CLASS, {2, 3}, {1.5, 0.05, -2, INFINITY, 0, NAN});
  outcome o = call("value_grid_chars", {x.get()});
  ASSERT_TRUE(o.result.ok);
  // Each value takes 16 units plus one separator, so 6 * 17 = 102, and field n starts at 17 * n.
  // The separator is a tab, or a line feed after the last column.
  EXPECT_EQ(dims_of(o.out.get()), (std::vector<mwSize>{1, 102}));
  const std::u16string t = text_of(o.out.get());
  EXPECT_EQ(t.substr(0, 17), u" 1.50e+000      \t");
  EXPECT_EQ(t.substr(17, 17), u"-2.0e+000       \t");
  EXPECT_EQ(t.substr(34, 17), u" 0.0e+000       \n");
  // For 0.05 only the leading "0." and the exponent are fixed here; the remaining digits are left
  // open.
  EXPECT_EQ(t.substr(51, 3), u" 0.");
  EXPECT_NE(t.substr(51, 16).find(u"e-001"), std::u16string::npos);
  EXPECT_EQ(t.substr(68, 17), u" Inf            \t");
  EXPECT_EQ(t.substr(85, 17), u" NaN            \n");
}

TEST_F(TextFunctions, GridOfEmptyMatrices) {
  struct row {
    std::vector<mwSize> in, out;
  };
  // Only 0x0 keeps its shape; a matrix with just one zero dimension gives 1x0.
  for (const row& r : {row{{0, 0}, {0, 0}}, row{{0, 3}, {1, 0}}, row{{3, 0}, {1, 0}}}) {
    array_ptr x = make_array(mxDOUBLE_CLASS, r.in);
    outcome o = call("value_grid_chars", {x.get()});
    ASSERT_TRUE(o.result.ok);
    EXPECT_TRUE(mxIsChar(o.out.get()));
    EXPECT_EQ(dims_of(o.out.get()), r.out);
  }
}

TEST_F(TextFunctions, GridFailuresOfTheHost) {
  array_ptr x = make_array(mxDOUBLE_CLASS, {2, 2}, {1, 2, 3, 4});
  fault_messages f = messages_under_faults("value_grid_chars", {x.get()});
  EXPECT_EQ(f.creation, (std::set<std::string>{no_output}));
  EXPECT_EQ(f.data_access, (std::set<std::string>{no_input_data, no_output_data}));
  expect_host_errors_pass_through("value_grid_chars", {x.get()});
  // Four fields of 17 two-byte units need 136 bytes, one more than the limit allows. It is set
  // last because the calls above need that same output to succeed.
  marlin::host::set_block_limit(4 * 17 * 2 - 1);
  EXPECT_EQ(message_of("value_grid_chars", {x.get()}), no_output);
}

}  // namespace
}  // namespace marlin::test
