/*
 * Runs marlin as a child process on files written to scratch folders, then judges the run by its
 * exit status, its two output streams and the files it leaves. The parameterized test writes a
 * case's files and hands the folder to run_marlin, which passes all three standard streams through
 * files and returns a marlin_outcome. A case that ends with status 0 and has no options then goes
 * to check_disagrees_with_run, which runs the same input again under --check and, when test sets
 * are listed, under --report. The helpers that compare text return an empty string for agreement.
 */
#include "marlin_run.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

// A file that cannot be opened reads as an empty string, so a caller that must tell a missing file
// from an empty one has to test for existence first.
std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Replaces an existing file. ofstream creates no folders, so a name such as "a/b" needs its parent
// made beforehand.
void spill(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A scratch directory that removes itself.
class scratch_dir {
 public:
  scratch_dir() {
    std::string pattern = (fs::temp_directory_path() / "marlin_e2e_XXXXXX").string();
    // mkdtemp replaces the X's inside pattern itself, so the real name is known only after the
    // call. On failure path_ stays empty: users test for that, and the destructor then removes
    // nothing.
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~scratch_dir() {
    // The error_code overload reports a failed removal here instead of throwing filesystem_error
    // out of a destructor.
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

}  // namespace

run_folder::run_folder() {
  std::string pattern = (fs::temp_directory_path() / "marlin_run_XXXXXX").string();
  if (mkdtemp(pattern.data()) != nullptr) root_ = pattern;
}

// Copying is deleted in the class, so one object alone owns the folder and removes it.
run_folder::~run_folder() {
  std::error_code ignored;
  if (!root_.empty()) fs::remove_all(root_, ignored);
}

void run_folder::write(const std::string& name, const std::string& text) const {
  spill(file(name), text);
}

std::string run_folder::read(const std::string& name) const { return slurp(file(name)); }

namespace {

// A run that hangs is killed instead of stalling the suite.
constexpr unsigned run_time_limit_seconds = 300;

// A final newline adds no empty line, but empty lines inside the text are kept: "a\n\nb\n" gives
// "a", "" and "b".
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// One set as the check lists it: "ROLE: NAME: N examples, dimension D, ...".
struct listed_set {
  std::string role, name;
  long size = -1, dim = -1;
};

// Keeps the order of the output. The role is stored with its padding and colon, so later
// comparisons must use the same full strings.
std::vector<listed_set> listed_sets(const std::string& output) {
  std::vector<listed_set> sets;
  for (const std::string& line : lines_of(output)) {
    for (const char* role : {"Training set: ", "Test set    : ", "Predict set : "}) {
      if (line.rfind(role, 0) != 0) continue;
      const std::size_t tail = line.find(" examples, dimension ");
      // Searching backwards from the tail keeps a name that itself holds ": " whole. In "Training
      // set: a: b: 40 examples, dimension 6" the tail is at 22 and the colon at 18, so the name is
      // "a: b" and the size 40.
      const std::size_t colon = line.rfind(": ", tail);
      if (tail == std::string::npos || colon == std::string::npos) continue;
      const std::size_t start = std::string(role).size();
      listed_set s;
      s.role = role;
      s.name = line.substr(start, colon - start);
      s.size = std::stol(line.substr(colon + 2, tail - colon - 2));
      // stol stops at the first character that is no digit, so whatever follows the dimension is
      // ignored.
      s.dim = std::stol(line.substr(tail + std::string(" examples, dimension ").size()));
      sets.push_back(s);
    }
  }
  return sets;
}

// The "dimension" and "number" lines of a set file marlin wrote.
bool written_sizes(const fs::path& file, long& size, long& dim) {
  size = dim = -1;
  for (const std::string& line : lines_of(slurp(file))) {
    if (line.rfind("dimension ", 0) == 0) dim = std::stol(line.substr(10));
    if (line.rfind("number ", 0) == 0) size = std::stol(line.substr(7));
  }
  return size >= 0 && dim >= 0;
}

std::string sizes_problem(const listed_set& s, long size, long dim, const std::string& source) {
  if (s.size == size && s.dim == dim) return "";
  return s.role + s.name + ": check reports " + std::to_string(s.size) + " examples of dimension " +
         std::to_string(s.dim) + ", " + source + " " + std::to_string(size) + " of dimension " +
         std::to_string(dim);
}

// Lists folders as well as files, relative to dir. Directory iteration has no fixed order, so the
// names are sorted to let two listings be compared with ==.
std::vector<std::string> files_in(const fs::path& dir) {
  std::vector<std::string> names;
  for (const fs::directory_entry& e : fs::recursive_directory_iterator(dir)) {
    names.push_back(e.path().lexically_relative(dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

// Options of their own would change what the check is asked.
bool has_options(const std::vector<std::string>& args) {
  for (const std::string& a : args) {
    // What follows "--" is a file name even with a leading dash, and a lone "-" is no option
    // either: {"--", "-x"} and {"-"} both give false.
    if (a == "--") return false;
    if (a.size() > 1 && a[0] == '-') return true;
  }
  return false;
}

}  // namespace

marlin_outcome run_marlin(const std::string& work_dir, const std::vector<std::string>& args,
                          const std::string& standard_input) {
  // Standard input and output live in a folder of their own: outside the
  // working directory, whose files the cases check, and apart from every
  // other run, whatever folder the caller gives.
  const scratch_dir io_dir;
  // The default outcome has status -1, which no finished child can yield, so it marks a run that
  // never took place.
  if (io_dir.path().empty()) return {};
  const fs::path& io = io_dir.path();
  const fs::path in_path = io / "stdin", out_path = io / "stdout", err_path = io / "stderr";
  // With files instead of pipes the parent need not feed and drain the child at the same time, and
  // a long output cannot block it.
  spill(in_path, standard_input);
  std::vector<std::string> words = {MARLIN_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  // The pointers refer to the strings inside words, so words must not change or go away before
  // execv. The closing null ends the list, as execv requires.
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  marlin_outcome outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    // 126 stands for a failed setup and 127 below for a failed execv, as in a shell. _exit skips
    // the exit handlers and the buffered output the child inherited from the test process.
    if (in < 0 || out < 0 || err < 0 || chdir(work_dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    // A pending alarm survives execv. Unless the program handles SIGALRM, a run over the limit is
    // killed by signal 14 and reported as status 142.
    alarm(run_time_limit_seconds);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int raw = 0;
  if (pid < 0 || waitpid(pid, &raw, 0) != pid) return outcome;
  // Exit codes pass through unchanged and a signal is moved above 128, so signal 11 gives 139.
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  outcome.output = slurp(out_path);
  outcome.errors = slurp(err_path);
  return outcome;
}

std::string check_disagrees_with_run(const std::string& run_dir, const std::vector<text_file>& files,
                                     const std::vector<std::string>& args,
                                     const std::string& standard_input) {
  scratch_dir scratch;
  if (scratch.path().empty()) return "no scratch directory";
  const fs::path work = scratch.path() / "work";
  fs::create_directory(work);
  for (const text_file& f : files) {
    fs::create_directories((work / f.name).parent_path());
    spill(work / f.name, f.text);
  }
  // Taken after the inputs are written and before the check runs. The captured streams live
  // elsewhere, so any new name comes from the check.
  const std::vector<std::string> before = files_in(work);
  std::vector<std::string> check_args = {"--check"};
  check_args.insert(check_args.end(), args.begin(), args.end());
  const marlin_outcome checked = run_marlin(work.string(), check_args, standard_input);
  if (checked.status != 0) return "check ends with status " + std::to_string(checked.status) +
                                 ":\n" + checked.output;
  for (const std::string& line : lines_of(checked.output)) {
    // The prefix stops at the E to match both "*** ERROR" and "*** Error", which must not appear
    // even when the status is 0.
    if (line.rfind("*** E", 0) == 0) return "check reports an error: " + line;
  }
  if (files_in(work) != before) return "check wrote a file";
  const std::vector<listed_set> sets = listed_sets(checked.output);
  if (sets.empty() || sets[0].role != "Training set: ") return "no training set listed:\n" + checked.output;

  long size = 0, dim = 0;
  const fs::path machine = fs::path(run_dir) / (sets[0].name + ".svm");
  // A run that left no such file, or one without both size lines, is not compared.
  if (fs::is_regular_file(machine) && written_sizes(machine, size, dim)) {
    const std::string p = sizes_problem(sets[0], size, dim, "the run saved");
    if (!p.empty()) return p;
  }
  std::vector<long> tested;
  for (std::size_t k = 1; k < sets.size(); ++k) {
    const listed_set& s = sets[k];
    if (s.role == "Test set    : ") tested.push_back(s.size);
    if (s.role != "Predict set : ") continue;
    int same_name = 0;
    // The count includes the set itself. Sets of one name share a single ".pred" path, so with two
    // of them the file cannot be tied to either and is skipped.
    for (const listed_set& other : sets) same_name += other.role == s.role && other.name == s.name;
    const fs::path predicted = fs::path(run_dir) / (s.name + ".pred");
    if (same_name == 1 && fs::is_regular_file(predicted) && written_sizes(predicted, size, dim)) {
      const std::string p = sizes_problem(s, size, dim, "the run predicted");
      if (!p.empty()) return p;
    }
  }
  if (tested.empty()) return "";
  // The run tests the set read last first.
  std::reverse(tested.begin(), tested.end());
  // A third folder, so that the report run starts from the given files alone.
  scratch_dir again;
  const fs::path report_work = again.path() / "work";
  fs::create_directory(report_work);
  for (const text_file& f : files) {
    fs::create_directories((report_work / f.name).parent_path());
    spill(report_work / f.name, f.text);
  }
  // Slot 0 held "--check"; the other arguments stay the same.
  check_args[0] = "--report";
  const marlin_outcome reported = run_marlin(report_work.string(), check_args, standard_input);
  std::vector<long> counted;
  for (const std::string& line : lines_of(reported.output)) {
    if (line.rfind("Test examples : ", 0) == 0) counted.push_back(std::stol(line.substr(16)));
  }
  // Order and number both matter: sets listed with 10 and then 20 examples must be counted as 20
  // and then 10.
  if (counted != tested) return "the test sets the check lists differ from those the run tests";
  return "";
}

// Both streams only move forward, so each output line can satisfy one expected line. For the
// output "a", "b", "a", expecting "b", "a" succeeds, while expecting "b", "b" returns the second
// "b".
std::string first_missing_line(const std::string& output, const std::string& expected) {
  std::istringstream got(output), want(expected);
  std::string line, wanted;
  while (std::getline(want, wanted)) {
    bool found = false;
    while (!found && std::getline(got, line)) found = (line == wanted);
    // An empty return means nothing is missing, so a missing empty line needs a visible name.
    if (!found) return wanted.empty() ? "(empty line)" : wanted;
  }
  return "";
}

std::string case_name(const ::testing::TestParamInfo<marlin_case>& info) { return info.param.name; }

void PrintTo(const marlin_case& c, std::ostream* out) { *out << c.name; }

TEST_P(marlin_run, GivesTheExpectedOutputAndStatus) {
  const marlin_case& c = GetParam();
  scratch_dir scratch;
  ASSERT_FALSE(scratch.path().empty());
  const fs::path work = scratch.path() / "work";
  fs::create_directory(work);
  for (const text_file& f : c.files) {
    fs::create_directories((work / f.name).parent_path());
    spill(work / f.name, f.text);
  }
  // Modes are set once all files are written, so a read-only file or folder cannot hinder the
  // setup.
  for (const file_mode& m : c.given_modes) {
    ASSERT_EQ(chmod((work / m.name).c_str(), m.mode), 0) << m.name;
  }

  // The child inherits the umask; the test's own is restored at once.
  const mode_t own_umask = c.umask >= 0 ? ::umask(static_cast<mode_t>(c.umask)) : 0;
  const marlin_outcome got = run_marlin(work.string(), c.args, c.standard_input);
  if (c.umask >= 0) ::umask(own_umask);

  EXPECT_EQ(got.status, c.expected_status);
  EXPECT_EQ(got.errors, "") << "marlin writes nothing to the error stream";
  if (c.match == output_match::exact) {
    EXPECT_EQ(got.output, c.expected_output);
  } else {
    EXPECT_EQ(first_missing_line(got.output, c.expected_output), "") << "output was:\n"
                                                                     << got.output;
  }
  for (const std::string& line : c.absent_lines) {
    // The test is inverted here: a non-empty result means the line was not found. Entries must not
    // be empty, since an empty text asks for no line at all.
    EXPECT_NE(first_missing_line(got.output, line), "") << "unexpected line: " << line;
  }
  for (const text_file& f : c.expected_files) {
    // Stops here because a missing file would read as empty and could match an empty expected
    // text.
    ASSERT_TRUE(fs::exists(work / f.name)) << f.name;
    EXPECT_EQ(slurp(work / f.name), f.text) << f.name;
  }
  for (const std::string& name : c.created_files) {
    EXPECT_TRUE(fs::exists(work / name)) << name;
  }
  for (const std::string& name : c.absent_files) {
    EXPECT_FALSE(fs::exists(work / name)) << name;
  }
  for (const file_mode& m : c.expected_modes) {
    struct stat s;
    ASSERT_EQ(stat((work / m.name).c_str(), &s), 0) << m.name;
    // The mask drops the file type and keeps the permission, set-id and sticky bits: 0100644
    // becomes 0644.
    EXPECT_EQ(s.st_mode & 07777, m.mode)
        << m.name << std::oct << ": mode 0" << (s.st_mode & 07777) << ", expected 0" << m.mode;
  }
  // Every input a run accepts passes the check, which reads the same sets.
  if (got.status == 0 && !has_options(c.args)) {
    EXPECT_EQ(check_disagrees_with_run(work.string(), c.files, c.args, c.standard_input), "");
  }
}
