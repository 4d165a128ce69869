// Input handling of marlin as a whole program: the input names, the
// section loop and the guard, and every reader's error messages as they
// reach the console. Reading errors end the run before any experiment, so
// these outputs are exact.

#include <string>
#include <vector>

#include "marlin_run.h"

namespace {

// Opening words of the line marlin prints when a reader rejects its input; the reader's message
// follows the space after the colon. A rejection without a message leaves the bare prefix, so the
// tables spell that line as guard + "\n" or, with the same result, reading_error(""). This string
// and two_examples must stay above the tables: namespace-scope objects with dynamic initialisation
// are built in the order of their definitions, and the tables copy from both while they are being
// built.
const std::string guard = "*** Error while reading input: ";
// Smallest set used here that is large enough to train: one example of each class, label first,
// with a single attribute. It brings its own "@examples" heading, so it can be appended to an open
// "@parameters" or "@kernel" section and ends it. The heading also keeps the "read 2 examples"
// summary from being printed, so a case that adds this set expects no extra line for it.
const std::string two_examples = "@examples\n1 1\n-1 2\n";

// One input file "in" read as the only argument.
marlin_case from_file(std::string name, std::string text, std::string output, int status = 1) {
  // The text becomes a file called "in", which is also the only argument. The status defaults to
  // 1, and every call in the tables below keeps it, because a set too small to train ends with 1
  // just as a reading error does. The expected output is therefore what tells a rejected input
  // from an accepted one. Cases that need several files, standard input or a successful run are
  // written out in full instead. Designators have to follow the order of the members in
  // marlin_case, as C++20 demands.
  return {.name = std::move(name),
          .args = {"in"},
          .files = {{"in", std::move(text)}},
          .expected_output = std::move(output),
          .expected_status = status};
}

// The guard's line for a reading error with `message`.
std::string reading_error(const std::string& message) { return guard + message + "\n"; }

// Arguments are read from left to right, and the first failure ends the run. In
// missing_file_ends_at_once the second file holds an unknown parameter, so a reader that carried
// on would show a second error. A name that cannot be read gives its own ERROR line without the
// guard's prefix, while bad content goes through the guard. A second "-" prints its heading again
// but finds the stream used up, hence one summary and two headings. The file "sub/x" is there only
// to make "sub" a directory.
const std::vector<marlin_case> input_name_cases = {
    {.name = "no_argument_and_empty_input",
     .expected_output = "Reading from STDIN\n",
     .expected_status = 1},
    {.name = "dash_reads_standard_input",
     .args = {"-"},
     .standard_input = "1 2\n",
     .expected_output = "Reading from STDIN\n   read 1 examples, format yx, dimension = 1.\n",
     .expected_status = 1},
    {.name = "dash_twice_reads_the_finished_input_again",
     .args = {"-", "-"},
     .standard_input = "1 2\n",
     .expected_output =
         "Reading from STDIN\n   read 1 examples, format yx, dimension = 1.\nReading from STDIN\n",
     .expected_status = 1},
    {.name = "missing_file",
     .args = {"no such file.txt"},
     .expected_output = "ERROR: Could not read file \"no such file.txt\", exiting.\n",
     .expected_status = 1},
    {.name = "missing_file_ends_at_once",
     .args = {"missing", "bad"},
     .files = {{"bad", "@parameters\nfoo\n"}},
     .expected_output = "ERROR: Could not read file \"missing\", exiting.\n",
     .expected_status = 1},
    {.name = "earlier_files_are_read_before_a_missing_one",
     .args = {"first", "missing"},
     .files = {{"first", "1 1\n-1 2\n"}},
     .expected_output = "   read 2 examples, format yx, dimension = 1.\n"
                        "ERROR: Could not read file \"missing\", exiting.\n",
     .expected_status = 1},
    // A directory opens on this system but has nothing to read.
    {.name = "directory_is_no_readable_file",
     .args = {"sub"},
     .files = {{"sub/x", ""}},
     .expected_output = "ERROR: Could not read file \"sub\", exiting.\n",
     .expected_status = 1},
    {.name = "later_file_that_fails_stops_reading",
     .args = {"a", "b"},
     .files = {{"a", two_examples}, {"b", "@parameters\nL 0\n"}},
     .expected_output = reading_error("Invalid value for parameter 'L'"),
     .expected_status = 1},
};

// A section defined twice prints its own ERROR line and then the guard's prefix with no message.
// The count runs across files and standard input, and an empty "@kernel" at the end of a file
// already counts as the definition. Fewer than two training examples end the run silently with
// status 1. A summary appears only for a body without the "@examples" heading, and its dimension
// counts attributes alone: "1 0.5 0 2" as yx is a label and three values, whereas "5 6 0.5" as xa
// is two values and an alpha.
const std::vector<marlin_case> section_cases = {
    from_file("parameters_twice_in_one_file", "@parameters\nC 1\n@parameters\nC 2\n",
              "*** ERROR: Parameters multiply defined\n" + guard + "\n"),
    {.name = "parameters_twice_across_files",
     .args = {"a", "b"},
     .files = {{"a", "@parameters\nC 1\n" + two_examples}, {"b", "@parameters\npattern\n"}},
     .expected_output = "*** ERROR: Parameters multiply defined\n" + guard + "\n",
     .expected_status = 1},
    from_file("kernel_twice", "@kernel\ntype dot\n@kernel\ntype dot\n",
              "*** ERROR: Kernel multiply defined\n" + guard + "\n"),
    {.name = "kernel_twice_across_file_and_standard_input",
     .args = {"a", "-"},
     .files = {{"a", "@kernel\n"}},
     .standard_input = "@kernel\ntype dot\n",
     .expected_output = "Reading from STDIN\n*** ERROR: Kernel multiply defined\n" + guard + "\n",
     .expected_status = 1},
    from_file("no_example_set", "@parameters\nC 1\n@kernel\ntype dot\n", ""),
    from_file("training_set_of_one_example", "@parameters\nC 1\n@examples\n1 2 3\n", ""),
    from_file("empty_training_set", "@examples\n@examples\n1 2\n-1 3\n", ""),
    from_file("headless_body_prints_summary", "# comment line\n\n1 0.5 0 2\n",
              "   read 1 examples, format yx, dimension = 3.\n"),
    from_file("headless_summary_shows_the_given_format",
              "@parameters\nformat xa\n@nothing\n5 6 0.5\n",
              "   read 1 examples, format xa, dimension = 2.\n"),
    from_file("unknown_at_word_is_skipped", "@comment\n1 2\n",
              "   read 1 examples, format yx, dimension = 1.\n"),
    // Only the "@" word itself is skipped: the rest of its line is a body.
    from_file("words_after_an_unknown_at_word_are_read_as_examples", "@comment here\n1 2\n",
              reading_error("Unknown parameter: here")),
    from_file("examples_heading_prints_no_summary", "@examples\n1 2\n", ""),
    from_file("long_comment_and_word_are_read_whole",
              "#" + std::string(30000, '-') + " @kernel\n@parameters\n" + std::string(12000, 'w'),
              reading_error("Unknown parameter: " + std::string(12000, 'w'))),
    from_file("comment_hides_a_section_word", "# @parameters\n@parameters\n# @kernel\nC x\n",
              reading_error("Could not read a value for parameter 'C'")),
};

// None of these inputs has an example set, so a value accepted by mistake would still end with
// status 1, only without the message. Range errors name the key in its main spelling, whatever
// alias was typed: "cmin" is reported as 'Cmin', "Lneg" as 'L-' and "cv -3" as 'cross_validation'.
// A value that cannot be read is reported under the key as typed, as in the last case. In
// parameter_L_zero the "L+ 0" line passes and "L 0" fails, so zero is allowed for the one and not
// for the other. 4294967296 is 2^32 and fails as unreadable, not as out of range.
const std::vector<marlin_case> parameter_cases = {
    from_file("parameter_unknown", "@parameters\nC 1\nsvm_type 3\n",
              reading_error("Unknown parameter: svm_type")),
    from_file("parameter_keys_have_case", "@parameters\nPattern\n",
              reading_error("Unknown parameter: Pattern")),
    from_file("parameter_L_zero", "@parameters\nL+ 0\nL 0\n",
              reading_error("Invalid value for parameter 'L'")),
    from_file("parameter_L_plus", "@parameters\nL+ -1\n",
              reading_error("Invalid value for parameter 'L+'")),
    from_file("parameter_L_minus", "@parameters\nLneg -1\n",
              reading_error("Invalid value for parameter 'L-'")),
    from_file("parameter_epsilon", "@parameters\nepsilon -1\n",
              reading_error("Invalid value for parameter 'epsilon'")),
    from_file("parameter_epsilon_plus", "@parameters\nepsilon+ -1\n",
              reading_error("Invalid value for parameter 'epsilon+'")),
    from_file("parameter_epsilon_minus", "@parameters\nepsilon- -1\n",
              reading_error("Invalid value for parameter 'epsilon-'")),
    from_file("parameter_nu", "@parameters\nnu -1\n",
              reading_error("Invalid value for parameter 'nu'")),
    from_file("parameter_search_C", "@parameters\nsearch_C binary\n",
              reading_error("Invalid value for parameter 'search_C'")),
    from_file("parameter_search_stop", "@parameters\nsearch_stop -1\n",
              reading_error("Invalid value for parameter 'search_stop'")),
    from_file("parameter_Cmin", "@parameters\ncmin -1\n",
              reading_error("Invalid value for parameter 'Cmin'")),
    from_file("parameter_Cmax", "@parameters\nCmax 0\n",
              reading_error("Invalid value for parameter 'Cmax'")),
    from_file("parameter_Cdelta", "@parameters\nCdelta 0\n",
              reading_error("Invalid value for parameter 'Cdelta'")),
    from_file("parameter_cross_validation", "@parameters\ncv -3\n",
              reading_error("Invalid value for parameter 'cross_validation'")),
    from_file("parameter_cv_window", "@parameters\ncv_window -1\n",
              reading_error("Invalid value for parameter 'cv_window'")),
    from_file("parameter_working_set_size", "@parameters\nworking_set_size 1\n",
              reading_error("Invalid value for parameter 'working_set_size'")),
    from_file("parameter_max_iterations", "@parameters\nmax_iterations -1\n",
              reading_error("Invalid value for parameter 'max_iterations'")),
    from_file("parameter_shrink_const", "@parameters\nshrink_const 0\n",
              reading_error("Invalid value for parameter 'shrink_const'")),
    from_file("parameter_descend", "@parameters\ndescend -1\n",
              reading_error("Invalid value for parameter 'descend'")),
    from_file("parameter_is_zero", "@parameters\nis_zero 0,0\n",
              reading_error("Invalid value for parameter 'is_zero'")),
    from_file("parameter_kernel_cache", "@parameters\nkernel_cache -1\n",
              reading_error("Invalid value for parameter 'kernel_cache'")),
    from_file("parameter_convergence_epsilon", "@parameters\nconvergence_epsilon -1\n",
              reading_error("Invalid value for parameter 'convergence_epsilon'")),
    from_file("parameter_is_zero_no_number", "@parameters\nis_zero small\n", reading_error("")),
    from_file("parameter_convergence_epsilon_no_number", "@parameters\nconvergence_epsilon 1e-3e\n",
              reading_error("")),
    from_file("parameter_format_letter", "@parameters\nformat xyb\n",
              reading_error("Invalid default format for examples")),
    from_file("parameter_format_without_x", "@parameters\nformat y\n",
              reading_error("Invalid default format for examples: x must be given")),
    from_file("parameter_word_for_a_number", "@parameters\nC one\n",
              reading_error("Could not read a value for parameter 'C'")),
    from_file("parameter_integer_beyond_32_bits", "@parameters\nmax_iterations 4294967296\n",
              reading_error("Could not read a value for parameter 'max_iterations'")),
    from_file("parameter_value_missing_at_end", "@parameters\nverbosity",
              reading_error("Could not read a value for parameter 'verbosity'")),
    // "cv" at its line end takes no value, so the next line is a key again.
    from_file("parameter_cv_at_line_end", "@parameters\ncv\nL 0\n",
              reading_error("Invalid value for parameter 'L'")),
    from_file("parameter_cv_then_space_reads_next_line", "@parameters\ncv \nL 0\n",
              reading_error("Could not read a value for parameter 'cv'")),
};

// The first word of a kernel section must be "type"; any other word is echoed after "read: "
// before the guard's line. Whether the needed parameters were all given is checked only once the
// section ends, at the next "@" word or the end of input, while a bad value such as gamma 0 fails
// on its own line with its own message. An unknown parameter is merely reported and skipped, so
// the misspelt "exponent" leads on to the missing degree. The dot kernel warns once for each
// parameter line: "gamma 1" and "b 2" make two warnings, comments and blank lines none.
const std::vector<marlin_case> kernel_cases = {
    from_file("kernel_without_type", "@kernel\n@examples\n1 2\n-1 3\n",
              "read: @examples\n" + reading_error("kernel type has to be defined first")),
    from_file("kernel_other_first_word", "@kernel\n# comment\n\ndegree 3\n",
              "read: degree\n" + reading_error("kernel type has to be defined first")),
    from_file("kernel_type_word_has_case", "@kernel\ntype Dot\n",
              reading_error("Unknown kernel type: Dot")),
    from_file("kernel_polynomial_needs_degree", "@kernel\ntype polynomial\n",
              reading_error(
                  "The parameters did not contain a valid description of a polynomial kernel.")),
    from_file(
        "kernel_radial_needs_gamma", "@kernel\ntype radial\n" + two_examples,
        reading_error("The parameters did not contain a valid description of a radial kernel.")),
    from_file("kernel_radial_gamma_zero", "@kernel\ntype radial\ngamma 0\n",
              reading_error("ERROR: Gamma must be > 0.")),
    from_file(
        "kernel_anova_needs_degree", "@kernel\ntype anova\ngamma 1\n",
        reading_error("The parameters did not contain a valid description of an anova kernel.")),
    from_file(
        "kernel_anova_needs_gamma", "@kernel\ntype anova\ndegree 2\n",
        reading_error("The parameters did not contain a valid description of an anova kernel.")),
    from_file("kernel_exponential_needs_lambda", "@kernel\ntype exponential\n",
              reading_error(
                  "The parameters did not contain a valid description of an exponential kernel.")),
    from_file(
        "kernel_fourier_needs_N", "@kernel\ntype fourier\n",
        reading_error("The parameters did not contain a valid description of a fourier kernel.")),
    from_file("kernel_reg_fourier_needs_q_inside_0_1", "@kernel\ntype reg_fourier\nq 1\n",
              reading_error("The parameters did not contain a valid description of a "
                            "regularized fourier kernel.")),
    from_file("kernel_user2_integer_index", "@kernel\ntype user2\nparam_i 100 1\n",
              reading_error("Illegal parameter index for param_i.")),
    from_file("kernel_user2_double_index", "@kernel\ntype user2\nparam_f -1 1.5\n",
              reading_error("Illegal parameter index for param_f.")),
    from_file("kernel_unknown_parameter_is_printed",
              "@kernel\ntype polynomial\nexponent 2 # typo\n",
              "Ignoring unknown parameter: exponent\n" +
                  reading_error("The parameters did not contain a valid description of a "
                                "polynomial kernel.")),
    from_file("kernel_value_no_number", "@kernel\ntype polynomial\ndegree x\n",
              reading_error("ERROR: Value of parameter 'degree' is not a number.")),
    from_file("kernel_dot_warns_per_line", "@kernel\ntype dot\ngamma 1\n# fine\n\nb 2\n@foo\n1 2\n",
              "WARNING: Parameters for dot kernel are ignored.\n"
              "WARNING: Parameters for dot kernel are ignored.\n"
              "   read 1 examples, format yx, dimension = 1.\n"),
};

// A bad attribute is quoted in the message when the dimension was announced or the format is
// sparse, but not while the first example is still fixing the dimension. With "dimension 3" the
// line "1 2 3" falls short, because its first number is the label. Sparse indices start at 1 and
// end at 2147483647; 2147483648, which is 2^31, is refused. A wrong "number" only warns, and the
// run then ends because one example is too few. The cases that train list their lines in order,
// since such a run prints more than the lines named here.
const std::vector<marlin_case> example_cases = {
    from_file("example_attribute_field_no_number", "@examples\ndimension 2\n1 0.5 x5\n",
              reading_error("Attribute is no number - could not read example: x5")),
    from_file("example_attribute_no_number_before_dimension", "@examples\n1 0.5 x5\n",
              reading_error("Attribute is no number - could not read example")),
    from_file("example_class_no_number", "@examples\n1 2\n1x 2\n",
              reading_error("Class is no number - could not read example")),
    from_file("example_alpha_no_number", "@examples\nformat yxa\ndimension 1\n1 2 z\n",
              reading_error("Alpha is no number - could not read example")),
    from_file("example_not_enough_attributes", "@examples\ndimension 3\n1 2 3",
              reading_error("Not enough attributes - could not read examples")),
    from_file("example_sparse_index_zero", "@examples\nformat sparse\n1:2 0:1 y:1\n",
              reading_error("Index number not positive.")),
    from_file("example_sparse_two_colons", "@examples\nformat sparse\n1:2:3\n",
              reading_error("Attribute is no number - could not read example: 1:2:3")),
    from_file("example_format_letter", "@examples\nformat xz\n",
              reading_error("Invalid format for examples")),
    from_file("example_format_without_x", "@examples\nformat ya\n",
              reading_error("Invalid format for examples: x must be given")),
    from_file("example_unknown_keyword", "@examples\n1 2\n.5 1\n",
              reading_error("Unknown parameter: .5")),
    from_file("example_dimension_decrease", "@examples\n1 2 3 4\ndimension 2\n",
              reading_error("ERROR: Trying to decrease dimension of examples")),
    // Announced sizes are limits, never allocations taken on trust.
    from_file("example_dimension_beyond_memory", "@examples\ndimension 2000000000\n1 2\n",
              reading_error("Not enough attributes - could not read examples")),
    from_file("example_dimension_beyond_31_bits", "@examples\ndimension 2147483648\n1 2\n",
              reading_error("Dimension too large - could not read examples")),
    // Read, then too small to train: the run ends without a word.
    from_file("example_sparse_index_beyond_memory",
              "@examples\nformat sparse\n2147483647:1 y:1\n", ""),
    from_file("example_sparse_index_beyond_31_bits", "@examples\nformat sparse\n2147483648:1\n",
              reading_error("Index number too large.")),
    from_file("example_sparse_index_beyond_32_bits", "@examples\nformat sparse\n99999999999:1\n",
              reading_error("Index number too large.")),
    from_file("example_number_is_only_a_hint", "@examples\nnumber 2000000000\n1 2\n",
              "WARNING: Wrong number of examples read (1 read instead of 2000000000).\n"),
    from_file("example_b_no_number", "@examples\nb one\n", reading_error("")),
    from_file("example_announced_number_differs", "@examples\nnumber 5\n1 2\n",
              "WARNING: Wrong number of examples read (1 read instead of 5).\n"),
    // A dimension of millions costs only the values given: the sets are
    // read, trained and tested.
    {.name = "example_sparse_dimension_beyond_its_values",
     .args = {"in"},
     .files = {{"in", "@parameters\npattern\nno_scale\n@kernel\ntype radial\ngamma 1\n"
                      "@examples\nformat sparse\n1 1:1 16777216:1\n-1 2:1\n"}},
     .expected_output = "Saving trained SVM to in.svm\nmarlin ended successfully.\n",
     .match = output_match::lines_in_order,
     .created_files = {"in.svm", "wtest.dat"}},
    {.name = "example_test_set_dimension_beyond_its_values",
     .args = {"train", "test"},
     .files = {{"train", two_examples}, {"test", "@examples\nformat sparse\n1 1:1 4000000:1\n"}},
     .expected_output = "Testing examples from file test\nmarlin ended successfully.\n",
     .match = output_match::lines_in_order,
     .created_files = {"accuracy.dat"}},
    // Up to 2^20 positions are allowed whatever the data (here the set is
    // then too small to train, which ends the run without a word).
    from_file("example_sparse_dimension_within_the_free_bound",
              "@examples\nformat sparse\n1 1048576:1\n", ""),
};

// The prefix and the case name both become part of the full test name, so a case name has to be
// unique within its table and may hold only letters, digits and underscores, as googletest
// requires of parameter names.
INSTANTIATE_TEST_SUITE_P(InputNames, marlin_run, ::testing::ValuesIn(input_name_cases),
                         case_name);
// The same case name may appear in two tables, because the prefix keeps the full names apart; two
// instantiations of marlin_run sharing one prefix would clash.
INSTANTIATE_TEST_SUITE_P(Sections, marlin_run, ::testing::ValuesIn(section_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Parameters, marlin_run, ::testing::ValuesIn(parameter_cases), case_name);
INSTANTIATE_TEST_SUITE_P(Kernels, marlin_run, ::testing::ValuesIn(kernel_cases), case_name);
// This is the only table here with runs that train and succeed, so it also depends on the files a
// run leaves behind, not just on its output and status.
INSTANTIATE_TEST_SUITE_P(Examples, marlin_run, ::testing::ValuesIn(example_cases), case_name);

}  // namespace
