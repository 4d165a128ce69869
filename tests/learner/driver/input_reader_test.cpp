// The input reader: sections into one input state, in the order and with
// the defaults every run relies on.

#include "driver/input_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "common/exceptions.h"
#include "driver/input_state.h"
#include "driver/parameter_reader.h"
#include "examples/example_set.h"
#include "kernels/kernel.h"
#include "learner/support/console_capture.h"
#include "learner/support/expect_throw_message.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

// Wraps the text in a fresh stream, so several calls on the same state act like several inputs
// read one after another. The name comes back as the filename of the example sets read from that
// text.
void read_text(const std::string& text, const std::string& name, input_state& state) {
  std::istringstream in(text);
  read_input(in, name, state);
}

// Uses the output operator of the format, so a test can compare a short letter string such as "yx"
// instead of the separate position fields.
std::string format_text(const example_format& f) {
  std::ostringstream out;
  out << f;
  return out.str();
}

// The first set of the first input becomes the training set; its second set, of one example,
// already goes to the test sets. Later sets are put in front of the earlier ones, hence third (4),
// second (3), first (1).
TEST(ReadInput, FirstSetTrainsAndTestSetsRunNewestFirst) {
  input_state state;
  console_capture console;
  read_text("@examples\n1 1 2\n-1 3 4\n@examples\n1 5 6\n", "first", state);
  read_text("@examples\n1 7 8\n1 9 9\n-1 1 1\n", "second", state);
  read_text("@examples\n-1 2 2\n1 3 3\n-1 4 4\n1 5 5\n", "third", state);
  ASSERT_NE(state.training_set, nullptr);
  EXPECT_EQ(state.training_set->size(), 2);
  EXPECT_EQ(state.training_set->get_filename(), "first");
  ASSERT_EQ(state.test_sets.size(), 3u);
  // The sizes differ from row to row, so a wrong order shows in the size as well as in the name.
  const std::vector<std::pair<int, std::string>> expected = {
      {4, "third"}, {3, "second"}, {1, "first"}};
  for (std::size_t k = 0; k < expected.size(); ++k) {
    EXPECT_EQ(state.test_sets[k]->size(), expected[k].first) << k;
    EXPECT_EQ(state.test_sets[k]->get_filename(), expected[k].second) << k;
  }
  // Sets that follow an @examples line are read without a summary line, unlike the headless body
  // in the next test.
  EXPECT_EQ(console.text(), "");
}

// With no format given, the first number of a line is the target. "1 0.5 0 2" therefore leaves
// three attributes, which gives the dimension 3.
TEST(ReadInput, HeadlessBodyPrintsItsSummaryLine) {
  input_state state;
  console_capture console;
  read_text("1 0.5 0 2\n-1 1 1 1\n", "train", state);
  EXPECT_EQ(console.text(), "   read 2 examples, format yx, dimension = 3.\n");
  ASSERT_NE(state.training_set, nullptr);
  EXPECT_EQ(state.training_set->get_filename(), "train");
}

// Two things must not start a section here: the @parameters inside the comment and the unknown
// @comment. The lines after them are then read as target and one attribute, so the dimension is 1.
TEST(ReadInput, UnknownAtWordIsSkippedAndWhatFollowsIsAHeadlessBody) {
  input_state state;
  console_capture console;
  read_text("# a comment @parameters\n@comment\n1 2\n-1 3\n", "in", state);
  EXPECT_EQ(console.text(), "   read 2 examples, format yx, dimension = 1.\n");
  EXPECT_EQ(state.parameters, nullptr);
  ASSERT_NE(state.training_set, nullptr);
  EXPECT_EQ(state.training_set->size(), 2);
}

// The set before the parameters keeps the default yx, the one after them uses xy. The line "2 1"
// is thus x = 2 and y = 1.
TEST(ReadInput, ParametersGiveTheirFormatOnlyToLaterSets) {
  input_state state;
  console_capture console;
  read_text("@examples\n1 2\n-1 3\n@parameters\nformat xy\n@examples\n2 1\n3 -1\n", "in", state);
  ASSERT_NE(state.training_set, nullptr);
  ASSERT_EQ(state.test_sets.size(), 1u);
  EXPECT_EQ(format_text(state.training_set->get_format()), "yx");
  EXPECT_EQ(format_text(state.test_sets[0]->get_format()), "xy");
  // Under yx the targets would be 2 and 3, so these values prove that the format steered the
  // parsing and was not merely stored with the set.
  EXPECT_EQ(state.test_sets[0]->get_y(0), 1.0);
  EXPECT_EQ(state.test_sets[0]->get_y(1), -1.0);
}

// An empty second text means that the first one already holds the repetition.
struct repeat_case {
  const char* first;
  const char* second;
  const char* message;
};

// What has been defined is remembered in the state, not per stream, so a repetition is found
// within one text and across two. An empty @kernel section counts as a definition too.
TEST(ReadInput, RepeatedSectionsAreRejectedAlsoAcrossInputs) {
  const std::vector<repeat_case> cases = {
      {"@parameters\nC 1\n@parameters\n", "", "*** ERROR: Parameters multiply defined\n"},
      {"@parameters\nC 1\n", "@parameters\nC 2\n", "*** ERROR: Parameters multiply defined\n"},
      {"@kernel\ntype dot\n@kernel\n", "", "*** ERROR: Kernel multiply defined\n"},
      {"@kernel\n", "\n@kernel\ntype radial\ngamma 1\n", "*** ERROR: Kernel multiply defined\n"},
  };
  for (const repeat_case& c : cases) {
    SCOPED_TRACE(std::string(c.first) + "|" + c.second);
    input_state state;
    console_capture console;
    // Both reads form one statement argument, and either may throw. The exception carries an empty
    // message because the error text goes to the console, where the next check looks for it.
    EXPECT_THROW_MESSAGE(read_text(c.first, "a", state);
                         read_text(c.second, "b", state), input_exception, "");
    EXPECT_EQ(console.text(), c.message);
  }
}

// A null definition means that only the existence of the kernel and its linearity are checked.
struct kernel_case {
  const char* text;
  int is_linear;
  const char* definition;
};

// An empty section gives the dot kernel, and a key and its value may stand on different lines. Of
// the kernels tried here only the plain dot kernel sets is_linear; lin_dot leaves it 0.
TEST(ReadInput, KernelSectionSetsKernelAndLinearity) {
  const std::vector<kernel_case> cases = {
      {"@kernel\ntype dot\n", 1, "type dot\n"},
      {"@kernel", 1, "type dot\n"},
      {"@kernel\n# comment\n\ntype\nradial\ngamma 0.5\n", 0, nullptr},
      {"@kernel\ntype lin_dot\n", 0, nullptr},
  };
  for (const kernel_case& c : cases) {
    SCOPED_TRACE(c.text);
    input_state state;
    console_capture console;
    read_text(c.text, "k", state);
    ASSERT_NE(state.the_kernel, nullptr);
    EXPECT_EQ(state.is_linear, c.is_linear);
    if (c.definition != nullptr) {
      std::ostringstream out;
      out << *state.the_kernel;
      EXPECT_EQ(out.str(), c.definition);
    }
  }
}

// Kernel names are case-sensitive, so "Dot" fails. The second read on the same state must fail in
// its own definition with read_exception, not with the input_exception of a repeated kernel, which
// shows that the first failure left nothing registered.
TEST(ReadInput, FailedKernelDefinitionLeavesNoKernelBehind) {
  input_state state;
  console_capture console;
  EXPECT_THROW(read_text("@kernel\ntype Dot\n", "k", state), read_exception);
  EXPECT_EQ(state.the_kernel, nullptr);
  EXPECT_THROW(read_text("@kernel\ntype polynomial\n", "k", state), read_exception);
  EXPECT_EQ(state.the_kernel, nullptr);
}

// The three flags are compared only when the status is 0; in the other rows they are mere fillers.
struct completion_case {
  const char* text;
  int status;
  int is_pattern;
  int scale_y;
  int is_linear;
};

// Status 1 is returned without a training set and also for a set of just one example. A target of
// 0 is enough to make the default a regression with scaled targets, since only +1 and -1 count as
// classes.
TEST(CompleteInput, DefaultsFollowTheTrainingSet) {
  const std::vector<completion_case> cases = {
      {"", 1, 0, 0, 0},
      {"@parameters\nC 1\n", 1, 0, 0, 0},
      {"@examples\n1 2\n", 1, 0, 0, 0},
      // Default parameters: targets all +1/-1 make a classification.
      {"@examples\n1 2\n-1 3\n", 0, 1, 0, 1},
      {"@examples\n1 2\n2 3\n", 0, 0, 1, 1},
      {"@examples\n1 2\n0 3\n", 0, 0, 1, 1},
      // Given parameters decide for themselves.
      {"@parameters\nC 1\n@examples\n1 2\n-1 3\n", 0, 0, 1, 1},
      {"@parameters\npattern\n@examples\n1 2\n-1 3\n", 0, 1, 0, 1},
      {"@kernel\ntype radial\ngamma 1\n@examples\n1 2\n-1 3\n", 0, 1, 0, 0},
      {"@kernel\ntype dot\n@parameters\nregression\n@examples\n1 2\n-1 3\n", 0, 0, 1, 1},
  };
  for (const completion_case& c : cases) {
    SCOPED_TRACE(c.text);
    input_state state;
    console_capture console;
    read_text(c.text, "t", state);
    // Noted before the call, because a failed completion must neither create parameters nor drop
    // those that were read.
    const bool had_parameters = state.parameters != nullptr;
    ASSERT_EQ(complete_input(state), c.status);
    if (c.status != 0) {
      EXPECT_EQ(state.parameters != nullptr, had_parameters) << "nothing is defaulted";
      continue;
    }
    ASSERT_NE(state.parameters, nullptr);
    ASSERT_NE(state.the_kernel, nullptr);
    EXPECT_EQ(state.parameters->is_pattern, c.is_pattern);
    EXPECT_EQ(state.parameters->scale_y, c.scale_y);
    EXPECT_EQ(state.parameters->is_linear, c.is_linear);
  }
}

TEST(CompleteInput, MissingKernelBecomesThePlainDotKernel) {
  input_state state;
  console_capture console;
  read_text("@examples\n1 2\n-1 3\n", "t", state);
  ASSERT_EQ(complete_input(state), 0);
  ASSERT_NE(state.the_kernel, nullptr);
  std::ostringstream out;
  out << *state.the_kernel;
  EXPECT_EQ(out.str(), "type dot\n");
}

// A stream buffer whose reading fails with an exception that is no reading
// error of the learner, as exhausted memory would.
class failing_buffer : public std::streambuf {
 protected:
  // The standard extraction functions catch an exception from the buffer and set badbit. To a
  // reader built on them the failure can look much like an end of input unless it checks for it.
  int_type underflow() override { throw std::runtime_error("device gone"); }
};

TEST(ReadInput, BrokenStreamIsAnErrorNotAnEndOfInput) {
  failing_buffer failing;
  std::istream in(&failing);
  input_state state;
  EXPECT_THROW_MESSAGE(read_input(in, "broken", state), read_exception,
                       "Error while reading from stream");
}

}  // namespace

}  // namespace marlin
