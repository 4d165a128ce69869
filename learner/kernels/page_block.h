#ifndef MARLIN_KERNELS_PAGE_BLOCK_H
#define MARLIN_KERNELS_PAGE_BLOCK_H

#include <cstddef>

namespace marlin {

// A block of doubles mapped straight from the system and unmapped when it
// goes: the allocator keeps a large freed block for later requests, so a
// run that binds many sets in turn (the pairs of a multi-class machine, on
// every thread) would hold the largest of each thread's blocks to its end.
// Pages are zero and cost nothing until written. Null when the system has
// no room.
class page_block {
 public:
  page_block() = default;
  explicit page_block(std::size_t doubles);
  page_block(const page_block&) = delete;
  page_block& operator=(const page_block&) = delete;
  page_block(page_block&& other) noexcept { *this = static_cast<page_block&&>(other); }
  page_block& operator=(page_block&& other) noexcept;
  ~page_block() { reset(); }

  double* get() const { return data; }
  explicit operator bool() const { return data != nullptr; }
  void reset();

 private:
  double* data = nullptr;
  std::size_t bytes = 0;
};

}  // namespace marlin

#endif
