// Result files are replaced whole or not at all: a committed file holds
// exactly what was written, a failed or abandoned one leaves the earlier
// file and no temporary behind. A new file gets the mode of a plain create, a
// replaced one keeps its own.

#include "common/result_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace marlin {

namespace {

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

int entries_in(const std::string& dir) {
  int n = 0;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) n += e->d_name[0] != '.';
    closedir(d);
  }
  return n;
}

class ResultFile : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/marlin-result-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    name_ = dir_ + "/run.svm";
    std::ofstream(name_) << "earlier result\n";
  }
  void TearDown() override { std::system(("rm -rf " + dir_).c_str()); }
  std::string dir_, name_;
};

TEST_F(ResultFile, CommitReplacesTheFileWhole) {
  {
    result_file f(name_);
    ASSERT_TRUE(f.is_open());
    f.stream() << "new result\n";
    EXPECT_EQ(read_file(name_), "earlier result\n");  // untouched until the commit
    EXPECT_TRUE(f.commit());
  }
  EXPECT_EQ(read_file(name_), "new result\n");
  EXPECT_EQ(entries_in(dir_), 1);
}

TEST_F(ResultFile, AnAbandonedOrFailedFileKeepsTheEarlierOne) {
  {
    result_file f(name_);
    f.stream() << "half a res";
  }  // no commit: the run ended before the file was complete
  EXPECT_EQ(read_file(name_), "earlier result\n");
  {
    result_file f(name_);
    f.stream() << "written, then the stream fails";
    f.stream().setstate(std::ios::badbit);
    EXPECT_FALSE(f.commit());
  }
  EXPECT_EQ(read_file(name_), "earlier result\n");
  EXPECT_EQ(entries_in(dir_), 1);
}

TEST_F(ResultFile, AFolderThatCannotBeWrittenFailsCleanly) {
  result_file f(dir_ + "/no such folder/run.svm");
  EXPECT_FALSE(f.is_open());
  f.stream() << "nowhere";
  EXPECT_FALSE(f.commit());
}

TEST_F(ResultFile, AFullDiskFailsTheCommit) {
  struct stat s;
  if (stat("/dev/full", &s) != 0) GTEST_SKIP() << "no /dev/full";
  // The stream writes through /dev/full, as it would on a full disk.
  result_file f(name_);
  ASSERT_TRUE(f.is_open());
  std::ofstream full("/dev/full");
  f.stream().rdbuf(full.rdbuf());
  f.stream() << std::string(1 << 16, 'x');
  EXPECT_FALSE(f.commit());
  EXPECT_EQ(read_file(name_), "earlier result\n");
}

TEST_F(ResultFile, HeldFilesArePutInPlaceInCommitOrderOnlyAtFinish) {
  held_results held;
  {
    holding_results hold(&held);
    for (const char* text : {"first\n", "second\n"}) {
      result_file f(name_);
      f.stream() << text;
      EXPECT_TRUE(f.commit());
    }
  }
  EXPECT_EQ(read_file(name_), "earlier result\n");
  EXPECT_EQ(entries_in(dir_), 3);  // the two held files beside it
  // Files of this thread are no longer held.
  {
    result_file f(dir_ + "/other");
    f.stream() << "now";
    EXPECT_TRUE(f.commit());
  }
  EXPECT_EQ(read_file(dir_ + "/other"), "now");
  EXPECT_EQ(held.finish(), 0);
  EXPECT_EQ(read_file(name_), "second\n");
  EXPECT_EQ(entries_in(dir_), 2);
}

TEST_F(ResultFile, HeldFilesNeverFinishedLeaveNothingBehind) {
  {
    held_results held;
    holding_results hold(&held);
    result_file f(name_);
    f.stream() << "thrown away";
    EXPECT_TRUE(f.commit());
  }
  EXPECT_EQ(read_file(name_), "earlier result\n");
  EXPECT_EQ(entries_in(dir_), 1);
}

unsigned mode_of(const std::string& path) {
  struct stat s;
  return stat(path.c_str(), &s) == 0 ? s.st_mode & 07777 : 0u;
}

struct mode_case {
  mode_t umask;
  unsigned earlier;  // mode of a file already there; 0: none
  unsigned expected;
};

// A new file gets what a plain create gives under the umask; a replaced one
// keeps its own mode, whatever the umask. Held files are no different.
TEST_F(ResultFile, NewFilesFollowTheUmaskReplacedOnesKeepTheirMode) {
  const std::vector<mode_case> cases = {
      {022, 0, 0644},    {077, 0, 0600},    {002, 0, 0664},    {027, 0, 0640},
      {022, 0640, 0640}, {077, 0664, 0664}, {022, 0600, 0600}, {0, 0604, 0604},
  };
  for (const mode_case& c : cases) {
    for (const bool held : {false, true}) {
      SCOPED_TRACE(::testing::Message() << std::oct << "umask 0" << c.umask << ", earlier 0"
                                        << c.earlier << (held ? ", held" : ""));
      std::remove(name_.c_str());
      if (c.earlier != 0) {
        std::ofstream(name_) << "earlier result\n";
        ASSERT_EQ(chmod(name_.c_str(), c.earlier), 0);
      }
      const mode_t own = umask(c.umask);
      held_results holder;
      {
        holding_results hold(held ? &holder : nullptr);
        result_file f(name_);
        f.stream() << "new result\n";
        EXPECT_TRUE(f.commit());
      }
      EXPECT_EQ(holder.finish(), 0);
      umask(own);
      EXPECT_EQ(read_file(name_), "new result\n");
      EXPECT_EQ(mode_of(name_), c.expected) << std::oct << mode_of(name_);
      EXPECT_EQ(entries_in(dir_), 1);
    }
  }
}

// Writers side by side pick temporary names of their own.
TEST_F(ResultFile, OpenFilesOfOneNameHaveTemporariesOfTheirOwn) {
  std::vector<std::unique_ptr<result_file>> open;
  for (int k = 0; k < 50; ++k) open.push_back(std::make_unique<result_file>(name_));
  for (const auto& f : open) EXPECT_TRUE(f->is_open());
  EXPECT_EQ(entries_in(dir_), 51);
  open.clear();
  EXPECT_EQ(entries_in(dir_), 1);
}

}  // namespace

}  // namespace marlin
