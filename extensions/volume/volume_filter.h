#pragma once
// volume_filter core: a 3-D convolution with edge replication (general
// kernel), or a threshold mask with an optional 3x3x3 binary erosion or
// dilation (special kernel). No host types: the caller supplies the mask
// function, the working memory and the output arrays.

#include <array>
#include <cstddef>
#include <functional>

#include "common/typed_array.h"
#include "common/work_allocator.h"

namespace marlin::ext {

// The fixed messages the core reports; the binding hands them to the host.
namespace volume_filter_message {
inline constexpr const char* bad_volume = "Bad first input argument.";
inline constexpr const char* bad_kernel = "Bad second argument.";
inline constexpr const char* bad_output_type = "Invalid argument: output type.";
inline constexpr const char* bad_threshold_argument = "Invalid argument: threshold.";
inline constexpr const char* bad_threshold_value = "Invalid threshold value.";
inline constexpr const char* bad_input_class = "Bad input class.";
inline constexpr const char* not_implemented = "Functionality not yet implemented.";
inline constexpr const char* bad_kernel_shape = "Bad special kernel argument.";
inline constexpr const char* bad_kernel_value = "Bad kernel value.";
inline constexpr const char* creating_array = "Error creating array.";
inline constexpr const char* creating_temporary = "Error creating temporary array.";
inline constexpr const char* getting_pointer = "Error getting pointer to array.";
// The mask function broke its contract (wrong class or extents, no data).
inline constexpr const char* bad_mask_result = "Bad mask result.";
}  // namespace volume_filter_message

// One call of the mask function, with the inputs the host function
// "flexmask" receives: (volume, threshold, selector, form [, padded size]).
struct mask_request {
  const typed_array* volume = nullptr;  // V as given
  double threshold = 0;
  double selector = 0;  // -1, 0 or 1 for masks; 2 for the padded copy
  double form = 1;      // 1: logical mask (one byte per element), 2: double values
  bool padded = false;  // whether padded_size is passed (the fifth input)
  std::array<std::size_t, 3> padded_size{};  // [PX PY PZ]
  int outputs = 1;                           // 2 when the count of nonzero mask elements is wanted
};

// What the mask function returns. With a padded size, `array` has exactly
// those extents, holds its result for V at offset ((PX-X)/2, (PY-Y)/2,
// (PZ-Z)/2) and zeros elsewhere; without one it is returned to the user as
// it is. `array` stays owned by the provider and must stay valid until
// run_volume_filter returns; the core may write into a padded array.
struct mask_result {
  typed_array array;
  double count = 0;  // nonzero mask elements; 0 means "not given"
};

// May throw (a host error ends the call); the core is exception-safe.
using mask_provider = std::function<mask_result(const mask_request&)>;

struct volume_filter_result {
  const char* error = nullptr;  // one of volume_filter_message, null on success
  // The output: created by the array_factory, or, when output_from_mask is
  // set (special kernel code 0), the provider's first result unchanged.
  typed_array output;
  bool output_from_mask = false;
};

// out = volume_filter(V, K, outtype, t) on typed arrays.
//
// outtype is the output type code already truncated (0 class of V, 1
// logical, 2 double, 3 single; general kernels only); t the threshold.
// The binding checks argument counts, classes and shapes; the core checks
// again what it relies on, then the threshold against the class of V, the
// kernel size and value, in that order, and reports the first failure.
//
// Working arrays come from `memory` (failure: "Error creating array.").
// The output comes from `outputs`: a view with class unknown means it could
// not be created, a view with a class but null data that its data could not
// be reached ("Error getting pointer to array.").
volume_filter_result run_volume_filter(const typed_array& volume, const typed_array& kernel,
                                       int outtype, double threshold, const mask_provider& masks,
                                       work_allocator& memory, array_factory& outputs);

// Threshold check of a volume class alone: null when t suits the class,
// else "Invalid threshold value." or "Bad input class.".
const char* volume_threshold_error(class_id volume_class, double threshold) noexcept;

}  // namespace marlin::ext
