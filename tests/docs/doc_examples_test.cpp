// The examples of docs/marlin.md, run as the reader would run them.
//
// Every ```console block of the reference that is preceded by a line
// "<!-- example: NAME -->" is one case. Each case starts in a fresh copy of
// docs/examples/. A line "$ COMMAND" runs a command; the lines after it, up to
// the next command, are its output as the reference quotes it: each must
// match a whole output line, consecutive lines match consecutive lines, and a
// line "..." stands for any number of lines left out. Commands understood:
// "marlin ARGS [< FILE]" (the built program), "cat FILE" and "echo $?".
//
// A few figures are also computed here by hand, so that the reference is
// checked against more than the program that produced it.

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "marlin_run.h"

// The shared runner's own table test is instantiated elsewhere.
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(marlin_run);

namespace {

namespace fs = std::filesystem;

const fs::path docs_dir = MARLIN_DOCS_DIR;
const fs::path reference = docs_dir / "marlin.md";
const fs::path examples_dir = docs_dir / "examples";

struct doc_command {
  int doc_line = 0;
  std::string text;  // after "$ "
  std::vector<std::string> expected;
};

struct doc_example {
  std::string name;
  int doc_line = 0;
  std::vector<doc_command> commands;
};

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> split_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::vector<std::string> split_words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

const std::string name_mark = "<!-- example: ";

// Reads the named console blocks of the reference. A parse problem becomes an
// example whose name says so, so that it fails visibly instead of vanishing.
std::vector<doc_example> read_examples() {
  std::vector<doc_example> found;
  const std::vector<std::string> lines = split_lines(slurp(reference));
  std::string pending;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string& line = lines[i];
    if (line.rfind(name_mark, 0) == 0) {
      const std::size_t end = line.find(" -->");
      pending = line.substr(name_mark.size(), end == std::string::npos ? 0 : end - name_mark.size());
      continue;
    }
    if (line != "```console") continue;
    doc_example ex;
    ex.name = pending.empty() ? "unnamed_block_at_line_" + std::to_string(i + 1) : pending;
    ex.doc_line = static_cast<int>(i) + 1;
    pending.clear();
    for (++i; i < lines.size() && lines[i] != "```"; ++i) {
      if (lines[i].rfind("$ ", 0) == 0) {
        ex.commands.push_back({static_cast<int>(i) + 1, lines[i].substr(2), {}});
      } else if (!ex.commands.empty()) {
        ex.commands.back().expected.push_back(lines[i]);
      }
    }
    found.push_back(ex);
  }
  if (found.empty()) found.push_back({"no_examples_found_in_reference", 0, {}});
  return found;
}

// Glob match over lines: "..." matches any run of lines, including none.
bool lines_match(const std::vector<std::string>& want, std::size_t w,
                 const std::vector<std::string>& got, std::size_t g) {
  if (w == want.size()) return g == got.size();
  if (want[w] == "...") {
    for (std::size_t k = g; k <= got.size(); ++k) {
      if (lines_match(want, w + 1, got, k)) return true;
    }
    return false;
  }
  return g < got.size() && want[w] == got[g] && lines_match(want, w + 1, got, g + 1);
}

// The first quoted line that cannot be found in order, for the failure text.
std::string first_unmatched(const std::vector<std::string>& want,
                            const std::vector<std::string>& got) {
  std::size_t g = 0;
  for (const std::string& line : want) {
    if (line == "...") continue;
    while (g < got.size() && got[g] != line) ++g;
    if (g == got.size()) return line;
    ++g;
  }
  return "(all lines occur, but not as consecutive as quoted)";
}

class scratch_dir {
 public:
  scratch_dir() {
    std::string pattern = (fs::temp_directory_path() / "marlin_docs_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~scratch_dir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  scratch_dir(const scratch_dir&) = delete;
  scratch_dir& operator=(const scratch_dir&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

bool ends_with(const std::string& s, const std::string& tail) {
  return s.size() >= tail.size() && s.compare(s.size() - tail.size(), tail.size(), tail) == 0;
}

// What marlin writes when someone runs the examples in place (the folder's
// .gitignore lists the same): not part of the examples.
bool is_result_file(const std::string& name) {
  return name[0] == '.' || ends_with(name, ".svm") || ends_with(name, ".pred") ||
         name == "accuracy.dat" || name == "wtest.dat";
}

// A fresh working directory holding docs/examples/, links resolved (the
// shipped data sets are links to data/).
fs::path prepare_work_dir(const scratch_dir& scratch) {
  const fs::path work = scratch.path() / "work";
  fs::create_directory(work);
  for (const fs::directory_entry& e : fs::directory_iterator(examples_dir)) {
    if (fs::is_regular_file(e.path()) && !is_result_file(e.path().filename().string())) {
      fs::copy_file(e.path(), work / e.path().filename());
    }
  }
  return work;
}

struct command_result {
  std::string output;
  std::string problem;  // empty when the command could run
};

command_result run_command(const fs::path& work, const std::string& text, int& last_status) {
  std::vector<std::string> words = split_words(text);
  if (words.empty()) return {"", "empty command"};
  if (words[0] == "echo" && words.size() == 2 && words[1] == "$?") {
    return {std::to_string(last_status) + "\n", ""};
  }
  if (words[0] == "cat" && words.size() == 2) {
    if (!fs::exists(work / words[1])) return {"", "no file " + words[1]};
    return {slurp(work / words[1]), ""};
  }
  if (words[0] != "marlin") return {"", "command not understood: " + text};
  std::string standard_input;
  std::vector<std::string> args(words.begin() + 1, words.end());
  if (args.size() >= 2 && args[args.size() - 2] == "<") {
    const fs::path in = work / args.back();
    if (!fs::exists(in)) return {"", "no file " + args.back()};
    standard_input = slurp(in);
    args.resize(args.size() - 2);
  }
  const marlin_outcome got = run_marlin(work.string(), args, standard_input);
  last_status = got.status;
  if (!got.errors.empty()) return {got.output, "marlin wrote to the error stream: " + got.errors};
  return {got.output, ""};
}

// Keeps gtest from dumping the raw bytes of an example.
void PrintTo(const doc_example& ex, std::ostream* out) {
  *out << ex.name << " (marlin.md line " << ex.doc_line << ")";
}

class doc_example_run : public ::testing::TestWithParam<doc_example> {};

TEST_P(doc_example_run, PrintsWhatTheReferenceQuotes) {
  const doc_example& ex = GetParam();
  ASSERT_FALSE(ex.commands.empty()) << "block at marlin.md line " << ex.doc_line
                                    << " holds no command";
  scratch_dir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const fs::path work = prepare_work_dir(scratch);
  int last_status = 0;
  for (const doc_command& c : ex.commands) {
    const command_result r = run_command(work, c.text, last_status);
    ASSERT_EQ(r.problem, "") << "marlin.md line " << c.doc_line << ": " << c.text;
    const std::vector<std::string> got = split_lines(r.output);
    EXPECT_TRUE(lines_match(c.expected, 0, got, 0))
        << "marlin.md line " << c.doc_line << ": $ " << c.text
        << "\nfirst quoted line not matched: " << first_unmatched(c.expected, got)
        << "\nactual output:\n"
        << r.output;
  }
}

std::string example_name(const ::testing::TestParamInfo<doc_example>& info) {
  std::string n = info.param.name;
  for (char& ch : n) {
    if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
  }
  return n;
}

INSTANTIATE_TEST_SUITE_P(Reference, doc_example_run, ::testing::ValuesIn(read_examples()),
                         example_name);

TEST(doc_examples, NamesAreUnique) {
  std::set<std::string> names;
  for (const doc_example& ex : read_examples()) {
    EXPECT_TRUE(names.insert(ex.name).second) << "two examples named " << ex.name;
  }
}

// Every input file shipped for the reference is named in it, and every file
// a command reads exists, so the two cannot drift apart.
TEST(doc_examples, EveryExampleFileIsReferenced) {
  const std::string text = slurp(reference);
  for (const fs::directory_entry& e : fs::directory_iterator(examples_dir)) {
    const std::string name = e.path().filename().string();
    if (is_result_file(name)) continue;
    EXPECT_NE(text.find(name), std::string::npos) << name << " is not mentioned in marlin.md";
  }
}

TEST(doc_examples, CommandsReadOnlyShippedFiles) {
  for (const doc_example& ex : read_examples()) {
    std::set<std::string> made;  // files written by earlier commands of the block
    for (const doc_command& c : ex.commands) {
      const std::vector<std::string> words = split_words(c.text);
      if (words.empty() || words[0] != "marlin") continue;
      // "--shard I/N" writes NAME.shard-I-of-N beside each input.
      std::string shard;
      for (std::size_t k = 1; k < words.size(); ++k) {
        const std::string& w = words[k];
        if ((w == "--shard" || w == "--threads") && k + 1 < words.size()) {
          const std::string& value = words[++k];
          const std::size_t slash = value.find('/');
          if (w == "--shard" && slash != std::string::npos)
            shard = ".shard-" + value.substr(0, slash) + "-of-" + value.substr(slash + 1);
          continue;
        }
        if (w == "<" || w == "-" || w[0] == '-') continue;
        if (made.count(w) != 0) continue;
        EXPECT_TRUE(fs::exists(examples_dir / w))
            << ex.name << ": " << w << " is not in docs/examples";
        made.insert(w + ".svm");
        if (!shard.empty()) made.insert(w + shard);
      }
    }
  }
}

// A plain block preceded by "<!-- file: NAME -->" shows docs/examples/NAME;
// "..." stands for lines left out, as in the outputs.
TEST(doc_examples, QuotedFilesShowTheirContent) {
  const std::vector<std::string> lines = split_lines(slurp(reference));
  const std::string mark = "<!-- file: ";
  int blocks = 0;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (lines[i].rfind(mark, 0) != 0) continue;
    const std::size_t end = lines[i].find(" -->");
    ASSERT_NE(end, std::string::npos) << "marlin.md line " << i + 1;
    const std::string name = lines[i].substr(mark.size(), end - mark.size());
    ASSERT_TRUE(i + 1 < lines.size() && lines[i + 1] == "```") << "marlin.md line " << i + 1;
    std::vector<std::string> shown;
    for (i += 2; i < lines.size() && lines[i] != "```"; ++i) shown.push_back(lines[i]);
    ASSERT_TRUE(fs::exists(examples_dir / name)) << name;
    const std::vector<std::string> content = split_lines(slurp(examples_dir / name));
    EXPECT_TRUE(lines_match(shown, 0, content, 0))
        << name << ": first shown line not in the file: " << first_unmatched(shown, content);
    ++blocks;
  }
  EXPECT_GT(blocks, 0);
}

// The manual page's example commands are commands of the reference, so they
// are run and checked there.
TEST(doc_examples, ManualPageCommandsAreRunInTheReference) {
  std::set<std::string> run;
  for (const doc_example& ex : read_examples()) {
    for (const doc_command& c : ex.commands) run.insert(c.text);
  }
  int commands = 0;
  bool in_examples = false;
  for (const std::string& line : split_lines(slurp(docs_dir / "marlin.1"))) {
    if (line.rfind(".SH", 0) == 0) in_examples = line == ".SH EXAMPLES";
    if (!in_examples || line.rfind("marlin ", 0) != 0) continue;
    // The page writes the dashes of options as "\-".
    std::string command;
    for (std::size_t k = 0; k < line.size(); ++k) {
      if (line.compare(k, 2, "\\-") == 0) ++k;
      command += line[k];
    }
    EXPECT_EQ(run.count(command), 1u) << "marlin.1: " << line;
    ++commands;
  }
  EXPECT_GT(commands, 0);
}

// Links within the page lead to a heading (slugs as markdown renderers make
// them: lower case, punctuation dropped, spaces to hyphens).
TEST(doc_examples, PageLinksLeadToHeadings) {
  const std::string text = slurp(reference);
  std::set<std::string> anchors;
  bool in_code = false;
  for (const std::string& line : split_lines(text)) {
    if (line.rfind("```", 0) == 0) in_code = !in_code;
    if (in_code || line.rfind("#", 0) != 0) continue;
    std::string slug;
    for (char ch : line.substr(line.find(' ') + 1)) {
      const unsigned char u = static_cast<unsigned char>(ch);
      if (std::isalnum(u) || ch == '-' || ch == '_' || u >= 0x80) {
        slug += static_cast<char>(std::tolower(u));
      } else if (ch == ' ') {
        slug += '-';
      }
    }
    anchors.insert(slug);
  }
  for (std::size_t at = text.find("](#"); at != std::string::npos; at = text.find("](#", at + 1)) {
    const std::string target = text.substr(at + 3, text.find(')', at) - at - 3);
    EXPECT_EQ(anchors.count(target), 1u) << "no heading for #" << target;
  }
}

// Hand-checked figures ------------------------------------------------------

std::string console_number(double v) {
  std::ostringstream out;
  out.precision(8);
  out << v;
  return out.str();
}

const doc_example* find_example(const std::vector<doc_example>& all, const std::string& name) {
  for (const doc_example& ex : all) {
    if (ex.name == name) return &ex;
  }
  return nullptr;
}

bool quotes(const doc_example& ex, const std::string& line) {
  for (const doc_command& c : ex.commands) {
    for (const std::string& l : c.expected) {
      if (l == line) return true;
    }
  }
  return false;
}

// Four points at -2, -1, 1, 2 with C = 10 are separated with the hard
// margin. Standardised (mean 0, sample deviation s = sqrt(10/3)) the points
// nearest to 0 sit at -+1/s, so w = s, the multipliers are +-s^2/2 and the
// dual objective is -s^2/2; the decision function is f(x) = x in input units.
TEST(doc_examples, QuickStartFiguresAreTheHandWorkedOnes) {
  const std::vector<doc_example> all = read_examples();
  const doc_example* ex = find_example(all, "quick_start");
  ASSERT_NE(ex, nullptr);
  const double s = std::sqrt(10.0 / 3.0);
  const std::vector<std::string> lines = {
      "Target function: " + console_number(-s * s / 2),
      "min SV: " + console_number(-s * s / 2),
      "max SV: " + console_number(s * s / 2),
      "|w| = " + console_number(s),
      "max |x| = " + console_number(1 / s),
      "VCdim <= " + console_number(s * s / (s * s) + 1),
      "Mean absolute error : " + console_number((0 + 1 + 0 + 1) / 4.0),
      "0.5 0.5",
      "3 3",
      "-4 -4",
  };
  for (const std::string& line : lines) EXPECT_TRUE(quotes(*ex, line)) << line;
}

// With the dot kernel on standardised attributes, K(x,x) = |x|^2 averages
// (n-1)/n per attribute, so the default C is n / ((n-1) d).
TEST(doc_examples, DefaultCIsOneOverTheMeanKernelDiagonal) {
  const std::vector<doc_example> all = read_examples();
  const doc_example* ex = find_example(all, "layouts");
  ASSERT_NE(ex, nullptr);
  const double n = 8, d = 3;
  EXPECT_TRUE(quotes(*ex, "C set to " + console_number(n / ((n - 1) * d))));
}

// A nu classifier bounds each multiplier by L/n; with 190 examples the
// largest magnitudes reach 1/190.
TEST(doc_examples, NuMultipliersAreBoundedByOneOverN) {
  const std::vector<doc_example> all = read_examples();
  const doc_example* ex = find_example(all, "nu_classification");
  ASSERT_NE(ex, nullptr);
  EXPECT_TRUE(quotes(*ex, "max SV: " + console_number(1.0 / 190)));
  EXPECT_TRUE(quotes(*ex, "min SV: " + console_number(-1.0 / 190)));
}

// The accuracy that a test writes to accuracy.dat equals the share of
// examples whose predicted sign matches the target, the predictions taken
// from a .pred file of the same examples without their targets.
TEST(doc_examples, TestAccuracyAgreesWithThePredictions) {
  scratch_dir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const fs::path work = prepare_work_dir(scratch);
  std::vector<double> targets;
  std::ofstream unlabelled(work / "unlabelled.txt");
  unlabelled << "format x\n";
  bool in_examples = false;
  for (const std::string& line : split_lines(slurp(work / "breast_cancer.test"))) {
    if (line.rfind("number", 0) == 0) {
      in_examples = true;
      continue;
    }
    if (!in_examples || line.empty()) continue;
    std::istringstream fields(line);
    double t = 0;
    fields >> t;
    targets.push_back(t);
    unlabelled << line.substr(line.find(' ') + 1) << "\n";
  }
  unlabelled.close();
  ASSERT_EQ(targets.size(), 190u);

  const marlin_outcome run = run_marlin(
      work.string(), {"breast_cancer.train", "breast_cancer.test", "unlabelled.txt"}, "");
  ASSERT_EQ(run.status, 0) << run.output;
  std::vector<double> predicted;
  bool in_body = false;
  for (const std::string& line : split_lines(slurp(work / "unlabelled.txt.pred"))) {
    if (line.rfind("format", 0) == 0) {
      in_body = true;
      continue;
    }
    if (!in_body) continue;
    predicted.push_back(std::stod(line.substr(line.rfind(' ') + 1)));
  }
  ASSERT_EQ(predicted.size(), targets.size());
  int right = 0;
  for (std::size_t k = 0; k < targets.size(); ++k) right += (predicted[k] > 0) == (targets[k] > 0);
  char expected[32];
  std::snprintf(expected, sizeof expected, "%f\n", right / static_cast<double>(targets.size()));
  EXPECT_EQ(slurp(work / "accuracy.dat"), expected);

  const std::vector<doc_example> all = read_examples();
  const doc_example* ex = find_example(all, "train_and_test");
  ASSERT_NE(ex, nullptr);
  std::string quoted = expected;
  quoted.pop_back();
  EXPECT_TRUE(quotes(*ex, quoted)) << "the reference should quote " << quoted;
}

// A saved machine given again with its parameters, its kernel and
// max_iterations 0 predicts exactly what the original run predicts.
TEST(doc_examples, SavedMachinePredictsLikeTheOriginalRun) {
  scratch_dir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const fs::path work = prepare_work_dir(scratch);
  ASSERT_EQ(run_marlin(work.string(), {"breast_cancer.train", "new_cases.txt"}, "").status, 0);
  const std::string direct = slurp(work / "new_cases.txt.pred");
  fs::remove(work / "new_cases.txt.pred");
  ASSERT_EQ(run_marlin(work.string(),
                       {"cancer_machine.par", "breast_cancer.train.svm", "new_cases.txt"}, "")
                .status,
            0);
  EXPECT_EQ(slurp(work / "new_cases.txt.pred"), direct);
  EXPECT_NE(direct, "");
}

// The same eight examples in every layout train to the same machine.
TEST(doc_examples, EveryLayoutReadsTheSameExamples) {
  const std::vector<std::vector<std::string>> runs = {{"voxels.txt"},
                                                      {"voxels_xy.txt"},
                                                      {"voxels_sparse.txt"},
                                                      {"sparse.par", "voxels.libsvm"},
                                                      {"csv.par", "voxels.csv"}};
  std::string first;
  for (const std::vector<std::string>& args : runs) {
    scratch_dir scratch;
    ASSERT_FALSE(scratch.path().empty());
    const fs::path work = prepare_work_dir(scratch);
    const marlin_outcome got = run_marlin(work.string(), args, "");
    ASSERT_EQ(got.status, 0) << args.back() << "\n" << got.output;
    // Everything after the summary line of the reading.
    std::string rest = got.output.substr(got.output.find('\n') + 1);
    rest = rest.substr(0, rest.find("Saving trained SVM"));
    if (first.empty()) {
      first = rest;
    } else {
      EXPECT_EQ(rest, first) << args.back();
    }
  }
}

// The targets of a shipped test set, and a copy of it without them that a
// run predicts: the predictions of the machine the report's run tests.
struct targets_and_predictions {
  std::vector<double> targets;
  std::vector<double> predicted;
};

targets_and_predictions predict_test_set(const std::string& training, const std::string& test) {
  targets_and_predictions r;
  scratch_dir scratch;
  if (scratch.path().empty()) return r;
  const fs::path work = prepare_work_dir(scratch);
  std::ofstream unlabelled(work / "unlabelled.txt");
  unlabelled << "format x\n";
  bool in_examples = false;
  for (const std::string& line : split_lines(slurp(work / test))) {
    if (line.rfind("number", 0) == 0) {
      in_examples = true;
      continue;
    }
    if (!in_examples || line.empty()) continue;
    r.targets.push_back(std::stod(line.substr(0, line.find(' '))));
    unlabelled << line.substr(line.find(' ') + 1) << "\n";
  }
  unlabelled.close();
  if (run_marlin(work.string(), {training, "unlabelled.txt"}, "").status != 0) return r;
  bool in_body = false;
  for (const std::string& line : split_lines(slurp(work / "unlabelled.txt.pred"))) {
    if (line.rfind("format", 0) == 0) {
      in_body = true;
      continue;
    }
    if (in_body) r.predicted.push_back(std::stod(line.substr(line.rfind(' ') + 1)));
  }
  return r;
}

// The figure the reference quotes after `label`, or NaN.
double quoted_figure(const doc_example& ex, const std::string& label) {
  for (const doc_command& c : ex.commands) {
    for (const std::string& l : c.expected) {
      if (l.rfind(label, 0) == 0) return std::stod(l.substr(label.size()));
    }
  }
  return std::nan("");
}

// The predictions are written with 6 significant digits; the rates depend
// on their signs only and must match to the last digit.
TEST(doc_examples, ClassificationReportAgreesWithThePredictions) {
  const targets_and_predictions tp = predict_test_set("breast_cancer.train", "breast_cancer.test");
  ASSERT_EQ(tp.targets.size(), 190u);
  ASSERT_EQ(tp.predicted.size(), tp.targets.size());
  int true_pos = 0, true_neg = 0, positives = 0, predicted_pos = 0;
  double loss = 0;
  for (std::size_t k = 0; k < tp.targets.size(); ++k) {
    const double t = tp.targets[k], p = tp.predicted[k];
    positives += t > 0;
    predicted_pos += p > 0;
    true_pos += t > 0 && p > 0;
    true_neg += t <= 0 && p <= 0;
    // Linear loss with L 1 and no epsilon; a right sign costs nothing.
    if ((t > 0) != (p > 0)) loss += std::fabs(p - t);
  }
  const double n = static_cast<double>(tp.targets.size());
  const std::vector<doc_example> all = read_examples();
  const doc_example* ex = find_example(all, "report_classification");
  ASSERT_NE(ex, nullptr);
  EXPECT_TRUE(quotes(*ex, "Test examples : 190"));
  EXPECT_TRUE(quotes(*ex, "Accuracy  : " + console_number((true_pos + true_neg) / n)));
  EXPECT_TRUE(quotes(*ex, "Precision : " + console_number(true_pos / double(predicted_pos))));
  EXPECT_TRUE(quotes(*ex, "Recall    : " + console_number(true_pos / double(positives))));
  EXPECT_NEAR(quoted_figure(*ex, "Average loss  : "), loss / n, 1e-5);
}

TEST(doc_examples, RegressionReportAgreesWithThePredictions) {
  const targets_and_predictions tp = predict_test_set("boston.train", "boston.test");
  ASSERT_EQ(tp.targets.size(), 169u);
  ASSERT_EQ(tp.predicted.size(), tp.targets.size());
  double absolute = 0, squared = 0, loss = 0;
  for (std::size_t k = 0; k < tp.targets.size(); ++k) {
    const double d = tp.targets[k] - tp.predicted[k];
    absolute += std::fabs(d);
    squared += d * d;
    loss += std::max(0.0, std::fabs(d) - 0.5);  // epsilon 0.5 on both sides, L 1
  }
  const double n = static_cast<double>(tp.targets.size());
  const std::vector<doc_example> all = read_examples();
  const doc_example* ex = find_example(all, "report_regression");
  ASSERT_NE(ex, nullptr);
  EXPECT_TRUE(quotes(*ex, "Test examples : 169"));
  EXPECT_NEAR(quoted_figure(*ex, "Mean absolute error : "), absolute / n, 1e-4 * absolute / n);
  EXPECT_NEAR(quoted_figure(*ex, "Mean squared error  : "), squared / n, 1e-4 * squared / n);
  EXPECT_NEAR(quoted_figure(*ex, "Average loss  : "), loss / n, 1e-4 * loss / n);
}

}  // namespace
