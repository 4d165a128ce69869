#include "marlin_run.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>

namespace fs = std::filesystem;

namespace {

std::string slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void spill(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary);
  out << text;
}

// A scratch directory that removes itself.
class scratch_dir {
 public:
  scratch_dir() {
    std::string pattern = (fs::temp_directory_path() / "marlin_e2e_XXXXXX").string();
    if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
  }
  ~scratch_dir() {
    std::error_code ec;
    if (!path_.empty()) fs::remove_all(path_, ec);
  }
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// A run that hangs is killed instead of stalling the suite.
constexpr unsigned run_time_limit_seconds = 300;

}  // namespace

marlin_outcome run_marlin(const std::string& work_dir, const std::vector<std::string>& args,
                          const std::string& standard_input) {
  const fs::path io = fs::path(work_dir).parent_path();
  const fs::path in_path = io / "stdin", out_path = io / "stdout", err_path = io / "stderr";
  spill(in_path, standard_input);
  std::vector<std::string> words = {MARLIN_BINARY};
  words.insert(words.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& w : words) argv.push_back(w.data());
  argv.push_back(nullptr);

  marlin_outcome outcome;
  const pid_t pid = fork();
  if (pid == 0) {
    const int in = open(in_path.c_str(), O_RDONLY);
    const int out = open(out_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const int err = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (in < 0 || out < 0 || err < 0 || chdir(work_dir.c_str()) != 0) _exit(126);
    dup2(in, 0);
    dup2(out, 1);
    dup2(err, 2);
    alarm(run_time_limit_seconds);
    execv(argv[0], argv.data());
    _exit(127);
  }
  int raw = 0;
  if (pid < 0 || waitpid(pid, &raw, 0) != pid) return outcome;
  outcome.status = WIFEXITED(raw) ? WEXITSTATUS(raw) : 128 + WTERMSIG(raw);
  outcome.output = slurp(out_path);
  outcome.errors = slurp(err_path);
  return outcome;
}

std::string first_missing_line(const std::string& output, const std::string& expected) {
  std::istringstream got(output), want(expected);
  std::string line, wanted;
  while (std::getline(want, wanted)) {
    bool found = false;
    while (!found && std::getline(got, line)) found = (line == wanted);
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

  const marlin_outcome got = run_marlin(work.string(), c.args, c.standard_input);

  EXPECT_EQ(got.status, c.expected_status);
  EXPECT_EQ(got.errors, "") << "marlin writes nothing to the error stream";
  if (c.match == output_match::exact) {
    EXPECT_EQ(got.output, c.expected_output);
  } else {
    EXPECT_EQ(first_missing_line(got.output, c.expected_output), "") << "output was:\n"
                                                                     << got.output;
  }
  for (const std::string& line : c.absent_lines) {
    EXPECT_NE(first_missing_line(got.output, line), "") << "unexpected line: " << line;
  }
  for (const text_file& f : c.expected_files) {
    ASSERT_TRUE(fs::exists(work / f.name)) << f.name;
    EXPECT_EQ(slurp(work / f.name), f.text) << f.name;
  }
  for (const std::string& name : c.created_files) {
    EXPECT_TRUE(fs::exists(work / name)) << name;
  }
  for (const std::string& name : c.absent_files) {
    EXPECT_FALSE(fs::exists(work / name)) << name;
  }
}
