/*
 * Checks how a kernel definition is read from the text behind the word "@kernel". The type word
 * picks the class, the new kernel goes into the container, and then it reads its own parameter
 * lines up to the next "@" or the end of the input. Several tests follow from that order: which
 * kernel is held after a failure, where the stream stands afterwards, and what is printed for
 * lines a kernel does not use. Others cover the container's default kernel and the handing over of
 * ownership.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <typeinfo>

#include "kernel_test_support.h"
#include "kernels/kernel_anova.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_exponential.h"
#include "kernels/kernel_fourier.h"
#include "kernels/kernel_neural.h"
#include "kernels/kernel_polynomial.h"
#include "kernels/kernel_radial.h"
#include "kernels/kernel_user.h"
#include "kernels/kernel_zero.h"
#include "learner/support/expect_throw_message.h"

namespace marlin {

using namespace kernel_testing;

namespace {

TEST(DefinitionReader, EmptyDefinitionsGiveThePlainDotKernel) {
  // The stream stands right after the word "@kernel" in each case.
  const std::vector<std::string> bodies = {"", "@examples\n", "\n", "\n# only a comment\n\n",
                                           "   \n"};
  for (const auto& body : bodies) {
    // Starts at -1, a value that is neither of the two expected results, so the check also shows
    // that reading sets the flag.
    int is_linear = -1;
    auto k = read_kernel(body, &is_linear);
    EXPECT_NE(dynamic_cast<kernel_dot*>(k.get()), nullptr) << "body: '" << body << "'";
    EXPECT_EQ(is_linear, 1) << "body: '" << body << "'";
  }
}

TEST(DefinitionReader, EmptyDefinitionReplacesTheHeldKernelAndLeavesTheAt) {
  std::istringstream in("@examples\n");
  kernel_container container;
  // A kernel is put in beforehand so that the test can tell a replaced kernel from one that was
  // merely kept.
  container.kernel = std::make_unique<kernel_zero>();
  in >> container;
  EXPECT_NE(dynamic_cast<kernel_dot*>(container.kernel.get()), nullptr);
  EXPECT_EQ(in.peek(), '@');
}

// An "@" directly behind the heading word means an empty definition, but here a line feed comes
// first and the next word has to be "type". The word found instead goes to the console, and the
// exception carries the fixed message.
TEST(DefinitionReader, FirstWordMustBeType) {
  struct fixture {
    std::string body;
    std::string console;
  };
  const std::vector<fixture> cases = {
      {"\n@examples\n1 2\n", "read: @examples\n"},
      {"\nradial\n", "read: radial\n"},
      {" kind dot\n", "read: kind\n"},
  };
  for (const auto& c : cases) {
    std::string console;
    EXPECT_EQ(read_failure(c.body, &console), "kernel type has to be defined first") << c.body;
    EXPECT_EQ(console, c.console) << c.body;
  }
}

TEST(DefinitionReader, UnknownTypeWordsAreRejectedWithTheWord) {
  // Type words are compared with their case, so "Dot" and "RADIAL" fail although "dot" and
  // "radial" are known.
  for (const std::string word : {"Dot", "gaussian", "RADIAL"}) {
    EXPECT_EQ(read_failure("\ntype " + word + "\n"), "Unknown kernel type: " + word);
  }
}

TEST(DefinitionReader, TypeWordsSelectTheirClasses) {
  struct fixture {
    std::string body;
    // A reference, because type_info objects cannot be copied; what typeid refers to lasts until
    // the program ends.
    const std::type_info& type;
    int is_linear;
  };
  const std::vector<fixture> cases = {
      {"type dot\n", typeid(kernel_dot), 1},
      {"type lin_dot\n", typeid(kernel_lin_dot), 0},
      {"type polynomial\ndegree 2\n", typeid(kernel_polynomial), 0},
      {"type radial\ngamma 1\n", typeid(kernel_radial), 0},
      {"type neural\n", typeid(kernel_neural), 0},
      {"type anova\ngamma 1\ndegree 2\n", typeid(kernel_anova), 0},
      {"type fourier\nN 2\n", typeid(kernel_fourier), 0},
      {"type reg_fourier\nq 0.3\n", typeid(kernel_reg_fourier), 0},
      {"type exponential\nlambda 0.5\n", typeid(kernel_exponential), 0},
      {"type zero\n", typeid(kernel_zero), 0},
      {"type user\n", typeid(kernel_user), 0},
      {"type user2\n", typeid(kernel_user2), 0},
  };
  for (const auto& c : cases) {
    int is_linear = -1;
    auto k = read_kernel("\n" + c.body, &is_linear);
    // Compares the exact dynamic type. A dynamic_cast would also accept a class derived from the
    // expected one.
    EXPECT_EQ(typeid(*k), c.type) << c.body;
    EXPECT_EQ(is_linear, c.is_linear) << c.body;
  }
}

TEST(DefinitionReader, CommentsAndEmptyLinesBeforeTypeAreSkipped) {
  // The type word and the name behind it are read as words, so line ends and empty lines may stand
  // between them.
  auto k = read_kernel(
      "  # rest of the heading line\n\n# a comment\n\ntype\n\n  polynomial\ndegree 4\n");
  auto* p = dynamic_cast<kernel_polynomial*>(k.get());
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->degree, 4);
}

TEST(DefinitionReader, ReadingStopsAtTheNextSection) {
  std::istringstream in("\ntype radial\ngamma 0.25\n\n@examples\n1 2\n");
  kernel_container container;
  in >> container;
  EXPECT_EQ(in.peek(), '@');
  std::string word;
  in >> word;
  EXPECT_EQ(word, "@examples");
}

TEST(DefinitionReader, FailedInputLeavesTheNewKernelHeld) {
  std::istringstream in("\ntype polynomial\n");
  kernel_container container;
  container.kernel = std::make_unique<kernel_zero>();
  // The polynomial kernel lacks its degree, and this shows only once its parameters have been
  // read. By then it has already replaced the zero kernel.
  EXPECT_THROW(in >> container, read_exception);
  EXPECT_NE(dynamic_cast<kernel_polynomial*>(container.kernel.get()), nullptr);
}

TEST(DefinitionReader, UnknownTypeKeepsThePreviousKernel) {
  std::istringstream in("\ntype nothing\n");
  kernel_container container;
  container.kernel = std::make_unique<kernel_zero>();
  // No kernel is made for an unknown word, so nothing replaces the one held. Compare the test
  // above, where the failure comes after the replacement.
  EXPECT_THROW(in >> container, read_exception);
  EXPECT_NE(dynamic_cast<kernel_zero*>(container.kernel.get()), nullptr);
}

TEST(KernelContainer, GetKernelSuppliesTheDefaultOnceAndTakeKernelHandsItOver) {
  kernel_container container;
  EXPECT_EQ(container.kernel, nullptr);
  EXPECT_EQ(container.is_linear, 0);
  // The first call creates the default dot kernel and sets is_linear from 0 to 1; the second
  // returns the same object. The container remains the owner until take_kernel moves the kernel
  // out and leaves a null pointer.
  kernel* k = container.get_kernel();
  EXPECT_NE(dynamic_cast<kernel_dot*>(k), nullptr);
  EXPECT_EQ(container.is_linear, 1);
  EXPECT_EQ(container.get_kernel(), k);
  const std::unique_ptr<kernel> taken = container.take_kernel();
  EXPECT_EQ(taken.get(), k);
  EXPECT_EQ(container.kernel, nullptr);
  // An empty container hands over a new default kernel.
  kernel_container empty;
  EXPECT_NE(dynamic_cast<kernel_dot*>(empty.take_kernel().get()), nullptr);
  EXPECT_EQ(empty.is_linear, 1);
}

TEST(KernelContainer, WriterShowsTheKernelOrEmptyKernel) {
  kernel_container container;
  std::ostringstream empty;
  empty << container;
  EXPECT_EQ(empty.str(), "Empty kernel\n");
  container.kernel = std::make_unique<kernel_zero>();
  std::ostringstream held;
  held << container;
  EXPECT_EQ(held.str(), "type zero\n");
}

TEST(AbstractKernel, RefusesToReadAndWritesItsName) {
  kernel k;
  std::istringstream in("gamma 1\n");
  // The base class has no parameters to read, so input throws whatever the stream holds.
  EXPECT_THROW_MESSAGE(k.input(in), read_exception, "ERROR: Attempt to read in abstract kernel.");
  EXPECT_EQ(written(k), "Abstract kernel\n");
}

TEST(ParameterLines, DotWarnsForEveryParameterLineAndStaysPlain) {
  std::string console;
  std::istringstream in("\ntype dot\na 2\n# comment\n\n  b 3\n@examples\n");
  kernel_container container;
  {
    console_capture capture;
    in >> container;
    console = capture.text();
  }
  const std::string warning = "WARNING: Parameters for dot kernel are ignored.\n";
  // Two warnings for the two parameter lines, "a 2" and the indented "b 3". The comment and the
  // empty line cause none.
  EXPECT_EQ(console, warning + warning);
  EXPECT_EQ(in.peek(), '@');
  EXPECT_EQ(container.is_linear, 1);
}

TEST(ParameterLines, ZeroSkipsEveryLineSilently) {
  std::string console;
  // Even a line of plain words is passed over without a message, unlike the dot kernel, which
  // warns for each.
  std::istringstream in("\ntype zero\ngamma 2\nwhatever words\n\n@kernel\n");
  kernel_container container;
  {
    console_capture capture;
    in >> container;
    console = capture.text();
  }
  EXPECT_EQ(console, "");
  EXPECT_EQ(in.peek(), '@');
}

TEST(ParameterLines, UnknownKeywordIsReportedAndReadingGoesOn) {
  std::string console;
  std::unique_ptr<kernel> k;
  {
    console_capture capture;
    // The rest of the unknown line, "2 3", has to be dropped with its keyword; otherwise the
    // numbers would be taken for keywords themselves.
    k = read_kernel("\ntype polynomial\nsigma 2 3\ndegree 5 # five\n");
    console = capture.text();
  }
  EXPECT_EQ(console, "Ignoring unknown parameter: sigma\n");
  EXPECT_EQ(dynamic_cast<kernel_polynomial&>(*k).degree, 5);
}

TEST(ParameterLines, TrailingTextAfterValuesIsIgnoredAndLastValueWins) {
  // After a value the remainder of its line is discarded, and a later line for the same parameter
  // overwrites the earlier one, so a goes from 2 to 3.
  auto k = read_kernel("\ntype lin_dot\na 2 # doubled\nb 1 and more words\na 3\n");
  auto& l = dynamic_cast<kernel_lin_dot&>(*k);
  EXPECT_EQ(l.a, 3.0);
  EXPECT_EQ(l.b, 1.0);
}

TEST(ParameterLines, WhiteSpaceRuleOfUserKernels) {
  // user kernels take blanks as empty lines; the others read the next
  // word, which may stand on a later line.
  auto u = read_kernel("\ntype user\n  \t param_i_2 7\n \r\n\f param_f_5 0.5\r\n");
  auto& user = dynamic_cast<kernel_user&>(*u);
  // Parameter names count from 1 and the arrays from 0: param_i_2 is stored at index 1 and
  // param_f_5 at index 4.
  EXPECT_EQ(user.param_i[1], 7);
  EXPECT_EQ(user.param_f[4], 0.5);
  auto p = read_kernel("\ntype polynomial\n   \n  degree\n 2\n");
  EXPECT_EQ(dynamic_cast<kernel_polynomial&>(*p).degree, 2);
}

TEST(ParameterLines, BlankLineBeforeTheNextSectionKeepsTheHeading) {
  std::istringstream in("\ntype radial\ngamma 2\n   \n@examples\n");
  kernel_container container;
  std::string console;
  {
    console_capture capture;
    in >> container;
    console = capture.text();
  }
  // The blanks before the heading must neither be reported as an unknown parameter nor cause the
  // "@" to be consumed.
  EXPECT_EQ(console, "");
  EXPECT_EQ(in.peek(), '@');
}

TEST(ParameterLines, ValueThatIsNoNumberEndsReading) {
  struct fixture {
    std::string body;
    std::string message;
  };
  const std::vector<fixture> cases = {
      {"type polynomial\ndegree three\n", "ERROR: Value of parameter 'degree' is not a number."},
      {"type polynomial\ndegree 99999999999\n",
       "ERROR: Value of parameter 'degree' is not a number."},
      {"type radial\ngamma\n", "ERROR: Value of parameter 'gamma' is not a number."},
      {"type lin_dot\nb x\n", "ERROR: Value of parameter 'b' is not a number."},
      {"type user2\nparam_f 3 y\n", "ERROR: Value of parameter 'param_f' is not a number."},
      {"type user\nparam_i_1 ?\n", "ERROR: Value of parameter 'param_i_1' is not a number."},
  };
  // A number too large for the int parameter fails like a word does, as with the degree
  // 99999999999. The gamma without a value fails because the input ends before any number.
  for (const auto& c : cases) EXPECT_EQ(read_failure("\n" + c.body), c.message) << c.body;
}

TEST(ParameterLines, LastLineWithoutLineEndIsRead) {
  // The input ends right behind the digits, so the end of the stream has to count as the end of
  // the line and must not discard the value.
  auto k = read_kernel("\ntype radial\ngamma 0.5");
  EXPECT_EQ(dynamic_cast<kernel_radial&>(*k).gamma, 0.5);
}

}  // namespace

namespace {

TEST(ParameterLines, IndentedCommentIsNoKeyword) {
  std::string console;
  std::unique_ptr<kernel> k;
  {
    console_capture capture;
    k = read_kernel("\ntype polynomial\n   # indented comment\ndegree 2\n");
    console = capture.text();
  }
  // Taken as a keyword, the "#" would be reported as an unknown parameter, so the empty console is
  // what shows that the line was skipped as a comment.
  EXPECT_EQ(console, "");
  EXPECT_EQ(dynamic_cast<kernel_polynomial&>(*k).degree, 2);
}

}  // namespace

}  // namespace marlin
