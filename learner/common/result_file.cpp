#include "common/result_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

namespace marlin {

namespace {

thread_local held_results* thread_holder = nullptr;

constexpr int name_attempts = 100;

// Six letters or digits that no other writer of this moment is likely to
// pick: the process, a serial number of the process and the clock.
std::string temporary_suffix() {
  static std::atomic<unsigned long long> serial{0};
  const auto now = std::chrono::steady_clock::now().time_since_epoch().count();
  unsigned long long mix = static_cast<unsigned long long>(::getpid()) * 0x9E3779B97F4A7C15ULL ^
                           serial.fetch_add(1) * 0xBF58476D1CE4E5B9ULL ^
                           static_cast<unsigned long long>(now);
  const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::string suffix = ".tmp.";
  for (int k = 0; k < 6; ++k) {
    suffix += digits[mix % 36];
    mix /= 36;
  }
  return suffix;
}

// The temporary is created as a plain create would make the file (0666
// less the umask), not with mkstemp's 0600, which would survive the
// rename; O_EXCL makes the name ours. A file about to be replaced lends
// the temporary its own mode.
int create_temporary(const std::string& name, std::string& temporary) {
  for (int attempt = 0; attempt < name_attempts; ++attempt) {
    const std::string candidate = name + temporary_suffix();
    const int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) {
      if (errno == EEXIST) continue;
      return -1;
    }
    struct stat existing;
    if (::stat(name.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
      ::fchmod(fd, existing.st_mode & 07777);
    temporary = candidate;
    return fd;
  }
  return -1;
}

}  // namespace

result_file::result_file(std::string name) : name_(std::move(name)) {
  const int fd = create_temporary(name_, temporary_);
  if (fd < 0) return;
  ::close(fd);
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
  // Closing can fail too, so the stream is tested again after it.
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
    // The holder now owns the temporary file; this keeps the destructor from deleting it.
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
  // Emptied so that the destructor does not try to remove these names again.
  files.clear();
  return failed;
}

holding_results::holding_results(held_results* holder) : before(thread_holder) {
  thread_holder = holder;
}

holding_results::~holding_results() { thread_holder = before; }

}  // namespace marlin
