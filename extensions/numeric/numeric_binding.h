#pragma once
// What the numeric bindings share: host-created double outputs checked with
// the caller's messages, input data, and the bits of the host's NaN.

#include <cstdint>
#include <cstring>
#include <vector>

#include "mex.h"

namespace marlin::ext::numeric_binding {

// A real full array: neither complex nor sparse.
inline bool is_real_full(const mxArray* a) { return !mxIsComplex(a) && !mxIsSparse(a); }

// A zero-filled double array of the given extents; a failed creation ends
// the call with `no_array`, a non-empty array without data with `no_data`.
inline mxArray* double_array(const std::vector<mwSize>& dims, const char* no_array,
                             const char* no_data, double** data) {
  mxArray* a =
      mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), mxDOUBLE_CLASS, mxREAL);
  if (a == nullptr) mexErrMsgTxt(no_array);
  *data = nullptr;
  if (mxGetNumberOfElements(a) != 0) {
    *data = mxGetPr(a);
    if (*data == nullptr) mexErrMsgTxt(no_data);
  }
  return a;
}

inline mxArray* double_matrix(mwSize m, mwSize n, const char* no_array, const char* no_data,
                              double** data) {
  return double_array({m, n}, no_array, no_data, data);
}

// An input's data; null only for an empty input. A host that cannot reach
// a non-empty input's data ends the call with `no_data`.
inline void* input_data(const mxArray* a, const char* no_data) {
  if (mxGetNumberOfElements(a) == 0) return nullptr;
  void* data = mxGetData(a);
  if (data == nullptr) mexErrMsgTxt(no_data);
  return data;
}

inline constexpr const char* no_input_data = "Invalid data pointer in input argument.";

inline std::uint64_t host_nan_bits() {
  const double nan = mxGetNaN();
  std::uint64_t bits;
  std::memcpy(&bits, &nan, sizeof bits);
  return bits;
}

inline std::vector<std::size_t> extents_of(const mxArray* a) {
  const mwSize n = mxGetNumberOfDimensions(a);
  const mwSize* d = mxGetDimensions(a);
  return std::vector<std::size_t>(d, d + n);
}

}  // namespace marlin::ext::numeric_binding
