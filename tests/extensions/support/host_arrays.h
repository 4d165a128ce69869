/*
 * Builds host arrays of a chosen class and shape from doubles, and reads such arrays back as
 * doubles so that tests can compare plain vectors. make_array allocates through the host, then
 * store_as casts the values into the element type picked by a switch; values_of mirrors that with
 * load_as. The arrays come back in array_ptr, which destroys them when it goes out of scope, so a
 * test hands the raw pointer from get() to the code it calls and has to keep the owner alive
 * meanwhile.
 */
#pragma once
// Test helpers over the stand-in host: arrays from value lists, values back
// as doubles, and ownership by the test.

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "host/host.h"

namespace marlin::test {

// unique_ptr skips its deleter for a null pointer, so a failed creation can be held in an
// array_ptr as well.
struct array_deleter {
  void operator()(mxArray* a) const { mxDestroyArray(a); }
};
using array_ptr = std::unique_ptr<mxArray, array_deleter>;

template <class T>
void store_as(void* data, const std::vector<double>& values, std::size_t n) {
  T* p = static_cast<T*>(data);
  // Both bounds matter: {1, 2, 3} into two elements writes 1 and 2, while {1} into two writes the
  // first and leaves the second as it was created.
  for (std::size_t i = 0; i < values.size() && i < n; ++i) p[i] = static_cast<T>(values[i]);
}

// An array of class cls and extents dims holding values (column-major,
// converted with a plain cast); extra values are dropped, missing ones are 0.
inline array_ptr make_array(mxClassID cls, const std::vector<mwSize>& dims,
                            const std::vector<double>& values = {}) {
  mxArray* a = mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), cls, mxREAL);
  if (a == nullptr) return array_ptr{};
  void* d = mxGetData(a);
  const std::size_t n = mxGetNumberOfElements(a);
  switch (cls) {
    case mxDOUBLE_CLASS:
      store_as<double>(d, values, n);
      break;
    case mxSINGLE_CLASS:
      store_as<float>(d, values, n);
      break;
    case mxLOGICAL_CLASS:
      store_as<std::uint8_t>(d, values, n);
      break;
    case mxINT8_CLASS:
      store_as<std::int8_t>(d, values, n);
      break;
    case mxUINT8_CLASS:
      store_as<std::uint8_t>(d, values, n);
      break;
    case mxINT16_CLASS:
      store_as<std::int16_t>(d, values, n);
      break;
    case mxUINT16_CLASS:
      store_as<std::uint16_t>(d, values, n);
      break;
    case mxINT32_CLASS:
      store_as<std::int32_t>(d, values, n);
      break;
    case mxUINT32_CLASS:
      store_as<std::uint32_t>(d, values, n);
      break;
    case mxINT64_CLASS:
      store_as<std::int64_t>(d, values, n);
      break;
    case mxUINT64_CLASS:
      store_as<std::uint64_t>(d, values, n);
      break;
    // A class without a case keeps its elements as the host created them, and the given values are
    // ignored.
    default:
      break;
  }
  return array_ptr{a};
}

inline array_ptr make_scalar(double v) { return make_array(mxDOUBLE_CLASS, {1, 1}, {v}); }

template <class T>
std::vector<double> load_as(const void* data, std::size_t n) {
  const T* p = static_cast<const T*>(data);
  return std::vector<double>(p, p + n);
}

inline std::vector<double> values_of(const mxArray* a) {
  const std::size_t n = mxGetNumberOfElements(a);
  const void* d = mxGetData(a);
  // An array without data reads as no values, which also keeps load_as from forming a range on a
  // null pointer.
  if (d == nullptr) return {};
  switch (mxGetClassID(a)) {
    case mxDOUBLE_CLASS:
      return load_as<double>(d, n);
    case mxSINGLE_CLASS:
      return load_as<float>(d, n);
    case mxLOGICAL_CLASS:
      return load_as<std::uint8_t>(d, n);
    case mxCHAR_CLASS:
      return load_as<mxChar>(d, n);
    case mxINT8_CLASS:
      return load_as<std::int8_t>(d, n);
    case mxUINT8_CLASS:
      return load_as<std::uint8_t>(d, n);
    case mxINT16_CLASS:
      return load_as<std::int16_t>(d, n);
    case mxUINT16_CLASS:
      return load_as<std::uint16_t>(d, n);
    case mxINT32_CLASS:
      return load_as<std::int32_t>(d, n);
    case mxUINT32_CLASS:
      return load_as<std::uint32_t>(d, n);
    // 64-bit integers are among the classes that read back as an empty vector.
    default:
      return {};
  }
}

inline std::vector<mwSize> dims_of(const mxArray* a) {
  const mwSize* d = mxGetDimensions(a);
  return std::vector<mwSize>(d, d + mxGetNumberOfDimensions(a));
}

}  // namespace marlin::test
