#pragma once
// The host function "flexmask" on typed arrays, free of any host type: our
// stand-in host calls it by name, and GNU Octave gets it as flexmask.mex
// (extensions/octave/flexmask_mex.cpp). The rules are in FLEXMASK.md.

#include <cstddef>

#include "common/typed_array.h"
#include "common/work_allocator.h"

namespace marlin::ext {

namespace flexmask_message {
inline constexpr const char* bad_arguments = "flexmask: bad number of arguments.";
inline constexpr const char* bad_volume = "flexmask: bad volume.";
inline constexpr const char* bad_threshold = "flexmask: bad threshold.";
inline constexpr const char* bad_selector = "flexmask: bad selector.";
inline constexpr const char* bad_form = "flexmask: bad form.";
inline constexpr const char* bad_size = "flexmask: bad size.";
inline constexpr const char* out_of_memory = "flexmask: out of memory.";
// Hosts that name the failing function themselves drop this much.
inline constexpr std::size_t name_length = sizeof("flexmask: ") - 1;
}  // namespace flexmask_message

struct flexmask_result {
  const char* error = nullptr;  // one of flexmask_message, null on success
  typed_array mask;             // created by the array_factory
  double count = 0;             // nonzero elements of mask
};

// [M, N] = flexmask(V, t, selector, form [, size]) with `inputs` the views
// of the nin arguments as passed (a view of class unknown for anything the
// host holds that is not a plain real array) and nout the outputs asked for.
// The mask is the one output created through `outputs`, whose arrays are
// zero-filled; N is counted only when nout is 2.
flexmask_result run_flexmask(int nout, int nin, const typed_array* const inputs[],
                             array_factory& outputs) noexcept;

}  // namespace marlin::ext
