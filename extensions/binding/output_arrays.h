#ifndef MARLIN_EXT_BINDING_OUTPUT_ARRAYS_H
#define MARLIN_EXT_BINDING_OUTPUT_ARRAYS_H

// Creating an array that a call may hand back to its caller: zero-filled,
// null on failure, as mxCreateNumericArray and its kin.
//
// GNU Octave copies an array made by mxCreate* into storage of its own when a
// call returns it (and a second time when a function called by name returns
// one to another module). An array made by its own zeros() or false() is
// handed over as it is, and its data are reached without a copy. So large
// arrays are made that way there; everywhere else, and for small arrays,
// where the extra call would cost more than the copy, mxCreate* as usual.

#include <cstddef>
#include <vector>

#include "binding/host_classes.h"
#include "common/typed_array.h"
#include "mex.h"

namespace marlin::ext::binding {

namespace detail {

inline mxArray* created_by_mx(class_id cls, const std::vector<mwSize>& extents) {
  const mwSize n = static_cast<mwSize>(extents.size());
  if (cls == class_id::logical) return mxCreateLogicalArray(n, extents.data());
  if (cls == class_id::text) return mxCreateCharArray(n, extents.data());
  return mxCreateNumericArray(n, extents.data(), to_host_class(cls), mxREAL);
}

#if defined(HAVE_OCTAVE)
// From this size on, Octave's copy of a returned array costs more than one
// call of its zeros().
inline constexpr std::size_t owned_from_bytes = std::size_t{1} << 20;

inline const char* octave_class_name(class_id cls) {
  switch (cls) {
    case class_id::float64:
      return "double";
    case class_id::float32:
      return "single";
    case class_id::int8:
      return "int8";
    case class_id::uint8:
      return "uint8";
    case class_id::int16:
      return "int16";
    case class_id::uint16:
      return "uint16";
    case class_id::int32:
      return "int32";
    case class_id::uint32:
      return "uint32";
    default:
      return nullptr;
  }
}

// Octave drops trailing singleton extents; compare as if each array had as
// many extents as the longer one, the missing ones 1.
inline bool has_extents(const mxArray* a, const std::vector<mwSize>& extents) {
  const std::size_t n = static_cast<std::size_t>(mxGetNumberOfDimensions(a));
  const mwSize* d = mxGetDimensions(a);
  for (std::size_t i = 0; i < n || i < extents.size(); ++i) {
    const mwSize got = i < n ? d[i] : 1, want = i < extents.size() ? extents[i] : 1;
    if (got != want) return false;
  }
  return true;
}

// builtin("zeros", extents, class) or builtin("false", extents), so that a
// user's own zeros.m cannot stand in. Null when anything is not as asked.
inline mxArray* created_by_octave(class_id cls, const std::vector<mwSize>& extents) {
  const char* class_name = octave_class_name(cls);
  if (cls != class_id::logical && class_name == nullptr) return nullptr;
  mxArray* in[3] = {mxCreateString(cls == class_id::logical ? "false" : "zeros"),
                    mxCreateDoubleMatrix(1, static_cast<mwSize>(extents.size()), mxREAL),
                    class_name != nullptr ? mxCreateString(class_name) : nullptr};
  const int nin = class_name != nullptr ? 3 : 2;
  mxArray* out[1] = {nullptr};
  bool ready = in[0] != nullptr && in[1] != nullptr && (nin == 2 || in[2] != nullptr);
  if (ready) {
    double* p = mxGetPr(in[1]);
    ready = p != nullptr;
    for (std::size_t i = 0; ready && i < extents.size(); ++i)
      p[i] = static_cast<double>(extents[i]);
  }
  if (ready) {
    mxArray* raised = mexCallMATLABWithTrap(1, out, nin, in, "builtin");
    if (raised != nullptr) {
      mxDestroyArray(raised);
      out[0] = nullptr;
    }
  }
  for (mxArray* a : in)
    if (a != nullptr) mxDestroyArray(a);
  mxArray* a = out[0];
  if (a != nullptr && (mxGetClassID(a) != to_host_class(cls) || !has_extents(a, extents) ||
                       mxIsComplex(a) || mxIsSparse(a) || mxGetData(a) == nullptr)) {
    mxDestroyArray(a);
    a = nullptr;
  }
  return a;
}
#endif

}  // namespace detail

inline mxArray* create_output_array(class_id cls, const std::vector<mwSize>& extents) {
#if defined(HAVE_OCTAVE)
  std::size_t bytes = element_size(cls);
  bool fits = true;
  for (mwSize e : extents) fits = fits && !__builtin_mul_overflow(bytes, e, &bytes);
  if (fits && extents.size() >= 2 && bytes >= detail::owned_from_bytes) {
    if (mxArray* a = detail::created_by_octave(cls, extents)) return a;
  }
#endif
  return detail::created_by_mx(cls, extents);
}

}  // namespace marlin::ext::binding

#endif
