#pragma once
// layer_composite core: an RGB image from a background colour and a list
// of layers (grey or RGB, constant or per-pixel opacity) blended over it in
// list order in single precision.

#include <cstdint>
#include <vector>

#include "common/typed_array.h"
#include "common/work_allocator.h"

namespace marlin::ext {

namespace layer_composite_message {
inline constexpr const char* bad_count = "Bad number of input/output arguments.";
inline constexpr const char* not_struct = "Input must be of type struct.";
inline constexpr const char* field_missing = "Required field missing.";
inline constexpr const char* layer_not_struct = ".Layer field must be of type struct.";
inline constexpr const char* layer_fields = ".Layer field must have subfields .Pixel and .Alpha.";
inline constexpr const char* background = "Invalid .Background field.";
inline constexpr const char* background_type = "Invalid .Background field datatype.";
inline constexpr const char* height = "Invalid .Height field.";
inline constexpr const char* height_type = "Invalid .Height field datatype.";
inline constexpr const char* width = "Invalid .Width field.";
inline constexpr const char* width_type = "Invalid .Width field datatype.";
inline constexpr const char* creating_output = "Error creating output mxArray.";
inline constexpr const char* output_data = "Error getting data pointer to output mxArray.";
inline constexpr const char* allocating_accumulator = "Error allocating temp buffer.";
inline constexpr const char* layer_types = "Invalid .Pixel/.Alpha field types/dims.";
inline constexpr const char* layer_sizes = "Invalid .Pixel/.Alpha field sizes.";
}  // namespace layer_composite_message

// One layer: "Pixel" (uint8, H*W grey or 3*H*W RGB elements) and "Alpha"
// (double, 1 or H*W elements). A view of class unknown stands for a
// missing value.
struct scene_layer {
  typed_array pixel;
  typed_array alpha;
};

struct layer_composite_result {
  const char* error = nullptr;  // one of layer_composite_message, null on success
  typed_array output;           // uint8 H x W x 3
};

// rgb = layer_composite(scene) on typed arrays.
//
// W and H are width and height truncated toward zero; each must be a
// number whose integer part lies in [0, 2^31 - 1] (else "Invalid .Width
// field." or "Invalid .Height field."). Every pixel and channel starts at
// the background value; layer by layer, with a = alpha as single and
// b = 1 - a, acc = b * acc + a * p in single precision. The output byte is
// acc + 0.5 truncated toward zero, its low 8 bits (no clamping; 0 where
// that integer is beyond 64 bits or acc is NaN). Each layer is checked,
// in list order, before anything is blended. The accumulator comes from
// `memory`, the output from `arrays`.
layer_composite_result composite_layers(double width, double height,
                                        const std::uint8_t background[3],
                                        const std::vector<scene_layer>& layers,
                                        work_allocator& memory, array_factory& arrays);

}  // namespace marlin::ext
