#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <streambuf>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "example_test_util.h"
#include "examples/example_set.h"
#include "learner/support/expect_throw_message.h"

namespace marlin {

namespace {

using example_test::console_capture;
using example_test::dense_row;
using example_test::indices;
using example_test::read_error;
using example_test::read_set;

using values = std::vector<double>;

// With no header the target comes first and the rest of the first line are attributes, so four
// fields give dimension 3.
TEST(ExampleReader, DenseDefaultLayoutLearnsTheDimensionFromTheFirstLine) {
  auto set = read_set("1 0.5 0 2\n-1 1 1 1\n");
  ASSERT_EQ(set->size(), 2);
  EXPECT_EQ(set->dim(), 3);
  EXPECT_EQ(set->get_y(0), 1);
  EXPECT_EQ(indices(*set, 0), (std::vector<int>{0, 2}));  // the zero is dropped
  EXPECT_EQ(dense_row(*set, 0), (values{0.5, 0, 2}));
  EXPECT_EQ(set->get_y(1), -1);
  EXPECT_EQ(dense_row(*set, 1), (values{1, 1, 1}));
  EXPECT_EQ(set->has_y(), 1);
  EXPECT_EQ(set->has_alphas(), 0);
  EXPECT_EQ(set->capacity(), 2);  // compressed
}

// The first line fixes dimension 3, and from then on each example simply takes the next four
// fields. The second line holds 1 2 3 4 and the start of the third example, 5 6 7, whose last
// attribute is the 8 on the following line.
TEST(ExampleReader, OnceTheDimensionIsKnownFieldsIgnoreLineEnds) {
  auto set = read_set("1 0.5 0 2\n1 2 3 4 5 6 7\n8\n");
  ASSERT_EQ(set->size(), 3);
  EXPECT_EQ(set->get_y(1), 1);
  EXPECT_EQ(dense_row(*set, 1), (values{2, 3, 4}));
  EXPECT_EQ(set->get_y(2), 5);
  EXPECT_EQ(dense_row(*set, 2), (values{6, 7, 8}));
}

// While the dimension is unknown, it is the number of fields on the first line less one for each
// other item in the format: "xya" with four fields leaves two attributes.
TEST(ExampleReader, TrailingItemsAreTakenOffTheFirstLine) {
  struct layout_case {
    std::string text;
    int dim;
    values x;
    double y;
    double alpha;
    int has_y;
    int has_alphas;
  };
  // Items missing from the format read as 0 with their flag off. The "xa" case expects 3 * 0.1,
  // which is not the double nearest to 0.3; comparisons here are exact, so a change in how
  // decimals are converted shows up.
  const std::vector<layout_case> cases = {
      {"format xy\n1 2 3\n", 2, {1, 2}, 3, 0, 1, 0},
      {"format xa\n1 2 0.3\n", 2, {1, 2}, 0, 3 * 0.1, 0, 1},
      {"format xya\n1 2 3 4\n", 2, {1, 2}, 3, 4, 1, 1},
      {"format xay\n1 2 3 4\n", 2, {1, 2}, 4, 3, 1, 1},
      {"format axy\n9 1 2 3\n", 2, {1, 2}, 3, 9, 1, 1},
      {"format yxa\n9 1 2 3\n", 2, {1, 2}, 9, 3, 1, 1},
      {"format ayx\n5 6 1 2\n", 2, {1, 2}, 6, 5, 1, 1},
      {"format x\n1 2 3\n", 3, {1, 2, 3}, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    auto set = read_set(c.text);
    ASSERT_EQ(set->size(), 1) << c.text;
    EXPECT_EQ(set->dim(), c.dim) << c.text;
    EXPECT_EQ(dense_row(*set, 0), c.x) << c.text;
    EXPECT_EQ(set->get_y(0), c.y) << c.text;
    EXPECT_EQ(set->get_alpha(0), c.alpha) << c.text;
    EXPECT_EQ(set->has_y(), c.has_y) << c.text;
    EXPECT_EQ(set->has_alphas(), c.has_alphas) << c.text;
  }
}

// The second example runs over a line end: 0 is its multiplier, 3 and 4 its attributes and 1 its
// target. Positions in the format count from 1.
TEST(ExampleReader, KnownDimensionReadsEachItemInFormatOrder) {
  auto set = read_set("dimension 2\nformat axy\n0.5 1 2 -1\n0 3\n4 1\n");
  ASSERT_EQ(set->size(), 2);
  EXPECT_EQ(set->get_alpha(0), 0.5);
  EXPECT_EQ(dense_row(*set, 0), (values{1, 2}));
  EXPECT_EQ(set->get_y(0), -1);
  EXPECT_EQ(set->get_alpha(1), 0);
  EXPECT_EQ(dense_row(*set, 1), (values{3, 4}));
  EXPECT_EQ(set->get_y(1), 1);
  EXPECT_EQ(set->get_format().where_alpha, 1);
  EXPECT_EQ(set->get_format().where_x, 2);
  EXPECT_EQ(set->get_format().where_y, 3);
}

TEST(ExampleReader, DelimiterMakesEmptyFieldsZero) {
  auto set = read_set("delimiter ','\nformat x\n1,2,,4\n");
  ASSERT_EQ(set->size(), 1);
  EXPECT_EQ(dense_row(*set, 0), (values{1, 2, 0, 4}));
  EXPECT_EQ(set->get_format().delimiter, ',');
  // A blank ends a field as well as the comma does. In "1 ,2" the blank closes the 1, the comma
  // then closes an empty field, and so the middle attribute is 0.
  auto spaced = read_set("delimiter ','\nformat x\ndimension 3\n1 ,2\n");
  ASSERT_EQ(spaced->size(), 1);
  EXPECT_EQ(dense_row(*spaced, 0), (values{1, 0, 2}));
}

TEST(ExampleReader, DelimiterWordForms) {
  struct delimiter_case {
    std::string text;
    char expected;
  };
  // Where a blank is expected after an earlier ';', the result shows that the later word replaced
  // the delimiter. A delimiter word with nothing behind it also gives a blank, and a bare
  // character may be the last of the input.
  const std::vector<delimiter_case> cases = {
      {"delimiter ';'\n", ';'},
      {"delimiter ;\n", ';'},
      {"delimiter \",\"\n", ','},
      {"delimiter ;\ndelimiter ' '\n", ' '},
      {"delimiter ' '\n1 2\n", ' '},
      {"delimiter ; \n", ';'},
      {"delimiter ;", ';'},
      {"delimiter ;\ndelimiter", ' '},
  };
  for (const auto& c : cases) {
    auto set = read_set(c.text);
    EXPECT_EQ(set->get_format().delimiter, c.expected) << c.text;
  }
  // After a quoted space the example on the next line reads normally.
  auto set = read_set("delimiter ' '\n1 2\n");
  ASSERT_EQ(set->size(), 1);
  EXPECT_EQ(dense_row(*set, 0), (values{2}));
}

// Items are stored by ascending index whatever their order in the line: 3:1.5 before 1:2 becomes
// indices 0 and 2.
TEST(ExampleReader, SparseItemsInAnyOrder) {
  auto set = read_set("format sparse\n3:1.5 1:2 y:-1\n");
  ASSERT_EQ(set->size(), 1);
  EXPECT_GE(set->dim(), 3);
  EXPECT_EQ(indices(*set, 0), (std::vector<int>{0, 2}));
  EXPECT_EQ(dense_row(*set, 0)[0], 2);
  EXPECT_EQ(dense_row(*set, 0)[2], 1.5);
  EXPECT_EQ(set->get_y(0), -1);
  EXPECT_EQ(set->has_y(), 1);
  EXPECT_EQ(set->get_format().sparse, 1);
}

// Attribute 2 ends as 7, and attribute 4 vanishes because its last value is 0. The dimension is
// still 4, since it follows the highest number named and not the highest one stored.
TEST(ExampleReader, SparseRepeatedIndexKeepsTheLastValueAndZerosAreDropped) {
  auto set = read_set("format sparse\n2:5 4:1 2:7 3:0 4:0 a:0.5 1\n");
  ASSERT_EQ(set->size(), 1);
  EXPECT_EQ(set->dim(), 4);
  EXPECT_EQ(indices(*set, 0), (std::vector<int>{1}));
  EXPECT_EQ(dense_row(*set, 0)[1], 7);
  EXPECT_EQ(set->get_alpha(0), 0.5);
  EXPECT_EQ(set->get_y(0), 1);
  EXPECT_EQ(set->has_alphas(), 1);
}

// The bare number may stand before or after the items. The dimension grows with the examples, here
// to 5 from the second line.
TEST(ExampleReader, SparseBareNumberIsTheTarget) {
  auto set = read_set("format sparse\n2:1 -1\n-1 5:2\n");
  ASSERT_EQ(set->size(), 2);
  EXPECT_EQ(set->get_y(0), -1);
  EXPECT_EQ(set->get_y(1), -1);
  EXPECT_EQ(set->dim(), 5);
  EXPECT_EQ(set->has_y(), 1);
}

// An empty field counts as a bare 0, and a bare number is the target, so the field between the
// last two commas overwrites the 5 from y:5.
TEST(ExampleReader, SparseEmptyFieldBetweenDelimitersSetsTheTargetToZero) {
  auto set = read_set("delimiter ','\nformat sparse\n1:2,y:5,,\n");
  ASSERT_EQ(set->size(), 1);
  EXPECT_EQ(set->get_y(0), 0);
  EXPECT_EQ(set->has_y(), 1);
}

// Blanks and tabs before the line feed belong to the example they follow, and an empty line
// produces no example: the four lines give three.
TEST(ExampleReader, SparseExampleEndsAtTheLineFeed) {
  auto set = read_set("format sparse\n1:1 y:1\n2:2 y:-1   \n\n3:3\ty:1\t\n");
  ASSERT_EQ(set->size(), 3);
  EXPECT_EQ(indices(*set, 1), (std::vector<int>{1}));
  EXPECT_EQ(set->get_y(1), -1);
  EXPECT_EQ(indices(*set, 2), (std::vector<int>{2}));
}

// The carriage return must not count as a field. If it did, the first dense line would give three
// attributes instead of two.
TEST(ExampleReader, CarriageReturnLineEndsReadLikeLineFeeds) {
  auto sparse = read_set("format sparse\r\n1:1 y:1 \r\n2:2 y:-1\r\n");
  ASSERT_EQ(sparse->size(), 2);
  EXPECT_EQ(indices(*sparse, 0), (std::vector<int>{0}));
  EXPECT_EQ(sparse->get_y(1), -1);
  auto dense = read_set("1 2 3 \r\n-1 4 5\r\n");
  ASSERT_EQ(dense->size(), 2);
  EXPECT_EQ(dense->dim(), 2);
  EXPECT_EQ(dense_row(*dense, 1), (values{4, 5}));
}

TEST(ExampleReader, LargeAttributeNumberNeedsNoDenseStorage) {
  // Memory follows the items, not the attribute number.
  auto set = read_set("format sparse\n16000000:1 y:1\n3:2 y:-1\n");
  EXPECT_EQ(set->dim(), 16000000);
  ASSERT_EQ(set->size(), 2);
  EXPECT_EQ(indices(*set, 0), (std::vector<int>{15999999}));
  EXPECT_EQ(indices(*set, 1), (std::vector<int>{2}));
}

TEST(ExampleReader, KeywordsDimensionNumberAndBias) {
  // The bias is written with a decimal comma and still reads as -0.5. A '#' hides the rest of its
  // line, both at the start and after an example.
  auto set = read_set("# a comment line 1 2 3\ndim 2\nb -0,5\n1 1 1 # trailing words\n");
  EXPECT_EQ(set->get_b(), -0.5);
  EXPECT_EQ(set->dim(), 2);
  ASSERT_EQ(set->size(), 1);
  // The announced dimension replaces learning from the first line. That line has only the target
  // and two attributes, so reading goes on into the next line for the other two.
  auto longer = read_set("dimension 4\n1 1 2\n3 4\n");
  EXPECT_EQ(longer->dim(), 4);
  EXPECT_EQ(dense_row(*longer, 0), (values{1, 2, 3, 4}));
}

// The text has no header, so the layout and dimension must come from the set. Dimension 6 stays
// although the only item is attribute 2.
TEST(ExampleReader, ReadingStartsFromTheSetsOwnLayoutAndDimension) {
  example_set set;
  example_format f;
  f.sparse = 1;
  set.set_format(f);
  set.set_dim(6);
  std::istringstream in("2:1 y:1\n");
  in >> set;
  EXPECT_EQ(set.dim(), 6);
  ASSERT_EQ(set.size(), 1);
  EXPECT_EQ(indices(set, 0), (std::vector<int>{1}));
}

// The positions 1, 4 and 5 are those of x, y and alpha when x takes up two columns. Only their
// order matters to the reader, so the gap does not mean that fields are skipped: 5 6 are
// attributes, 7 the target and 8 the multiplier.
TEST(ExampleReader, LayoutWithTheWritersPositionsReadsInPositionOrder) {
  example_set set;
  set.set_format(example_format{0, 1, 4, 5, ' '});
  set.set_dim(2);
  std::istringstream in("1 2 3 4\n5 6 7 8\n");
  in >> set;
  ASSERT_EQ(set.size(), 2);
  EXPECT_EQ(dense_row(set, 1), (values{5, 6}));
  EXPECT_EQ(set.get_y(1), 7);
  EXPECT_EQ(set.get_alpha(1), 8);
}

TEST(ExampleReader, LayoutWithoutAttributesIsRefused) {
  example_set set;
  set.set_format(example_format{0, 0, 1, 0, ' '});
  std::istringstream in("1 2\n");
  EXPECT_THROW_MESSAGE(in >> set, general_exception, "Invalid format for examples: x must be given");
}

// The line offers two attributes after the target, far fewer than announced.
TEST(ExampleReader, LargeAnnouncedDimensionWithFewFieldsFailsCheaply) {
  EXPECT_EQ(read_error("dimension 16777216\n1 2 3\n"), "Not enough attributes - could not read examples");
}

TEST(ExampleReader, FormatWordClearsFlagsOfMissingItems) {
  struct flags_case {
    std::string format;
    int has_y;
    int has_alphas;
  };
  const std::vector<flags_case> cases = {
      {"format x\n", 0, 0},
      {"format xa\n", 0, 1},
      {"format yx\n", 1, 0},
      {"format axy\n", 1, 1},
      {"format sparse\n", 1, 0},  // positions stay: y 1, alpha 0
  };
  for (const auto& c : cases) {
    example_set set;
    // Both flags are switched on first, since otherwise a format word that failed to clear them
    // would go unnoticed.
    set.set_has_y();
    set.set_has_alphas();
    std::istringstream in(c.format);
    in >> set;
    EXPECT_EQ(set.has_y(), c.has_y) << c.format;
    EXPECT_EQ(set.has_alphas(), c.has_alphas) << c.format;
  }
  auto set = read_set("format xa\n");
  EXPECT_EQ(set->get_format().where_x, 1);
  EXPECT_EQ(set->get_format().where_y, 0);
  EXPECT_EQ(set->get_format().where_alpha, 2);
  EXPECT_EQ(set->get_format().sparse, 0);
}

TEST(ExampleReader, StopsAtTheWordThatBeginsTheNextSection) {
  std::istringstream in("1 2\n-1 3\n@kernel\ntype dot\n");
  example_set set;
  in >> set;
  EXPECT_EQ(set.size(), 2);
  // The '@' must still be in the stream, because whoever reads the next section needs to see it.
  EXPECT_EQ(in.get(), '@');
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, "kernel");
}

TEST(ExampleReader, EndOfInputIsSignalledOnTheStream) {
  std::istringstream in("1 2\n");
  example_set set;
  in >> set;
  // The end of input is the normal way to finish, so it shows as a stream state and not as an
  // exception.
  EXPECT_TRUE(in.eof());
  EXPECT_EQ(set.size(), 1);
}

TEST(ExampleReader, WrongAnnouncedNumberOnlyWarns) {
  // The capture has to exist before the set is read, because the warning is printed during
  // reading.
  console_capture out;
  auto set = read_set("number 5\n1 1\n1 2\n-1 3\n-1 4\n");
  EXPECT_EQ(set->size(), 4);
  EXPECT_EQ(out.text(), "WARNING: Wrong number of examples read (4 read instead of 5).\n");
}

TEST(ExampleReader, RightAnnouncedNumberIsSilent) {
  console_capture out;
  auto set = read_set("number 2\n1 1\n1 2\n");
  EXPECT_EQ(set->size(), 2);
  EXPECT_EQ(out.text(), "");
}

// The announced number is only compared at the end; the capacity follows the single example
// actually read.
TEST(ExampleReader, HugeAnnouncedNumberReservesNoMemoryForIt) {
  console_capture out;
  auto set = read_set("number 2147483647\n1 1\n");
  EXPECT_EQ(set->size(), 1);
  EXPECT_EQ(set->capacity(), 1);
  EXPECT_EQ(out.text(), "WARNING: Wrong number of examples read (1 read instead of 2147483647).\n");
}

TEST(ExampleReader, ReadsLongFieldsWhole) {
  // The 15000 leading zeros leave the value at 25, so a field cut short anywhere would read as
  // something else. The long word is checked through the error message, which must repeat it in
  // full.
  const std::string digits(15000, '0');
  auto set = read_set("dimension 1\n1 " + digits + "25\n");
  ASSERT_EQ(set->size(), 1);
  EXPECT_EQ(dense_row(*set, 0)[0], 25);
  const std::string word(12000, 'w');
  EXPECT_EQ(read_error(word + "\n"), "Unknown parameter: " + word);
}

// An input text and the exact message its reading must end with; shared by the two tables below.
struct error_case {
  std::string text;
  std::string message;
};

TEST(ExampleReader, EveryErrorEndsWithItsMessage) {
  // An attribute error names the field when the dimension is announced or the format is sparse,
  // but not while the dimension is being learnt from the first line. The word ".5" is an unknown
  // parameter because an example cannot begin with a point. An item such as 5:1 raises the
  // dimension to 5, so announcing 3 afterwards is a decrease.
  const std::vector<error_case> cases = {
      {"dimension 3\n1 2 3\n", "Not enough attributes - could not read examples"},
      {"dimension 2\n1\n", "Not enough attributes - could not read examples"},
      {"format yx\ndimension 1\n1\n", "Not enough attributes - could not read examples"},
      {"format xya\n5\n", "Not enough attributes - could not read examples"},
      {"dimension 2\n1 2x 3\n", "Attribute is no number - could not read example: 2x"},
      {"1 2 3x\n", "Attribute is no number - could not read example"},
      {"dimension 1\n1x 2\n", "Class is no number - could not read example"},
      {"format sparse\n1:2 q\n", "Class is no number - could not read example"},
      {"format sparse\n1:2 y:1:2\n", "Class is no number - could not read example"},
      {"format yxa\ndimension 1\n1 2 z\n", "Alpha is no number - could not read example"},
      {"format sparse\na:1e1e\n", "Alpha is no number - could not read example"},
      {"format sparse\n0:1\n", "Index number not positive."},
      {"format sparse\n-2:1\n", "Index number not positive."},
      {"format sparse\n1:1 :5\n", "Index number not positive."},
      {"format sparse\n3:1:2\n", "Attribute is no number - could not read example: 3:1:2"},
      {"format sparse\n3:x\n", "Attribute is no number - could not read example: 3:x"},
      {"format xq\n", "Invalid format for examples"},
      {"format xyx\n", "Invalid format for examples"},
      {"format ya\n", "Invalid format for examples: x must be given"},
      {"format\n", "Invalid format for examples: x must be given"},
      {".5 1 2\n", "Unknown parameter: .5"},
      {"1 2\nsize 4\n", "Unknown parameter: size"},
      {"format sparse\n5:1\ndimension 3\n", "ERROR: Trying to decrease dimension of examples"},
      {"dimension -1\n", "ERROR: Trying to decrease dimension of examples"},
      {"b 1x\n", ""},
      {"dimension abc\n", "Error while reading from stream"},
      {"dimension\n", "Error while reading from stream"},
      {"number 5x\n", "Error while reading from stream"},
      // A character of a number or sparse item as delimiter: the written set
      // would not read back ("-30" split at a '3').
      {"11\n-30\ndelimiter\n\n-3011\n1\n", "Invalid delimiter for examples"},
      {"delimiter '.'\n1.5 2\n", "Invalid delimiter for examples"},
      {"format sparse\ndelimiter :\n", "Invalid delimiter for examples"},
      {"delimiter e\n", "Invalid delimiter for examples"},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.message) << c.text;
}

TEST(ExampleReader, SizesBeyondTheLimitEndWithAClearError) {
  // The limit is 2147483647, the largest 32-bit int. The first values lie just above it;
  // 4294967297 would wrap to 1 if cut to 32 bits, and the longest ones do not fit into 64 bits
  // either.
  const std::vector<error_case> cases = {
      {"dimension 2147483648\n", "Dimension too large - could not read examples"},
      {"dimension 99999999999999999999999\n", "Dimension too large - could not read examples"},
      {"format sparse\n2147483648:1\n", "Index number too large."},
      {"format sparse\n4294967297:1\n", "Index number too large."},
      {"format sparse\n99999999999999999999999:1\n", "Index number too large."},
  };
  for (const auto& c : cases) EXPECT_EQ(read_error(c.text), c.message) << c.text;
  EXPECT_EQ(read_error("dimension 2147483647\n"), "<none>");
}

TEST(ExampleReader, TheLargestIndexIsReadAsAnyOther) {
  example_set set;
  std::istringstream in("format sparse\n1 3:2 2147483647:0.5\n");
  in >> set;
  ASSERT_EQ(set.size(), 1);
  EXPECT_EQ(set.dim(), 2147483647);
  // The items are looked at directly, since a dense row of this dimension would have over two
  // billion entries. The stored index is one below the number in the text, so it still fits an
  // int.
  const svm_example e = set.get_example(0);
  ASSERT_EQ(e.length, 2);
  EXPECT_EQ(e.att[1].index, 2147483646);
  EXPECT_EQ(e.att[1].value, 0.5);
}

TEST(ExampleReader, ErrorsArePassedOnAsGeneralExceptions) {
  example_set set;
  std::istringstream in("format sparse\n0:1\n");
  // Exactly general_exception: not passed on as read_exception.
  EXPECT_THROW_MESSAGE(in >> set, general_exception, "Index number not positive.");
}

// A stream whose device fails after a few characters.
class failing_buffer : public std::streambuf {
 public:
  // The get area points into `text_`, so the string must not change while the buffer is in use. A
  // copy of the object would still point into the string of the original.
  explicit failing_buffer(std::string text) : text_(std::move(text)) {
    setg(text_.data(), text_.data(), text_.data() + text_.size());
  }

 protected:
  // Called once the characters given are used up, so the failure comes in the middle of an
  // example.
  int_type underflow() override { throw std::runtime_error("device lost"); }

 private:
  std::string text_;
};

TEST(ExampleReader, OtherFailuresBecomeAStreamError) {
  failing_buffer buffer("1 2 3\n1 2");
  std::istream in(&buffer);
  example_set set;
  // The device's own exception does not reach the caller; it arrives as `read_exception` with the
  // general message.
  EXPECT_THROW_MESSAGE(in >> set, read_exception, "Error while reading from stream");
}

// An error does not undo what was read: the two complete examples before the unknown word remain,
// so a caller that catches the exception holds a partly filled set.
TEST(ExampleReader, ExamplesBeforeAnErrorStayInTheSet) {
  example_set set;
  std::istringstream in("1 2\n-1 3\nbogus\n");
  EXPECT_THROW(in >> set, general_exception);
  EXPECT_EQ(set.size(), 2);
}

}  // namespace

}  // namespace marlin
