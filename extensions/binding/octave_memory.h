#ifndef MARLIN_EXT_BINDING_OCTAVE_MEMORY_H
#define MARLIN_EXT_BINDING_OCTAVE_MEMORY_H

// Working memory of the Octave faces. A large zeroed block (a mesh's pair
// table runs to megabytes) is mapped afresh and asked for in huge pages:
// the system then zeroes it with a few faults instead of one per page, which
// otherwise costs more than the work on it. Small blocks come from calloc.

#include <sys/mman.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "common/work_allocator.h"

namespace marlin::ext::octave_face {

class octave_memory final : public work_allocator {
 public:
  octave_memory() = default;
  octave_memory(const octave_memory&) = delete;
  octave_memory& operator=(const octave_memory&) = delete;
  ~octave_memory() override {
    for (const mapping& m : mapped_) munmap(m.base, m.length);
  }

  void* allocate_zeroed(std::size_t count, std::size_t size) noexcept override {
    std::size_t bytes = 0;
    if (count == 0 || size == 0) return std::calloc(1, 1);
    if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
    if (bytes < huge_page) return std::calloc(count, size);
    return map(bytes);
  }

  void free(void* block) noexcept override {
    for (auto it = mapped_.begin(); it != mapped_.end(); ++it)
      if (it->block == block) {
        munmap(it->base, it->length);
        mapped_.erase(it);
        return;
      }
    std::free(block);
  }

 private:
  static constexpr std::size_t huge_page = std::size_t{2} << 20;

  struct mapping {
    void* block;
    void* base;
    std::size_t length;
  };

  // A fresh zeroed mapping with a huge-page aligned start; null on failure.
  void* map(std::size_t bytes) noexcept {
    try {
      mapped_.reserve(mapped_.size() + 1);
    } catch (...) {
      return nullptr;
    }
    const std::size_t length = bytes + huge_page;
    void* base = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (base == MAP_FAILED) return nullptr;
    const auto at = reinterpret_cast<std::uintptr_t>(base);
    void* block = reinterpret_cast<void*>((at + huge_page - 1) & ~(huge_page - 1));
    madvise(block, bytes, MADV_HUGEPAGE);  // advice only: a refusal changes nothing
    mapped_.push_back({block, base, length});
    return block;
  }

  std::vector<mapping> mapped_;
};

}  // namespace marlin::ext::octave_face

#endif
