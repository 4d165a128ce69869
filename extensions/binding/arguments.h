#ifndef MARLIN_EXT_BINDING_ARGUMENTS_H
#define MARLIN_EXT_BINDING_ARGUMENTS_H

// Reading host arguments into the cores' views, and building small host
// arguments for calls of host functions by name.

#include <cstddef>
#include <initializer_list>

#include "binding/call_arrays.h"
#include "binding/host_classes.h"
#include "common/typed_array.h"
#include "mex.h"

namespace marlin::ext::binding {

// A view of a host array's class, extents and the given data pointer.
inline typed_array view_of(const mxArray* a, void* data) {
  typed_array v;
  v.cls = to_core_class(mxGetClassID(a));
  const mwSize n = mxGetNumberOfDimensions(a);
  const mwSize* d = mxGetDimensions(a);
  for (mwSize i = 0; i < n; ++i) v.dims.push_back(static_cast<std::size_t>(d[i]));
  v.data = data;
  return v;
}

// Real and full: neither complex nor sparse.
inline bool is_real_full(const mxArray* a) { return !mxIsComplex(a) && !mxIsSparse(a); }

// A real full numeric or logical array.
inline bool is_plain_numeric(const mxArray* a) {
  return (mxIsNumeric(a) || mxIsLogical(a)) && is_real_full(a);
}

// A real double scalar that is neither infinite nor NaN; false otherwise.
inline bool read_scalar(const mxArray* a, double& value) {
  if (!mxIsDouble(a) || !is_real_full(a) || mxGetNumberOfElements(a) != 1) return false;
  const double* p = mxGetPr(a);
  if (p == nullptr) return false;
  value = *p;
  return !mxIsInf(value) && !mxIsNaN(value);
}

// A 1xN double row with the given values, kept in `arrays`. Null when the
// array cannot be created (`*data_missing` is set when it was created but
// its data cannot be reached).
inline mxArray* double_row(std::initializer_list<double> values, call_arrays& arrays,
                           bool* data_missing = nullptr) {
  mxArray* a = mxCreateDoubleMatrix(1, static_cast<mwSize>(values.size()), mxREAL);
  if (a == nullptr) return nullptr;
  arrays.keep(a);
  double* p = mxGetPr(a);
  if (p == nullptr) {
    if (data_missing != nullptr) *data_missing = true;
    return nullptr;
  }
  for (double v : values) *p++ = v;
  return a;
}

}  // namespace marlin::ext::binding

#endif
