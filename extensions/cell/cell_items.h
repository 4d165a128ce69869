#pragma once
// What the cell cores see of a cell array: its extents and, per element, a
// small record of the array it holds. Bindings build the records from their
// host's cells; tests build them from plain vectors.

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "common/text_span.h"
#include "common/typed_array.h"
#include "common/work_allocator.h"

namespace marlin::ext {

// How much of an element a core needs; a host may charge for each part.
enum class item_detail {
  count,  // present and count
  cls,    // and cls
  value,  // and value
  data,   // present, count, cls and data
};

// One element of a cell array. `present` is false when the cell holds no
// array; then the other members say nothing. Members beyond the detail
// asked for are left at their defaults.
struct cell_item {
  bool present = false;
  class_id cls = class_id::unknown;  // cell, structure and text included
  std::size_t count = 0;             // number of elements
  // Column-major elements; null when not asked for, when count is 0, or when
  // the host could not hand them out.
  const void* data = nullptr;
  // A one-element double or single array's value (widened to double, bits
  // kept); 0 otherwise or when not asked for.
  double value = 0;
};

// The elements of a cell array, column-major.
class cell_view {
 public:
  explicit cell_view(std::vector<std::size_t> dims) : dims_(std::move(dims)) {
    count_ = dims_.empty() ? 0 : 1;
    for (std::size_t d : dims_) count_ *= d;
  }
  virtual ~cell_view() = default;
  cell_view(const cell_view&) = delete;
  cell_view& operator=(const cell_view&) = delete;

  const std::vector<std::size_t>& dims() const noexcept { return dims_; }
  std::size_t size() const noexcept { return count_; }

  // Element k < size(), with the detail asked for. Data stay valid until
  // the next call.
  virtual cell_item item(std::size_t k, item_detail detail) const noexcept = 0;

 private:
  std::vector<std::size_t> dims_;
  std::size_t count_ = 0;
};

// A cell_view over records the caller keeps, one per element.
class cell_records final : public cell_view {
 public:
  cell_records(std::vector<std::size_t> dims, const cell_item* items)
      : cell_view(std::move(dims)), items_(items) {}
  cell_records(std::vector<std::size_t> dims, const std::vector<cell_item>& items)
      : cell_records(std::move(dims), items.data()) {}
  cell_item item(std::size_t k, item_detail detail) const noexcept override {
    cell_item r = items_[k];
    if (detail != item_detail::data) r.data = nullptr;
    if (detail != item_detail::value) r.value = 0;
    if (detail == item_detail::count) r.cls = class_id::unknown;
    return r;
  }

 private:
  const cell_item* items_;
};

// The fixed messages of the cell and text functions.
namespace cell_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* blank_input = "Input argument must be of type cell.";
inline constexpr const char* unit_input = "First input argument must be of type cell.";
inline constexpr const char* explode_input = "First argument must be a 1xN char array.";
inline constexpr const char* join_input = "First input must be a cell array.";
inline constexpr const char* join_element = "All cells must be of type char.";
inline constexpr const char* grid_class = "Numerical data must be double.";
inline constexpr const char* grid_shape = "Input must be a MxN matrix.";
inline constexpr const char* output_creation = "Couldn't allocate memory for output.";
inline constexpr const char* output_pointer = "Invalid pointer of output data.";
inline constexpr const char* temporary = "Error allocating temporary array.";
// An input whose data the host could not hand out.
inline constexpr const char* input_pointer = "Invalid pointer of input data.";
}  // namespace cell_message

// What a core returns: an error (one of cell_message) or the output made by
// the caller's array_factory.
struct cell_result {
  const char* error = nullptr;
  typed_array output;
};

// Creates an output through `outputs`: "Couldn't allocate memory for
// output." when it cannot be created, "Invalid pointer of output data." when
// it has elements but no reachable data. An empty output needs no data.
inline cell_result create_output(array_factory& outputs, class_id cls,
                                 const std::vector<std::size_t>& dims) {
  cell_result r;
  r.output = outputs.create(cls, dims);
  if (r.output.cls == class_id::unknown) {
    r.error = cell_message::output_creation;
  } else if (r.output.data == nullptr && !r.output.empty()) {
    r.error = cell_message::output_pointer;
  }
  return r;
}

}  // namespace marlin::ext
