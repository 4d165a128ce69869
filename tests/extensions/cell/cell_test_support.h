#pragma once
// Test doubles for the cell cores: outputs kept by the test (with failures
// on request), and code-unit texts from literals.

#include <algorithm>
#include <cstddef>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "cell/cell_items.h"
#include "common/work_allocator.h"

namespace marlin::ext::test {

// Outputs owned by the factory. fail_creation makes create return a view of
// class unknown; no_data a view with its class and null data.
class kept_outputs final : public array_factory {
 public:
  bool fail_creation = false;
  bool no_data = false;
  std::size_t created = 0;

  typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept override {
    ++created;
    if (fail_creation) return typed_array{};
    typed_array v{cls, dims, nullptr};
    if (no_data) return v;
    blocks_.emplace_back(std::max<std::size_t>(1, v.numel() * element_size(cls)));
    v.data = blocks_.back().data();
    return v;
  }

 private:
  std::vector<std::vector<unsigned char>> blocks_;
};

// Heap blocks, counted; the k-th allocation (1-based) fails when fail_at = k.
class counting_memory final : public work_allocator {
 public:
  std::size_t fail_at = 0;
  std::size_t calls = 0;
  std::size_t live = 0;
  void* allocate_zeroed(std::size_t count, std::size_t size) noexcept override {
    ++calls;
    if (calls == fail_at) return nullptr;
    void* p = heap_.allocate_zeroed(count, size);
    if (p != nullptr) ++live;
    return p;
  }
  void free(void* block) noexcept override {
    if (block != nullptr) --live;
    heap_.free(block);
  }

 private:
  heap_allocator heap_;
};

using units = std::vector<code_unit>;

inline units to_units(std::u16string_view s) { return units(s.begin(), s.end()); }

inline text_span span_of(const units& u) { return text_span{u.data(), u.size()}; }

// The code units of a text output.
inline units units_of(const typed_array& t) {
  const auto* p = t.as<code_unit>();
  return p == nullptr ? units{} : units(p, p + t.numel());
}

// Printable form for failure messages: non-ASCII units as \uXXXX.
inline std::string shown(const units& u) {
  std::string s;
  const char* hex = "0123456789abcdef";
  for (code_unit c : u) {
    if (c >= 32 && c < 127) {
      s += static_cast<char>(c);
    } else {
      s += "\\u";
      for (int shift = 12; shift >= 0; shift -= 4) s += hex[(c >> shift) & 15];
    }
  }
  return s;
}

// Element records over values the test keeps alive.
inline cell_item absent() { return cell_item{}; }

template <class T>
cell_item holding(class_id cls, const std::vector<T>& values) {
  cell_item e{true, cls, values.size(), values.empty() ? nullptr : values.data()};
  if (values.size() == 1 && (cls == class_id::float64 || cls == class_id::float32))
    e.value = static_cast<double>(values[0]);
  return e;
}

inline cell_item text_item(const units& u) { return holding(class_id::text, u); }

}  // namespace marlin::ext::test
