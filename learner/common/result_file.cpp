#include "common/result_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <utility>
#include <vector>

namespace marlin {

namespace {
thread_local held_results* thread_holder = nullptr;
}

result_file::result_file(std::string name) : name_(std::move(name)) {
  std::vector<char> pattern(name_.begin(), name_.end());
  const std::string suffix = ".tmp.XXXXXX";
  pattern.insert(pattern.end(), suffix.begin(), suffix.end());
  pattern.push_back('\0');
  const int fd = mkstemp(pattern.data());
  if (fd < 0) return;
  ::close(fd);
  temporary_ = pattern.data();
  out_.open(temporary_, std::ios::out | std::ios::trunc);
  if (!out_.is_open()) discard();
}

result_file::~result_file() {
  if (!committed_) discard();
}

void result_file::discard() {
  if (out_.is_open()) out_.close();
  if (!temporary_.empty()) std::remove(temporary_.c_str());
  temporary_.clear();
}

bool result_file::commit() {
  if (!out_.is_open()) return false;
  out_.flush();
  const bool written = out_.good();
  out_.close();
  if (!written || out_.fail()) {
    discard();
    return false;
  }
  // The data must be on the disk before the name points at them.
  const int fd = ::open(temporary_.c_str(), O_RDONLY);
  const bool synced = fd >= 0 && ::fsync(fd) == 0;
  if (fd >= 0) ::close(fd);
  if (!synced) {
    discard();
    return false;
  }
  if (thread_holder) {
    thread_holder->files.emplace_back(temporary_, name_);
    committed_ = true;
    return true;
  }
  if (std::rename(temporary_.c_str(), name_.c_str()) != 0) {
    discard();
    return false;
  }
  committed_ = true;
  return true;
}

held_results::~held_results() {
  for (const auto& f : files) std::remove(f.first.c_str());
}

int held_results::finish() {
  int failed = 0;
  for (const auto& [temporary, name] : files) {
    if (std::rename(temporary.c_str(), name.c_str()) != 0) {
      std::remove(temporary.c_str());
      ++failed;
    }
  }
  files.clear();
  return failed;
}

holding_results::holding_results(held_results* holder) : before(thread_holder) {
  thread_holder = holder;
}

holding_results::~holding_results() { thread_holder = before; }

}  // namespace marlin
