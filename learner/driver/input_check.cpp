/*
 * Rehearses the input stage of a run and reports what it would do, without training. Each input is
 * loaded whole into memory and passed through the run's own reader while an observer follows the
 * section headings, warns of doubtful ones and records where example sets start. Both work on the
 * same text and reading position, which is how an offset becomes a line number in a message. Once
 * everything is read, the classes, targets, dimensions, machine and fold settings are checked in
 * turn. Errors end the check with 1, while warnings leave the result alone, and the summary comes
 * last.
 */
#include "driver/input_check.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <iterator>
#include <memory>
#include <sstream>
#include <streambuf>
#include <vector>

#include "common/bounded_input.h"
#include "common/console.h"
#include "common/exceptions.h"
#include "driver/cross_validation.h"
#include "driver/experiment_runner.h"
#include "driver/fold_plan.h"
#include "driver/input_reader.h"
#include "driver/make_machine.h"
#include "driver/probability_model.h"
#include "driver/run_classes.h"
#include "driver/search_gamma.h"
#include "driver/standardisation_bound.h"
#include "examples/example_set.h"
#include "examples/parse_number.h"
#include "kernels/kernel.h"
#include "parameters/parameter_set.h"
#include "trainer/svm.h"
#include "trainer/svm_multiclass.h"

namespace marlin {

namespace {

// Long dense lines are cut when quoted.
constexpr std::size_t quoted_length = 120;

// Line ends count as blank, so loops that skip blanks also pass over whole empty lines.
bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f'; }

input_line line_holding(const std::string& text, std::size_t at) {
  input_line line;
  line.number = 1 + std::count(text.begin(), text.begin() + static_cast<std::ptrdiff_t>(at), '\n');
  // At offset 0 the subtraction would wrap round to the largest size, and rfind would then return
  // the last newline of the whole text.
  const std::size_t newline = at == 0 ? std::string::npos : text.rfind('\n', at - 1);
  const std::size_t begin = newline == std::string::npos ? 0 : newline + 1;
  std::size_t end = text.find('\n', at);
  if (end == std::string::npos) end = text.size();
  // The bound at begin keeps a line of blanks from eating into the line before it; such a line
  // comes out empty.
  while (end > begin && (text[end - 1] == '\r' || text[end - 1] == ' ' || text[end - 1] == '\t')) {
    --end;
  }
  line.text = text.substr(begin, end - begin);
  // A line of 130 characters is quoted as its first 120 and " ...".
  if (line.text.size() > quoted_length) line.text = line.text.substr(0, quoted_length) + " ...";
  return line;
}

// The input is read from memory so that the position of every stop is
// known exactly; a run reads its streams unchanged and pays nothing for it.
class text_buffer : public std::streambuf {
 public:
  // The get area lies directly on the caller's string, without a copy, so the string must outlive
  // the buffer and stay unchanged while it is read. No refill is defined, hence the end of the
  // string is the end of input.
  explicit text_buffer(std::string& text) {
    char* begin = text.data();
    setg(begin, begin, begin + text.size());
  }
  // Counts the characters handed out so far, including those the view has taken but not yet passed
  // on.
  std::size_t fetched() const { return static_cast<std::size_t>(gptr() - eback()); }
};

// One input being checked: its name, text and reading position. The
// readers read it, as a run, through a bounded_input view; what the view
// holds ahead of the readers is not read yet.
struct checked_input {
  std::string name;
  std::string text;
  // Both pointers refer to locals of read_checked, so offset() may be called only while that
  // function runs.
  const text_buffer* buffer = nullptr;
  bounded_input* view = nullptr;
  // If the view has fetched 4096 characters and 4000 of them still wait, the readers stand at
  // offset 96. A count of zero or below means nothing is waiting and is taken as 0, since casting
  // a negative one would give a huge size.
  std::size_t offset() const {
    const std::streamsize ahead = view->in_avail();
    return buffer->fetched() - static_cast<std::size_t>(ahead > 0 ? ahead : 0);
  }
};

// Where an example set begins, in the order the sets are read.
struct set_origin {
  std::string name;
  long line = 0;
};

std::string place(const std::string& name, long line) {
  return name + ", line " + std::to_string(line);
}

// Only prints: a warning has no effect on the value check_inputs returns.
void warn(const std::string& where, const std::string& what) {
  console() << "WARNING: " << where << ": " << what << std::endl;
}

// Receives the reader's callbacks. begin must be called before each input is read, because the
// callbacks take text and offset from input_; origins go on growing from one input to the next.
class check_observer : public input_observer {
 public:
  void begin(const checked_input& input) { input_ = &input; }

  void heading(const std::string& word) override {
    // The heading word has just been read, so its line is the one before the reading position, and
    // the section's content starts at that position.
    const input_line line = line_before(input_->text, input_->offset());
    section_start_ = input_->offset();
    section_word_ = word;
    if (word == "@examples") {
      // One origin is added for each "@examples", in reading order, which warn_of_dimensions
      // relies on to pair sets with places.
      origins.push_back({input_->name, line.number});
    } else if (word != "@parameters" && word != "@kernel") {
      warn(place(input_->name, line.number),
           "\"" + word +
               "\" is no section heading (@parameters, @kernel, @examples); marlin skips the "
               "word and reads what follows as examples");
    }
  }

  // The kernel reader takes every line up to the next "@" for one of its
  // own; an example line among them was meant to start a set.
  void section_read(const std::string& word) override {
    if (word != "@kernel") return;
    const std::string& text = input_->text;
    const std::size_t end = input_->offset();
    // Walks the section line by line, beginning with what is left of the heading line. The end of
    // each line is clipped to the end of the section, so text the kernel reader has not consumed
    // is not judged.
    for (std::size_t at = section_start_; at < end;) {
      std::size_t next = text.find('\n', at);
      if (next == std::string::npos || next > end) next = end;
      const std::size_t first = text.find_first_not_of(" \t\r", at);
      // Newlines are not among the skipped characters, so on an empty line first equals next and
      // the line is passed over. A search that finds nothing returns the largest size and fails
      // the comparison too.
      if (first < next && starts_example(text[first])) {
        const input_line line = line_at(text, first);
        warn(place(input_->name, line.number),
             "examples follow the kernel definition without an \"@examples\" heading; the "
             "kernel reader takes them for parameters: " +
                 line.text);
        // One warning is enough: the lines after the first example would mostly repeat it.
        return;
      }
      at = next + 1;
    }
  }

  void headless_examples() override {
    // Forgets the last heading, so that an error among these examples is not blamed on an earlier
    // "@kernel" section by kernel_type_line.
    section_word_.clear();
    // No heading word has been read here, so the set starts at the reading position itself and
    // line_at is used instead of line_before.
    const input_line line = line_at(input_->text, input_->offset());
    origins.push_back({input_->name, line.number});
  }

  // The first entry is taken for the training set and entry k + 1 for the test set read as number
  // k, counted from 0.
  std::vector<set_origin> origins;

  // Some kernel errors are found only when the whole definition has been
  // read; they concern the kernel as a whole, so its type line is named.
  bool kernel_type_line(const char* message, input_line& line) const {
    // Changes `line` only when it returns true; otherwise the caller keeps the line it had already
    // found.
    const std::string text = message;
    if (section_word_ != "@kernel") return false;
    // rfind with position 0 can match only at the very start, which makes it a prefix test.
    if (text.rfind("The parameters did not contain", 0) != 0 &&
        text.rfind("Could not find", 0) != 0)
      return false;
    // Looks for the first line after the heading that is neither blank nor a "#" comment. With
    // "@kernel", a comment and then a type on three lines, the third is named.
    std::size_t at = section_start_;
    const std::string& all = input_->text;
    for (;;) {
      while (at < all.size() && is_blank(all[at])) ++at;
      if (at >= all.size() || all[at] != '#') break;
      // Stops on the newline that ends the comment; the next round skips it as a blank.
      at = all.find('\n', at);
      if (at == std::string::npos) return false;
    }
    if (at >= all.size()) return false;
    line = line_at(all, at);
    return true;
  }

 private:
  static bool starts_example(char c) {
    // A number can begin with a digit, a sign or a point; parameter lines that begin with a letter
    // pass unnoticed.
    return (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
  }

  const checked_input* input_ = nullptr;
  std::size_t section_start_ = 0;
  std::string section_word_;  // the "@" word of the section being read
};

// The line where the first word longer than the view allows begins.
input_line line_of_long_word(const std::string& text) {
  // start is the index where the current word begins. Were the limit 4, the text "ab abcdef" would
  // set start to 3 and be caught at index 7, the fifth letter of the second word.
  std::size_t start = 0;
  for (std::size_t k = 0; k < text.size(); ++k) {
    // A vertical tab ends a word here although is_blank does not count it as a blank.
    if (is_blank(text[k]) || text[k] == '\v') {
      start = k + 1;
    } else if (k - start >= bounded_input::default_max_word) {
      return line_at(text, start);
    }
  }
  // With no overlong word, the end of the text is named instead.
  return line_at(text, text.size());
}

bool read_whole(std::istream& in, std::string& text) {
  // These iterators skip no white space, so line ends stay in the text and can be counted.
  text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return !in.bad();
}

// Only an input whose first content is not an "@" heading is examined; leading blank and "#" lines
// are passed over first.
void check_first_line(const checked_input& input) {
  std::size_t at = 0;
  for (;;) {
    while (at < input.text.size() && is_blank(input.text[at])) ++at;
    if (at >= input.text.size() || input.text[at] != '#') break;
    at = input.text.find('\n', at);
    // A comment running to the end of the text leaves nothing to look at.
    if (at == std::string::npos) return;
  }
  if (at >= input.text.size() || input.text[at] == '@') return;
  const input_line line = line_at(input.text, at);
  if (looks_like_csv_header(line.text)) {
    warn(place(input.name, line.number),
         "the first line looks like a header of column names; marlin reads no header line, "
         "remove it: " +
             line.text);
  }
}

// Reads one input as a run does. Returns false after a reading error,
// which is printed as a run prints it, followed by its place.
bool read_checked(checked_input& input, input_state& state, check_observer& observer) {
  // The view reads from the buffer and the buffer from input.text. Declared in this order, the
  // view is destroyed first and does not outlive what it points to.
  text_buffer buffer(input.text);
  bounded_input view(&buffer);
  input.buffer = &buffer;
  input.view = &view;
  observer.begin(input);
  check_first_line(input);
  // Stays empty after an unknown error, so that neither the kernel test nor the hint below matches
  // it.
  const char* message = "";
  try {
    read_through(view, std::ios::goodbit, input.name, state, &observer);
    return true;
  } catch (const general_exception& e) {
    console() << "*** Error while reading input: " << e.message << std::endl;
    message = e.message;
  } catch (...) {
    console() << "*** Program ended because of unknown error while reading input" << std::endl;
  }
  // The place is settled in three steps, a later one overriding an earlier one: the line where
  // reading stopped, the kernel's type line for errors about the whole definition, and the line of
  // the overlong word when the view refused one.
  input_line line = line_before(input.text, input.offset());
  observer.kernel_type_line(message, line);
  if (view.refused()) line = line_of_long_word(input.text);
  console() << "    in " << place(input.name, line.number) << ": " << line.text << std::endl;
  const std::string text = message;
  // The hint needs both this message and a colon in the quoted line, as in "1:0.5 3:2", so that
  // ordinary bad numbers do not bring it up.
  if (text.rfind("Attribute is no number", 0) == 0 && line.text.find(':') != std::string::npos) {
    console() << "    hint: index:value items are read as sparse examples only after "
                 "\"format sparse\" (LIBSVM files too)"
              << std::endl;
  }
  return false;
}

// Reads every input; returns 0 when all were read.
int read_checked_inputs(const std::vector<std::string>& inputs, input_state& state,
                        check_observer& observer) {
  // state and observer gather over the inputs, so a section in one input serves the sets in
  // another. The first input that fails ends the loop.
  for (const std::string& name : inputs) {
    checked_input input;
    if (name == "-") {
      console() << "Reading from STDIN" << std::endl;
      input.name = stdin_input_name;
      if (!read_whole(std::cin, input.text)) {
        console() << "*** Error while reading input: Error while reading from stream" << std::endl;
        return 1;
      }
    } else {
      std::ifstream file;
      if (!open_input_file(name, file)) return 1;
      input.name = name;
      if (!read_whole(file, input.text)) {
        console() << "*** Error while reading input: Error while reading from stream" << std::endl;
        return 1;
      }
    }
    if (!read_checked(input, state, observer)) return 1;
  }
  return 0;
}

// The distinct targets of a set, up to three.
std::vector<double> some_targets(const example_set& set) {
  // Three distinct values are enough to rule out a two-class set, so a regression set with many
  // targets need not be scanned to its end.
  std::vector<double> seen;
  for (int k = 0; k < set.size() && seen.size() < 3; ++k) {
    if (std::find(seen.begin(), seen.end(), set.get_y(k)) == seen.end())
      seen.push_back(set.get_y(k));
  }
  // Sorting makes the messages independent of the order of the examples: targets 5, 2, 5 are
  // reported as 2 and 5.
  std::sort(seen.begin(), seen.end());
  return seen;
}

std::string number_text(double v) {
  std::ostringstream out;
  // Eight significant digits: 0.123456789 is shown as 0.12345679.
  out.precision(8);
  out << v;
  return out.str();
}

// Records which sections the inputs themselves held; it has to be filled before complete_input
// runs.
struct given_sections {
  bool parameters = false;
  bool kernel = false;
};

// Gives at most one warning about targets: the classification case needs is_pattern, and the
// regression cases are reached only without it.
void check_targets(const input_state& state, given_sections given, const set_origin& origin) {
  const parameter_set& p = *state.parameters;
  const example_set& training = *state.training_set;
  const std::string where = place(origin.name, origin.line);
  if (training.has_alphas() && !(given.parameters && given.kernel)) {
    warn(where,
         "the training set holds multipliers, as a saved machine does; without its "
         "\"@parameters\" and \"@kernel\" sections marlin trains a new machine");
  }
  // One-class estimation and sets without targets leave nothing to compare.
  if (p.is_distribution || !training.has_y()) return;
  const std::vector<double> targets = some_targets(training);
  // A set with a single class, all +1 for instance, passes as well; three distinct values cannot.
  const bool plus_minus_one =
      targets.size() <= 2 &&
      std::all_of(targets.begin(), targets.end(), [](double y) { return y == 1 || y == -1; });
  if (p.is_pattern && !p.is_multiclass && !plus_minus_one) {
    // The loop is sure to find a value: failing plus_minus_one means either three distinct targets
    // or one that is neither +1 nor -1. Targets 0 and 1 give 0.
    double other = 0;
    for (const double y : targets) {
      if (y != 1 && y != -1) {
        other = y;
        break;
      }
    }
    warn(where, "classification, but the training set has targets other than +1 and -1 (" +
                    number_text(other) +
                    "): every target above 0 counts as class +1, all others as class -1; "
                    "\"multiclass\" in place of \"pattern\" trains one class per label");
  }
  // Without a parameters section the machine is chosen from the targets, so there is no forgotten
  // "pattern" to warn about.
  if (!given.parameters || p.is_pattern) return;
  if (plus_minus_one) {
    warn(where,
         "all targets are +1 or -1, but the \"@parameters\" section has no \"pattern\": "
         "marlin trains a regression");
  } else if (targets.size() == 2) {
    warn(where, "the targets take only the values " + number_text(targets[0]) + " and " +
                    number_text(targets[1]) +
                    ", but the \"@parameters\" section has no \"pattern\": marlin trains a "
                    "regression; a classification needs \"pattern\" (targets +1 and -1)");
  }
}

void warn_of_dimensions(const input_state& state, const std::vector<set_origin>& origins) {
  const int dim = state.training_set->dim();
  // Test sets are held newest first; origins are in reading order.
  const std::size_t tests = state.test_sets.size();
  // With three test sets, k = 0 takes index 2, the first one read, and pairs it with origins[1].
  // If there are fewer origins than sets, the set's file name stands in for the place.
  for (std::size_t k = 0; k < tests; ++k) {
    const example_set& set = *state.test_sets[tests - 1 - k];
    if (set.dim() == dim) continue;
    const std::string where = k + 1 < origins.size()
                                  ? place(origins[k + 1].name, origins[k + 1].line)
                                  : set.get_filename();
    warn(where, "this set has dimension " + std::to_string(set.dim()) + ", the training set " +
                    std::to_string(dim));
  }
}

std::string machine_name(const parameter_set& p) {
  // The order of the tests matters where several flags are set: multi-class is named before
  // one-class, and both before the nu forms.
  if (p.is_multiclass) return "multi-class classification (one machine per pair of classes)";
  if (p.is_distribution) return "distribution estimation (one class)";
  if (p.is_nu) return p.is_pattern ? "nu classification" : "nu regression";
  return p.is_pattern ? "classification" : "regression";
}

// The lines of the class weights, the grid over C and gamma and the
// probability outputs, where the parameters ask for them.
void print_grid_and_probability(const parameter_set& p) {
  if (!p.class_weights.empty()) {
    console() << "Weights     : ";
    for (std::size_t i = 0; i < p.class_weights.size(); ++i)
      console() << (i ? ", " : "") << "class " << exact_text(p.class_weights[i].label) << " x "
                << p.class_weights[i].weight;
    console() << std::endl;
  }
  if (p.search_gamma)
    console() << "Grid, gamma : from " << p.gmin << " to " << p.gmax << ", gdelta " << p.gdelta
              << std::endl;
  if (p.probability)
    console() << "Probability : fitted to a " << probability_folds << "-fold inner cross-validation"
              << std::endl;
}

// Any other letter, among them the 'n' that means no search, gives "none".
std::string search_name(char search) {
  switch (search) {
    case 'a':
      return "additive steps";
    case 'm':
      return "multiplicative steps";
    case 'g':
      return "golden section";
    default:
      return "none";
  }
}

// Only where standardising makes the sets much denser than they are
// stored: dense sets with a few zeros grow little.
void print_standardised_size(const input_state& state) {
  const standardised_size size = run_standardised_size(state);
  // With 1000 values stored, growth to 1900 prints nothing and growth to 2500 prints the line.
  if (size.values <= 2 * size.stored) return;
  console() << "Dense size  : standardising stores " << standardised_text(size) << ", the sets "
            << size.stored << " values" << std::endl;
}

void print_set(const char* role, const example_set& set) {
  console() << role << set.get_filename() << ": " << set.size() << " examples, dimension "
            << set.dim() << ", format " << set.get_format() << std::endl;
}

// The classes of a multi-class run in their order, with their examples.
void print_classes(const example_set& training) {
  const std::vector<double> classes = run_classes(training);
  std::vector<int> counts(classes.size(), 0);
  for (int i = 0; i < training.size(); ++i) {
    // class_of gives a negative index for a target outside the classes; such an example is left
    // out of the counts, where the index would reach before the vector.
    const int c = class_of(classes, training.get_y(i));
    if (c >= 0) ++counts[c];
  }
  console() << "Classes     : " << classes.size() << ", in this order:";
  for (std::size_t c = 0; c < classes.size(); ++c)
    console() << (c == 0 ? " " : ", ") << exact_text(classes[c]) << " (" << counts[c]
              << (counts[c] == 1 ? " example)" : " examples)");
  console() << std::endl;
}

// The groups of the training set and the sizes of the smallest and largest.
void print_groups(const example_set& training) {
  const group_count groups = count_groups(training);
  // Both iterators are dereferenced unchecked, so the set must hold at least one group; an empty
  // training set may not get here.
  const auto [smallest, largest] = std::minmax_element(groups.sizes.begin(), groups.sizes.end());
  console() << "Groups      : " << groups.labels.size() << ", smallest " << *smallest
            << (*smallest == 1 ? " example" : " examples") << ", largest " << *largest
            << (*largest == 1 ? " example" : " examples") << std::endl;
}

// Needs a completed state: parameters, kernel and training set are dereferenced without a test.
void print_summary(const input_state& state, bool parameters_given, int threads) {
  const parameter_set& p = *state.parameters;
  console() << "Check passed; the run would be:" << std::endl;
  console() << "Machine     : " << machine_name(p);
  if (!parameters_given) console() << " (no \"@parameters\" section: chosen from the targets)";
  console() << std::endl;
  console() << "Kernel      :";
  // The kernel writes to a string first so that its lines can be laid out: the first that is not
  // empty follows the label and the others are indented beneath it.
  std::ostringstream kernel_text;
  state.the_kernel->output(kernel_text);
  std::istringstream lines(kernel_text.str());
  bool first = true;
  for (std::string line; std::getline(lines, line);) {
    if (line.empty()) continue;
    console() << (first ? " " : "              ") << line << std::endl;
    first = false;
  }
  // A kernel that printed nothing has left the label's line open, so it is ended here.
  if (first) console() << std::endl;
  console() << "C           : ";
  // A search takes precedence over a given C, and a C of zero or below means that the value is
  // computed from the kernel's diagonal.
  if (p.search_C != 'n') {
    console() << "searched" << std::endl;
  } else if (p.C > 0) {
    console() << p.C << std::endl;
  } else {
    console() << "1 / mean K(x,x) over the training set" << std::endl;
  }
  if (p.is_nu || p.is_distribution) console() << "nu          : " << p.nu << std::endl;
  if (!p.is_pattern && !p.is_distribution) {
    console() << "epsilon     : " << p.epsilon_pos << " above, " << p.epsilon_neg << " below"
              << std::endl;
  }
  console() << "Scaling     : "
            << (p.scale ? (p.scale_magnitude
                               ? (p.scale_y ? "attributes by largest magnitude, targets standardised"
                                            : "attributes by largest magnitude")
                               : (p.scale_y ? "attributes and targets standardised"
                                            : "attributes standardised"))
                        : "none")
            << std::endl;
  print_standardised_size(state);
  print_set("Training set: ", *state.training_set);
  if (p.is_multiclass) print_classes(*state.training_set);
  if (state.training_set->has_groups()) print_groups(*state.training_set);
  // Test sets are held newest first, so going backwards lists them in reading order. A set without
  // targets can only be predicted, hence the other label.
  for (auto k = state.test_sets.rbegin(); k != state.test_sets.rend(); ++k) {
    print_set((*k)->has_y() ? "Test set    : " : "Predict set : ", **k);
  }
  console() << "Experiment  : ";
  if (p.cross_validation > 0) {
    console() << p.cross_validation << "-fold cross-validation";
    // A sliding window hides the remark on input order: with both set, only the window is named.
    if (p.cv_window > 0)
      console() << ", sliding window of " << p.cv_window << " folds";
    else if (p.cv_inorder)
      console() << ", folds in input order";
    if (p.cv_groups) console() << ", folds of whole groups";
  } else {
    console() << "one training on the whole set";
  }
  console() << std::endl;
  if (p.search_C != 'n') {
    console() << "Search for C: " << search_name(p.search_C) << " from " << p.Cmin << " to "
              << p.Cmax << ", Cdelta " << p.Cdelta;
    if (p.search_stop > 0) console() << ", stop after " << p.search_stop << " without gain";
    if (p.search_by == 'b') console() << ", by balanced accuracy";
    if (p.search_by == 'u') console() << ", by AUC";
    console() << std::endl;
  }
  print_grid_and_probability(p);
  if (p.outer_cv > 0 || p.permutations > 0) {
    console() << "Study       : ";
    if (p.outer_cv > 0) console() << p.outer_cv << " outer folds, the choice nested";
    if (p.outer_cv > 0 && p.permutations > 0) console() << ", ";
    if (p.permutations > 0) console() << p.permutations << " permutations";
    console() << std::endl;
  }
  console() << "Threads     : " << threads << std::endl;
}

}  // namespace

input_line line_before(const std::string& text, std::size_t offset) {
  std::size_t at = std::min(offset, text.size());
  while (at > 0 && is_blank(text[at - 1])) --at;
  return line_holding(text, at == 0 ? 0 : at - 1);
}

input_line line_at(const std::string& text, std::size_t offset) {
  // An offset past the end is brought back to the end, which gives the last line, an empty one if
  // the text ends in a newline.
  return line_holding(text, std::min(offset, text.size()));
}

// "x1,x2,y" gives three fields, the first is no number, and the answer is true; "1,2.5,3" gives
// false. Spaces do not separate fields, so a line of words with spaces between them counts as one
// field.
bool looks_like_csv_header(const std::string& line) {
  std::vector<std::string> fields;
  std::string field;
  // The added comma closes the last field, which would otherwise be lost.
  for (const char c : line + ",") {
    if (c == ',' || c == ';' || c == '\t') {
      const std::size_t b = field.find_first_not_of(" \r");
      const std::size_t e = field.find_last_not_of(" \r");
      fields.push_back(b == std::string::npos ? "" : field.substr(b, e - b + 1));
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  if (fields.size() < 2) return false;
  // A keyword line ("delimiter ,") is no header.
  const std::string first_word = line.substr(0, line.find_first_of(" \t"));
  // Without this test "delimiter ," would split into "delimiter" and an empty field and pass for a
  // header.
  for (const char* keyword : {"delimiter", "format", "dimension", "dim", "number", "b"}) {
    if (first_word == keyword) return false;
  }
  for (const std::string& f : fields) {
    // Empty fields, as in "1,,2", say nothing either way.
    if (f.empty()) continue;
    try {
      // The value is dropped; only whether parsing throws is of interest.
      parse_number(f);
    } catch (const no_number_exception&) {
      return true;
    }
  }
  return false;
}

int check_inputs(const std::vector<std::string>& inputs, int threads) {
  input_state state;
  check_observer observer;
  if (read_checked_inputs(inputs, state, observer) != 0) return 1;
  // These checks can throw as the readers do, but no reading position belongs to them, so the
  // message goes out without a line.
  try {
    check_classes(state);
    check_gamma_search(state);
  } catch (const general_exception& e) {
    console() << "*** Error while reading input: " << e.message << std::endl;
    return 1;
  }
  // Taken before complete_input, after which the parameters and the kernel are there whether or
  // not the inputs gave them.
  const given_sections given{state.parameters != nullptr, state.the_kernel != nullptr};
  if (complete_input(state) != 0) {
    console() << "*** ERROR: no training set of at least 2 examples: a run would end here"
              << std::endl;
    return 1;
  }
  check_targets(state, given, observer.origins.empty() ? set_origin{} : observer.origins.front());
  warn_of_dimensions(state, observer.origins);
  const parameter_set& p = *state.parameters;
  // The machine is made only to learn whether the parameters allow one, and is discarded at once.
  if (!make_machine(p)) return 1;
  // Both texts are worked out before the loop starts, the fold problem comes first, and only the
  // first problem found is printed.
  for (const std::string& problem :
       {cross_validation_problem(p, *state.training_set), standardisation_problem(state)}) {
    if (!problem.empty()) {
      console() << problem << std::endl;
      return 1;
    }
  }
  print_summary(state, given.parameters, threads);
  return 0;
}

}  // namespace marlin
