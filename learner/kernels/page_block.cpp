/*
 * Holds an anonymous private memory mapping with a single owner; moving empties the source, so
 * each mapping is released once.
 */
#include "kernels/page_block.h"

#include <sys/mman.h>

namespace marlin {

page_block::page_block(std::size_t doubles) {
  // The bound keeps the byte count from wrapping; a refused request leaves the block null.
  if (doubles == 0 || doubles > static_cast<std::size_t>(-1) / sizeof(double)) return;
  const std::size_t want = doubles * sizeof(double);
  void* p = ::mmap(nullptr, want, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) return;
  data = static_cast<double*>(p);
  bytes = want;
}

page_block& page_block::operator=(page_block&& other) noexcept {
  if (this != &other) {
    reset();
    data = other.data;
    bytes = other.bytes;
    other.data = nullptr;
    other.bytes = 0;
  }
  return *this;
}

void page_block::reset() {
  if (data) ::munmap(data, bytes);
  data = nullptr;
  bytes = 0;
}

}  // namespace marlin
