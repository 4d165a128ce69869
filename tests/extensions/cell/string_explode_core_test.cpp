// explode_text and join_text without a host: the split rules case by case,
// and explode followed by join giving the text back.

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "cell/string_explode.h"
#include "cell/text_join.h"
#include "cell_test_support.h"

namespace marlin::ext {
namespace {

using test::counting_memory;
using test::kept_outputs;
using test::shown;
using test::to_units;
using test::units;
namespace msg = cell_message;

// Splits texts with explode_text and joins elements with join_text, checking pieces, messages and
// memory use, and finally feeds the pieces of one into the other. Pieces are positions within the
// source text, not copies, so the text must outlive them. explode turns them into separate vectors
// for comparison, and counting_memory counts the work arrays or makes one fail. join_text writes
// into a block owned by kept_outputs, so that object must outlive any reading of the result.
struct split_case {
  const char* name;
  std::u16string text;
  std::u16string delimiter;
  bool skip_empty, any_of, quotes;
  std::vector<std::u16string> pieces;
};

std::vector<units> explode(const units& text, const units& delimiter, bool skip_empty, bool any_of,
                           bool quotes, counting_memory& memory) {
  explode_options<code_unit> o;
  o.delimiter = test::span_of(delimiter);
  o.skip_empty = skip_empty;
  o.any_of = any_of;
  o.quotes = quotes;
  text_pieces pieces(memory);
  // A failure is recorded but doesn't stop the helper; the failure test below shows that pieces is
  // then empty, so an empty list comes back.
  EXPECT_EQ(explode_text(test::span_of(text), o, pieces), nullptr);
  std::vector<units> out;
  for (std::size_t i = 0; i < pieces.size(); ++i) {
    const auto* from = text.data() + pieces.start(i);
    // Uses length and not end minus start, because a piece can end before it starts and then has
    // length 0.
    out.emplace_back(from, from + pieces.length(i));
  }
  return out;
}

// Brackets make empty pieces visible: a, an empty piece and b print as [a][][b].
std::string shown(const std::vector<units>& pieces) {
  std::string s;
  for (const units& p : pieces) s += "[" + shown(p) + "]";
  return s;
}

// The end of the text has its own rule: a final delimiter adds no piece, so "a,b," gives two. With
// a sequence, only its last unit is compared there: in "a::b:" split at "::", the closing colon is
// enough to drop "b:" and leave just "a".
TEST(ExplodeText, SplitRules) {
  const std::u16string tab = u"\t";
  // With quotes on, a delimiter inside a section doesn't split, and a piece loses its quotes only
  // if the same quote stands at both ends and it has at least three units. So '' stays whole, and
  // \\'a,b' keeps its quotes because it begins with a backslash. The end rule ignores sections:
  // "a,'b," loses its tail although the quote is open, while "a,'b,c" keeps it because c is no
  // delimiter.
  const split_case cases[] = {
      {"tabs, empty piece kept", u"a\tb\t\tc", tab, false, false, false, {u"a", u"b", u"", u"c"}},
      {"tabs, empty piece skipped", u"a\tb\t\tc", tab, true, false, false, {u"a", u"b", u"c"}},
      {"no piece after a final delimiter", u"a,b,", u",", false, false, false, {u"a", u"b"}},
      {"empty first piece", u",a", u",", false, false, false, {u"", u"a"}},
      {"the delimiter alone", u",", u",", false, false, false, {u""}},
      {"the delimiter alone, skipped", u",", u",", true, false, false, {}},
      {"no delimiter", u"abc", u",", false, false, false, {u"abc"}},
      {"sequence", u"a, b,c", u", ", false, false, false, {u"a", u"b,c"}},
      {"set", u"a, b,c", u", ", false, true, false, {u"a", u"", u"b", u"c"}},
      {"set, skipped", u"a, b,c", u", ", true, true, false, {u"a", u"b", u"c"}},
      {"sequence at the very end stays whole", u"a::", u"::", false, false, false, {u"a"}},
      {"sequence, last piece test on its last unit", u"a::b:", u"::", false, false, false, {u"a"}},
      {"overlapping sequence matches", u"a:::b", u"::", false, false, false, {u"a", u"", u"b"}},
      {"sequence cut off by the end", u"ab:", u":x", false, false, false, {u"ab:"}},
      {"quoted delimiter", u"'x,y',z", u",", false, false, true, {u"x,y", u"z"}},
      {"double quotes", u"\"x,y\",z", u",", false, false, true, {u"x,y", u"z"}},
      {"quotes off: the quote is text",
       u"'x,y',z",
       u",",
       false,
       false,
       false,
       {u"'x", u"y'", u"z"}},
      {"other quote inside a section", u"'a\",b',c", u",", false, false, true, {u"a\",b", u"c"}},
      {"escaped quote opens nothing", u"\\'a,b", u",", false, false, true, {u"\\'a", u"b"}},
      {"escaped quote inside closes nothing",
       u"'a\\',b',c",
       u",",
       false,
       false,
       true,
       {u"a\\',b", u"c"}},
      {"double backslash escapes nothing",
       u"\\\\'a,b',c",
       u",",
       false,
       false,
       true,
       {u"\\\\'a,b'", u"c"}},
      {"two apostrophes keep them", u"'',a", u",", false, false, true, {u"''", u"a"}},
      {"three units lose the quotes", u"'\"',a", u",", false, false, true, {u"\"", u"a"}},
      {"different quotes at the ends stay", u"'x\"", u",", false, false, true, {u"'x\""}},
      {"final test ignores quotes", u"a,'b,", u",", false, false, true, {u"a"}},
      {"unclosed quote runs to the end", u"a,'b,c", u",", false, false, true, {u"a", u"'b,c"}},
      {"backslash is never a delimiter with quotes", u"a\\b", u"\\", false, false, true, {u"a\\b"}},
      {"backslash delimiter without quotes", u"a\\b", u"\\", false, false, false, {u"a", u"b"}},
      {"non-ASCII units",
       u"\u00e9\u4e2d\u2603\uffff\u00e9x",
       u"\u2603",
       false,
       false,
       false,
       {u"\u00e9\u4e2d", u"\uffff\u00e9x"}},
      {"non-ASCII set",
       u"a\u4e2db\u00e9c",
       u"\u00e9\u4e2d",
       false,
       true,
       false,
       {u"a", u"b", u"c"}},
  };
  for (const split_case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new counter for each case, so that the call count below covers one split only.
    counting_memory memory;
    std::vector<units> expected;
    for (const std::u16string& p : c.pieces) expected.push_back(to_units(p));
    const std::vector<units> got =
        explode(to_units(c.text), to_units(c.delimiter), c.skip_empty, c.any_of, c.quotes, memory);
    EXPECT_EQ(got, expected) << shown(got);
    // Two work arrays are allocated per split, whatever the number of pieces or the options.
    EXPECT_EQ(memory.calls, 2u);
  }
}

TEST(ExplodeText, MatchInsideTheLastDelimiterGivesAPieceEndingBeforeItsStart) {
  counting_memory memory;
  // Matches are found at 1 and at 2. The first makes the next piece start at 1 + 2 = 3, and the
  // second ends that piece at unit 1, just before itself.
  const units text = to_units(u"a:::b"), d = to_units(u"::");
  explode_options<code_unit> o;
  o.delimiter = test::span_of(d);
  text_pieces pieces(memory);
  ASSERT_EQ(explode_text(test::span_of(text), o, pieces), nullptr);
  ASSERT_EQ(pieces.size(), 3u);
  EXPECT_EQ(pieces.start(1), 3);
  EXPECT_EQ(pieces.end(1), 1);
  // Counting from 3 to 1 would give a negative length, so it must be reported as 0.
  EXPECT_EQ(pieces.length(1), 0u);
}

TEST(ExplodeText, WorkArraysAreReleasedAndFailuresReported) {
  const units text = to_units(u"a,b"), d = to_units(u",");
  explode_options<code_unit> o;
  o.delimiter = test::span_of(d);
  for (std::size_t fail_at : {1, 2}) {
    // Declared outside the inner block so that it outlives pieces, which holds a reference to it
    // for its work arrays.
    counting_memory memory;
    memory.fail_at = fail_at;
    {
      text_pieces pieces(memory);
      EXPECT_STREQ(explode_text(test::span_of(text), o, pieces), msg::temporary);
      EXPECT_EQ(pieces.size(), 0u);
      // Checked while pieces still exists, so the release must come from the failing call itself
      // and not from a destructor.
      EXPECT_EQ(memory.live, 0u);  // the first is released when the second fails
    }
  }
  counting_memory memory;
  {
    text_pieces pieces(memory);
    ASSERT_EQ(explode_text(test::span_of(text), o, pieces), nullptr);
    // The work arrays stay allocated after a successful split, because pieces reads its positions
    // from them.
    EXPECT_EQ(memory.live, 2u);
    const units empty;
    // Reusing pieces with an empty text must drop the earlier result too, so both of its arrays
    // are freed and size goes back to 0.
    ASSERT_EQ(explode_text(test::span_of(empty), o, pieces), nullptr);  // no work arrays
    EXPECT_EQ(pieces.size(), 0u);
    EXPECT_EQ(memory.live, 0u);
  }
}

// ---- join_text -------------------------------------------------------------

TEST(JoinText, DelimitersBetweenAndOptionallyAfter) {
  const units ab = to_units(u"ab"), c = to_units(u"c"), empty, hyphen = to_units(u"-");
  // The empty last element still gets a delimiter before it: ab, -, c, - and nothing make "ab-c-".
  // With trailing set one more follows, so the lengths are 3 + 2 = 5 and 3 + 3 = 6.
  const std::vector<cell_item> items = {test::text_item(ab), test::text_item(c),
                                        test::text_item(empty)};
  const cell_records cell({1, 3}, items);
  struct row {
    bool trailing;
    std::u16string expected;
  };
  for (const row& r : {row{false, u"ab-c-"}, row{true, u"ab-c--"}}) {
    kept_outputs out;
    const cell_result res = join_text(cell, test::span_of(hyphen), r.trailing, out);
    ASSERT_EQ(res.error, nullptr);
    EXPECT_EQ(res.output.cls, class_id::text);
    EXPECT_EQ(res.output.dims, (std::vector<std::size_t>{1, r.expected.size()}));
    EXPECT_EQ(test::units_of(res.output), to_units(r.expected));
  }
}

TEST(JoinText, EmptyCellOneElementAndLongDelimiter) {
  const units word = to_units(u"w\u00e9rd"), sep = to_units(u"<\u2603>");
  kept_outputs out;
  const std::vector<cell_item> none;
  // Trailing is on here, yet an empty cell gives a 0x0 text and not a lone delimiter.
  const cell_result empty = join_text(cell_records({0, 0}, none), test::span_of(sep), true, out);
  ASSERT_EQ(empty.error, nullptr);
  EXPECT_EQ(empty.output.dims, (std::vector<std::size_t>{0, 0}));
  EXPECT_EQ(empty.output.cls, class_id::text);
  const std::vector<cell_item> one = {test::text_item(word)};
  EXPECT_EQ(
      test::units_of(join_text(cell_records({1, 1}, one), test::span_of(sep), false, out).output),
      word);
  // A 2x1 cell is joined in element order like a row, giving 4 + 3 + 4 + 3 = 14 units.
  const std::vector<cell_item> two = {test::text_item(word), test::text_item(word)};
  EXPECT_EQ(
      test::units_of(join_text(cell_records({2, 1}, two), test::span_of(sep), true, out).output),
      to_units(u"w\u00e9rd<\u2603>w\u00e9rd<\u2603>"));
}

TEST(JoinText, ElementsWithoutTextAreRejected) {
  const units a = to_units(u"a"), d = to_units(u",");
  const std::vector<double> number{1};
  struct row {
    const char* what;
    cell_item bad;
  };
  // The class decides, not the count: an empty cell is rejected although an empty text is a valid
  // element.
  const row rows[] = {{"double", test::holding(class_id::float64, number)},
                      {"no array", test::absent()},
                      {"empty cell", cell_item{true, class_id::cell, 0, nullptr}}};
  for (const row& r : rows) {
    kept_outputs out;
    // The bad element comes second, so finding it before any output is created means checking all
    // elements first.
    const std::vector<cell_item> items = {test::text_item(a), r.bad};
    EXPECT_STREQ(join_text(cell_records({1, 2}, items), test::span_of(d), false, out).error,
                 msg::join_element)
        << r.what;
    EXPECT_EQ(out.created, 0u) << r.what;  // checked before the output exists
  }
  kept_outputs out;
  // A text that claims two units but has null data gets the pointer message. An empty text also
  // has null data, yet the first join test accepts it.
  const std::vector<cell_item> unreadable = {cell_item{true, class_id::text, 2, nullptr}};
  EXPECT_STREQ(join_text(cell_records({1, 1}, unreadable), test::span_of(d), false, out).error,
               msg::input_pointer);
}

// Random texts of pieces without quotes, delimiters or empty pieces, units
// from the whole 16-bit range: split and joined again they are unchanged.
TEST(ExplodeThenJoin, RoundTripOfRandomTexts) {
  // The fixed seed repeats the same texts on every run with a given standard library, so a failing
  // round can be reproduced.
  std::mt19937 gen(16);
  // A length of at least 1 rules out empty pieces, which half of the purpose of skip_empty would
  // otherwise remove and the join could not restore.
  std::uniform_int_distribution<int> unit(1, 0xffff), length(1, 9), count(1, 40);
  for (int round = 0; round < 200; ++round) {
    // Even rounds split at a comma, odd ones at a random unit, which may lie outside ASCII.
    const code_unit delimiter = round % 2 == 0 ? u',' : static_cast<code_unit>(unit(gen));
    const units d{delimiter};
    std::vector<units> pieces(static_cast<std::size_t>(count(gen)));
    units text;
    for (std::size_t p = 0; p < pieces.size(); ++p) {
      for (int i = length(gen); i > 0; --i) {
        code_unit c = static_cast<code_unit>(unit(gen));
        while (c == delimiter) c = static_cast<code_unit>(unit(gen));
        pieces[p].push_back(c);
      }
      // Delimiters go between pieces only. A final one would add no piece when splitting, so the
      // join without trailing would come out one unit short.
      if (p != 0) text.push_back(delimiter);
      text.insert(text.end(), pieces[p].begin(), pieces[p].end());
    }
    counting_memory memory;
    // Every third round skips empty pieces, which must change nothing because there are none.
    // Quotes are off, so a random apostrophe or backslash is plain text.
    const std::vector<units> got = explode(text, d, round % 3 == 0, false, false, memory);
    ASSERT_EQ(got, pieces) << "round " << round;
    std::vector<cell_item> items;
    // The records point into got, which therefore has to stay unchanged until the join is done.
    for (const units& p : got) items.push_back(test::text_item(p));
    kept_outputs out;
    const cell_result joined =
        join_text(cell_records({1, items.size()}, items), test::span_of(d), false, out);
    ASSERT_EQ(joined.error, nullptr);
    EXPECT_EQ(test::units_of(joined.output), text) << "round " << round;
  }
}

}  // namespace
}  // namespace marlin::ext
