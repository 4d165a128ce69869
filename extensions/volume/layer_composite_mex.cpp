// rgb = layer_composite(scene): host binding of composite_layers. Reads the
// first element of the scene struct and the layers' fields, with the
// struct checks and their messages in order; the layer checks are the
// core's.

#include <vector>

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "mex.h"
#include "volume/layer_composite.h"
#include "volume/volume_binding.h"

namespace {

using marlin::ext::scene_layer;
using marlin::ext::typed_array;
using marlin::ext::binding::is_real_full;
namespace msg = marlin::ext::layer_composite_message;
namespace vb = marlin::ext::volume_binding;

bool has_field(const mxArray* s, const char* name) { return mxGetFieldNumber(s, name) >= 0; }

// The field of the scene's first element; null when the scene is empty.
const mxArray* field(const mxArray* s, const char* name) {
  return mxGetNumberOfElements(s) == 0 ? nullptr : mxGetField(s, 0, name);
}

std::size_t elements(const mxArray* a) { return a != nullptr ? mxGetNumberOfElements(a) : 0; }

// A one-element double field: its value, or the message for the first
// check it fails (count, then class).
const char* read_extent(const mxArray* a, const char* bad, const char* bad_type, double& v) {
  if (elements(a) != 1) return bad;
  if (!mxIsDouble(a) || !is_real_full(a)) return bad_type;
  const double* p = mxGetPr(a);
  if (p == nullptr) return bad;
  v = *p;
  return nullptr;
}

// A field value as the core sees it: class unknown when absent, or when
// its data cannot be reached.
typed_array layer_value(const mxArray* a) {
  if (a == nullptr || !is_real_full(a)) return typed_array{};
  void* data = mxGetData(a);
  typed_array v = marlin::ext::binding::view_of(a, data);
  if (data == nullptr && v.numel() != 0) v.cls = marlin::ext::class_id::unknown;
  return v;
}

const char* read_scene(const mxArray* scene, double& width, double& height,
                       std::uint8_t background[3], const mxArray*& layer) {
  if (!mxIsStruct(scene)) return msg::not_struct;
  if (!has_field(scene, "Layer") || !has_field(scene, "Background") ||
      !has_field(scene, "Height") || !has_field(scene, "Width"))
    return msg::field_missing;
  layer = field(scene, "Layer");
  if (layer == nullptr || !mxIsStruct(layer)) return msg::layer_not_struct;
  if (!has_field(layer, "Pixel") || !has_field(layer, "Alpha")) return msg::layer_fields;
  const mxArray* bg = field(scene, "Background");
  if (elements(bg) != 3) return msg::background;
  if (!mxIsUint8(bg)) return msg::background_type;
  const auto* b = static_cast<const std::uint8_t*>(mxGetData(bg));
  if (b == nullptr) return msg::background;
  for (int c = 0; c < 3; ++c) background[c] = b[c];
  if (const char* e = read_extent(field(scene, "Height"), msg::height, msg::height_type, height))
    return e;
  return read_extent(field(scene, "Width"), msg::width, msg::width_type, width);
}

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || nlhs > 1) {
    mexErrMsgTxt(msg::bad_count);
    return;
  }
  double width = 0, height = 0;
  std::uint8_t background[3] = {0, 0, 0};
  const mxArray* layer = nullptr;
  if (const char* e = read_scene(prhs[0], width, height, background, layer)) {
    mexErrMsgTxt(e);
    return;
  }
  std::vector<scene_layer> layers(mxGetNumberOfElements(layer));
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const auto index = static_cast<mwIndex>(i);
    layers[i].pixel = layer_value(mxGetField(layer, index, "Pixel"));
    layers[i].alpha = layer_value(mxGetField(layer, index, "Alpha"));
  }

  marlin::ext::binding::call_arrays arrays;
  marlin::ext::binding::held_host_error held;
  marlin::ext::binding::host_memory memory(held);
  vb::ordered_outputs outputs(arrays, held);
  const marlin::ext::layer_composite_result r =
      marlin::ext::composite_layers(width, height, background, layers, memory, outputs);
  vb::rethrow_held(arrays, held);
  if (r.error != nullptr) {
    vb::fail(arrays, r.error);
    return;
  }
  plhs[0] = outputs[0];
}
