// Result files are replaced whole or not at all: a committed file holds
// exactly what was written, a failed or abandoned one leaves the earlier
// file and no temporary behind.

#include "common/result_file.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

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

}  // namespace

}  // namespace marlin
