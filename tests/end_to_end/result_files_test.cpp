// Result files are never lost or left half written: a result that cannot
// be written (here: a folder stands where the file would go) is reported,
// the run ends with its own last line and status 2 instead of claiming
// success, and no temporary file is left behind.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "marlin_run.h"

namespace fs = std::filesystem;

namespace {

// Runs marlin once per case on six training, two test and two prediction examples, with folders
// already standing under none, one or all four of the result file names. A blocked_case row
// supplies the folder names and the messages expected for them. The test body builds the
// directory, runs the program, then holds output, directory contents and status against that row,
// so a new case needs only a new row.
const char* const training =
    "@parameters\npattern\nverbosity 2\n@kernel\ntype dot\n@examples\n"
    "1 2 1\n-1 0 0\n1 3 1\n-1 1 0\n1 2.5 2\n-1 0.5 0.2\n";
const char* const testing = "@examples\n1 2 2\n-1 0 1\n";
const char* const predicting = "@examples\nformat x\n2 2\n0 1\n";

struct blocked_case {
  const char* name;
  std::vector<std::string> blocked;  // folders made where these files would go
  std::vector<std::string> messages;
};

class ResultFiles : public ::testing::TestWithParam<blocked_case> {};

TEST_P(ResultFiles, AnUnwrittenResultEndsTheRunWithStatusTwo) {
  const blocked_case& c = GetParam();
  std::string pattern = (fs::temp_directory_path() / "marlin_results_XXXXXX").string();
  // mkdtemp replaces the X's inside pattern itself, so root must be taken from it only after this
  // call.
  ASSERT_NE(mkdtemp(pattern.data()), nullptr);
  const fs::path root = pattern, work = root / "run";
  fs::create_directory(work);
  std::ofstream(work / "train.mar") << training;
  std::ofstream(work / "test.mar") << testing;
  std::ofstream(work / "new.mar") << predicting;
  // Made before the run starts. A folder also blocks a user with full rights, whom permission bits
  // would not stop.
  for (const std::string& b : c.blocked) fs::create_directory(work / b);

  const marlin_outcome o = run_marlin(work.string(), {"train.mar", "test.mar", "new.mar"}, "");
  for (const std::string& m : c.messages)
    EXPECT_NE(o.output.find(m + "\n"), std::string::npos) << m << "\n" << o.output;
  std::size_t results = 0;
  for (const fs::directory_entry& e : fs::directory_iterator(work)) {
    const std::string name = e.path().filename().string();
    EXPECT_EQ(name.find(".tmp."), std::string::npos) << "left behind: " << name;
    // Adds 1 for a name that matches and 0 otherwise; a blocking folder counts like a file, since
    // only the name is compared.
    results += name == "train.mar.svm" || name == "new.mar.pred" || name == "accuracy.dat" ||
               name == "wtest.dat";
  }
  EXPECT_EQ(results, 4u);  // written or blocked, each is there once
  if (c.blocked.empty()) {
    EXPECT_EQ(o.status, 0);
    EXPECT_NE(o.output.find("marlin ended successfully.\n"), std::string::npos);
  } else {
    EXPECT_EQ(o.status, 2) << o.output;
    EXPECT_EQ(o.output.find("marlin ended successfully."), std::string::npos);
    const std::string last = "*** ERROR: " + std::to_string(c.blocked.size()) +
                             " result file(s) could not be written, the results of this run "
                             "are incomplete.\n";
    // The size is compared first: with a shorter output the unsigned subtraction would wrap and
    // compare would throw.
    EXPECT_TRUE(o.output.size() >= last.size() &&
                o.output.compare(o.output.size() - last.size(), last.size(), last) == 0)
        << o.output;
  }
  std::error_code ec;
  fs::remove_all(root, ec);
}

// The last case lists two of its four messages; the count in the final line, 4, covers the rest.
INSTANTIATE_TEST_SUITE_P(
    Blocked, ResultFiles,
    ::testing::Values(
        blocked_case{"none", {}, {}},
        blocked_case{
            "machine", {"train.mar.svm"}, {"*** ERROR: Could not write file \"train.mar.svm\""}},
        blocked_case{
            "predictions", {"new.mar.pred"}, {"*** ERROR: Could not write file \"new.mar.pred\""}},
        blocked_case{"accuracy", {"accuracy.dat"}, {"WARNING: could not write file accuracy.dat"}},
        blocked_case{"weights", {"wtest.dat"}, {"WARNING: could not write file wtest.dat"}},
        blocked_case{"all four",
                     {"train.mar.svm", "new.mar.pred", "accuracy.dat", "wtest.dat"},
                     {"*** ERROR: Could not write file \"train.mar.svm\"",
                      "WARNING: could not write file wtest.dat"}}),
    [](const ::testing::TestParamInfo<blocked_case>& i) {
      std::string n = i.param.name;
      // Test names may hold only letters, digits and underscores, so "all four" becomes all_four.
      for (char& ch : n)
        if (ch == ' ') ch = '_';
      return n;
    });

}  // namespace
