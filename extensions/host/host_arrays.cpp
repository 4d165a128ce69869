// The array model: creation, inspection, cells and structs.

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>

#include "common/typed_array.h"
#include "host/host_internal.h"

using namespace marlin::host;
using namespace marlin::host::detail;

namespace {

// The cast works because class_id uses the host's own class numbers. Cells and structs give 0, so
// callers must not divide by the result before is_data_class has passed.
std::size_t element_bytes(mxClassID cls) {
  return marlin::ext::element_size(static_cast<marlin::ext::class_id>(cls));
}

// True for classes whose elements lie in the data block; cells and structs keep pointers in items
// instead. The range test relies on the numeric classes being numbered without a gap from double
// to uint64.
bool is_data_class(mxClassID cls) {
  return cls == mxLOGICAL_CLASS || cls == mxCHAR_CLASS ||
         (cls >= mxDOUBLE_CLASS && cls <= mxUINT64_CLASS);
}

// Extents as the host keeps them: at least two, no trailing singletons
// beyond the second. False for negative extents or a size that cannot exist.
bool normalise_dims(mwSize ndim, const mwSize* dims, std::vector<mwSize>& out, std::size_t& numel) {
  // No extents at all is legal and becomes 1x1; {3} becomes 3x1, and {2, 3, 1, 1} becomes 2x3.
  if (ndim < 0 || (ndim > 0 && dims == nullptr)) return false;
  out.assign(dims, dims + ndim);
  while (out.size() < 2) out.push_back(1);
  while (out.size() > 2 && out.back() == 1) out.pop_back();
  numel = 1;
  for (mwSize d : out) {
    if (d < 0) return false;
    const auto extent = static_cast<std::size_t>(d);
    // Tested by division before multiplying, so numel cannot wrap; the check for 0 avoids a zero
    // divisor.
    if (extent != 0 && numel > std::numeric_limits<std::size_t>::max() / extent) return false;
    numel *= extent;
  }
  return true;
}

// Registers a new array with the ongoing call, or with the outside caller.
mxArray* adopt(mxArray* array) {
  // An array is entered in the global live set and, during a call, in that call's scope too. If
  // either insertion runs out of memory the array is taken out again and freed, so the caller sees
  // a plain failed creation.
  auto& s = state();
  try {
    s.live.insert(array);
    if (host_scope* scope = current_scope()) {
      scope->arrays.insert(array);
      array->scope = scope;
    }
  } catch (const std::bad_alloc&) {
    s.live.erase(array);
    std::free(array->data);
    delete array;
    return nullptr;
  }
  return array;
}

// Common path of the creation functions. Data classes get one zeroed block, cells and structs get
// numel * slots_per_element null pointers: one slot per cell element, one per field of each struct
// element. Returns null on every failure handled here, with the partly built array released.
mxArray* create(mxClassID cls, mwSize ndim, const mwSize* dims, std::size_t slots_per_element = 0,
                const std::vector<std::string>* fields = nullptr) {
  // Asked before the extents are examined, so a request with bad extents still uses up an attempt
  // in the fault plan.
  if (creation_fails()) return nullptr;
  std::vector<mwSize> shape;
  std::size_t numel = 0;
  if (!normalise_dims(ndim, dims, shape, numel)) return nullptr;
  const std::size_t limit = block_limit();
  auto* array = new (std::nothrow) mxArray_tag;
  if (array == nullptr) return nullptr;
  try {
    array->cls = cls;
    array->dims = std::move(shape);
    array->numel = numel;
    if (is_data_class(cls)) {
      const std::size_t size = element_bytes(cls);
      // Comparing with limit / size also rules out an overflow of numel * size in the allocation
      // below.
      if (numel > limit / size) throw std::bad_alloc();
      // An empty array still gets one byte, so its data pointer is not null and a null from an
      // accessor keeps meaning failure.
      array->data = std::calloc(numel == 0 ? 1 : numel * size, 1);
      if (array->data == nullptr) throw std::bad_alloc();
    } else {
      // A struct without fields has 0 slots per element; the first test keeps that from becoming a
      // division by zero.
      if (slots_per_element != 0 && numel > limit / sizeof(mxArray*) / slots_per_element)
        throw std::bad_alloc();
      array->items.assign(numel * slots_per_element, nullptr);
      if (fields != nullptr) array->fields = *fields;
    }
  } catch (const std::bad_alloc&) {
    std::free(array->data);
    delete array;
    return nullptr;
  }
  // Registration comes last, so an array that failed halfway is not seen in the live set.
  return adopt(array);
}

// Lets the inspection functions answer a null or dead pointer with a neutral value instead of
// reading through it.
const mxArray* live_or_null(const mxArray* array) { return is_live(array) ? array : nullptr; }

// Copies the names into out, refusing null, empty and repeated ones. Each name is compared with
// those accepted before it; on failure out may hold part of the list, which the caller discards.
bool valid_field_names(int nfields, const char** names, std::vector<std::string>& out) {
  if (nfields < 0 || (nfields > 0 && names == nullptr)) return false;
  for (int i = 0; i < nfields; ++i) {
    if (names[i] == nullptr || names[i][0] == '\0') return false;
    for (const auto& known : out)
      if (known == names[i]) return false;
    out.emplace_back(names[i]);
  }
  return true;
}

// Places value into slot of owner, which takes ownership of it.
void place(mxArray* owner, std::size_t slot, mxArray* value) {
  mxArray*& target = owner->items[slot];
  // Storing the value already in the slot must stop here, because the old array destroyed below
  // would be the new one.
  if (target == value) return;
  if (value != nullptr) {
    if (!is_live(value)) return;
    // Walks from owner up through its parents. Storing an array in itself or in something it
    // contains would close a loop of ownership, so the request is dropped and the slot keeps its
    // old value.
    for (const mxArray* a = owner; a != nullptr; a = a->parent)
      if (a == value) return;  // would contain itself
    detach(value);
  }
  // The new value is in place before the old one goes, and the old one's parent link is cleared
  // first, so destroy gets an array that no longer belongs to owner. A null value simply empties
  // the slot.
  mxArray* old = target;
  target = value;
  if (old != nullptr) {
    old->parent = nullptr;
    destroy(old);
  }
  if (value != nullptr) value->parent = owner;
}

// Typed access without conversion: an array of another class gives null. That test comes before
// the fault check, so a call with the wrong class does not use up a data access attempt.
template <class T>
T* data_as(const mxArray* array, mxClassID cls) {
  if (!is_live(array) || array->cls != cls) return nullptr;
  if (data_access_fails()) return nullptr;
  return static_cast<T*>(array->data);
}

}  // namespace

extern "C" {

mxArray* mxCreateNumericArray(mwSize ndim, const mwSize* dims, mxClassID classid,
                              mxComplexity flag) {
  // Complex arrays are refused, as are char, cell and struct, which have creation functions of
  // their own; logical is let through.
  if (flag != mxREAL || !is_data_class(classid) || classid == mxCHAR_CLASS) {
    creation_fails();  // still an attempt
    return nullptr;
  }
  return create(classid, ndim, dims);
}

// The matrix and scalar forms all pass through mxCreateNumericArray, so each call counts as one
// creation attempt.
mxArray* mxCreateNumericMatrix(mwSize m, mwSize n, mxClassID classid, mxComplexity flag) {
  const mwSize dims[2] = {m, n};
  return mxCreateNumericArray(2, dims, classid, flag);
}

mxArray* mxCreateDoubleMatrix(mwSize m, mwSize n, mxComplexity flag) {
  return mxCreateNumericMatrix(m, n, mxDOUBLE_CLASS, flag);
}

mxArray* mxCreateDoubleScalar(double value) {
  mxArray* a = mxCreateDoubleMatrix(1, 1, mxREAL);
  // Writes to the block directly, not through mxGetPr, so an injected data access fault cannot hit
  // the creation.
  if (a != nullptr) *static_cast<double*>(a->data) = value;
  return a;
}

mxArray* mxCreateLogicalArray(mwSize ndim, const mwSize* dims) {
  return create(mxLOGICAL_CLASS, ndim, dims);
}

mxArray* mxCreateLogicalMatrix(mwSize m, mwSize n) {
  const mwSize dims[2] = {m, n};
  return mxCreateLogicalArray(2, dims);
}

mxArray* mxCreateCharArray(mwSize ndim, const mwSize* dims) {
  return create(mxCHAR_CLASS, ndim, dims);
}

mxArray* mxCreateString(const char* text) {
  // A null text is treated as an empty one and gives a 1x0 array.
  const std::size_t n = text != nullptr ? std::strlen(text) : 0;
  if (n > static_cast<std::size_t>(std::numeric_limits<mwSize>::max())) return nullptr;
  const mwSize dims[2] = {1, static_cast<mwSize>(n)};
  mxArray* a = mxCreateCharArray(2, dims);
  if (a != nullptr) {
    auto* chars = static_cast<mxChar*>(a->data);
    // Going through unsigned char keeps bytes above 127 from being sign-extended: byte 0xE9
    // becomes code unit 233.
    for (std::size_t i = 0; i < n; ++i) chars[i] = static_cast<unsigned char>(text[i]);
  }
  return a;
}

mxArray* mxCreateCellArray(mwSize ndim, const mwSize* dims) {
  return create(mxCELL_CLASS, ndim, dims, 1);
}

mxArray* mxCreateCellMatrix(mwSize m, mwSize n) {
  const mwSize dims[2] = {m, n};
  return mxCreateCellArray(2, dims);
}

mxArray* mxCreateStructArray(mwSize ndim, const mwSize* dims, int nfields,
                             const char** fieldnames) {
  std::vector<std::string> names;
  bool ok = false;
  // Copying names can run out of memory; the empty handler leaves ok false, so this ends like a
  // bad name list, with one failed attempt counted.
  try {
    ok = valid_field_names(nfields, fieldnames, names);
  } catch (const std::bad_alloc&) {
  }
  if (!ok) {
    creation_fails();
    return nullptr;
  }
  return create(mxSTRUCT_CLASS, ndim, dims, names.size(), &names);
}

mxArray* mxCreateStructMatrix(mwSize m, mwSize n, int nfields, const char** fieldnames) {
  const mwSize dims[2] = {m, n};
  return mxCreateStructArray(2, dims, nfields, fieldnames);
}

void mxDestroyArray(mxArray* array) { destroy(array); }

mxClassID mxGetClassID(const mxArray* array) {
  return live_or_null(array) != nullptr ? array->cls : mxUNKNOWN_CLASS;
}

mwSize mxGetNumberOfDimensions(const mxArray* array) {
  return live_or_null(array) != nullptr ? static_cast<mwSize>(array->dims.size()) : 0;
}

// Points into the array's own extents, so the pointer must not be used after the array is
// destroyed.
const mwSize* mxGetDimensions(const mxArray* array) {
  return live_or_null(array) != nullptr ? array->dims.data() : nullptr;
}

std::size_t mxGetNumberOfElements(const mxArray* array) {
  return live_or_null(array) != nullptr ? array->numel : 0;
}

std::size_t mxGetM(const mxArray* array) {
  return live_or_null(array) != nullptr ? static_cast<std::size_t>(array->dims[0]) : 0;
}

// Folds every extent from the second on into one: a 2x3x4 array has M = 2 and N = 12, so M * N is
// still the element count.
std::size_t mxGetN(const mxArray* array) {
  if (live_or_null(array) == nullptr) return 0;
  std::size_t n = 1;
  for (std::size_t i = 1; i < array->dims.size(); ++i)
    n *= static_cast<std::size_t>(array->dims[i]);
  return n;
}

std::size_t mxGetElementSize(const mxArray* array) {
  if (live_or_null(array) == nullptr) return 0;
  // Cells and structs report the size of a pointer, because element_bytes would give 0 for them.
  if (array->cls == mxCELL_CLASS || array->cls == mxSTRUCT_CLASS) return sizeof(mxArray*);
  return element_bytes(array->cls);
}

void* mxGetData(const mxArray* array) {
  // An array without a data block returns null before the fault check, so it does not count as an
  // access.
  if (!is_live(array) || array->data == nullptr) return nullptr;
  if (data_access_fails()) return nullptr;
  return array->data;
}

double* mxGetPr(const mxArray* array) { return data_as<double>(array, mxDOUBLE_CLASS); }
mxLogical* mxGetLogicals(const mxArray* array) {
  return data_as<mxLogical>(array, mxLOGICAL_CLASS);
}
mxChar* mxGetChars(const mxArray* array) { return data_as<mxChar>(array, mxCHAR_CLASS); }

// Reads the first element in any data class as a double, outside the fault plan. Empty arrays,
// cells, structs and dead pointers give 0.0, which cannot be told from a stored zero.
double mxGetScalar(const mxArray* array) {
  if (live_or_null(array) == nullptr || array->data == nullptr || array->numel == 0) return 0.0;
  const void* p = array->data;
  switch (array->cls) {
    case mxDOUBLE_CLASS:
      return *static_cast<const double*>(p);
    case mxSINGLE_CLASS:
      return *static_cast<const float*>(p);
    case mxLOGICAL_CLASS:
      return *static_cast<const std::uint8_t*>(p);
    case mxCHAR_CLASS:
      return *static_cast<const mxChar*>(p);
    case mxINT8_CLASS:
      return *static_cast<const std::int8_t*>(p);
    case mxUINT8_CLASS:
      return *static_cast<const std::uint8_t*>(p);
    case mxINT16_CLASS:
      return *static_cast<const std::int16_t*>(p);
    case mxUINT16_CLASS:
      return *static_cast<const std::uint16_t*>(p);
    case mxINT32_CLASS:
      return *static_cast<const std::int32_t*>(p);
    case mxUINT32_CLASS:
      return *static_cast<const std::uint32_t*>(p);
    // 64-bit values beyond 2^53 may be rounded: 9007199254740993 comes back as 9007199254740992.
    case mxINT64_CLASS:
      return static_cast<double>(*static_cast<const std::int64_t*>(p));
    case mxUINT64_CLASS:
      return static_cast<double>(*static_cast<const std::uint64_t*>(p));
    default:
      return 0.0;
  }
}

// index is zero-based and linear in column-major order. Null means a bad index or a slot not
// filled yet; the array returned still belongs to the cell.
mxArray* mxGetCell(const mxArray* array, mwIndex index) {
  if (live_or_null(array) == nullptr || array->cls != mxCELL_CLASS || index < 0 ||
      static_cast<std::size_t>(index) >= array->numel)
    return nullptr;
  return array->items[static_cast<std::size_t>(index)];
}

// On success the cell owns value and its former content is destroyed. A bad index or a non-cell is
// ignored silently, and value then stays with the caller.
void mxSetCell(mxArray* array, mwIndex index, mxArray* value) {
  if (!is_live(array) || array->cls != mxCELL_CLASS || index < 0 ||
      static_cast<std::size_t>(index) >= array->numel)
    return;
  place(array, static_cast<std::size_t>(index), value);
}

int mxGetNumberOfFields(const mxArray* array) {
  if (live_or_null(array) == nullptr || array->cls != mxSTRUCT_CLASS) return 0;
  return static_cast<int>(array->fields.size());
}

const char* mxGetFieldNameByNumber(const mxArray* array, int number) {
  // Dead pointers and non-structs have 0 fields, so this range test turns them away as well.
  if (number < 0 || number >= mxGetNumberOfFields(array)) return nullptr;
  return array->fields[static_cast<std::size_t>(number)].c_str();
}

// Returns -1 for an unknown name, which field_slot rejects; mxGetField and mxSetField can
// therefore pass the result on untested.
int mxGetFieldNumber(const mxArray* array, const char* name) {
  if (name == nullptr) return -1;
  const int n = mxGetNumberOfFields(array);
  for (int i = 0; i < n; ++i)
    if (array->fields[static_cast<std::size_t>(i)] == name) return i;
  return -1;
}

namespace {
bool field_slot(const mxArray* array, mwIndex index, int number, std::size_t& slot) {
  if (number < 0 || number >= mxGetNumberOfFields(array) || index < 0 ||
      static_cast<std::size_t>(index) >= array->numel)
    return false;
  // The fields of one element lie side by side: with 3 fields, field 1 of element 2 is in slot 2 *
  // 3 + 1 = 7.
  slot = static_cast<std::size_t>(index) * array->fields.size() + static_cast<std::size_t>(number);
  return true;
}
}  // namespace

mxArray* mxGetFieldByNumber(const mxArray* array, mwIndex index, int number) {
  std::size_t slot = 0;
  return field_slot(array, index, number, slot) ? array->items[slot] : nullptr;
}

mxArray* mxGetField(const mxArray* array, mwIndex index, const char* name) {
  return mxGetFieldByNumber(array, index, mxGetFieldNumber(array, name));
}

void mxSetFieldByNumber(mxArray* array, mwIndex index, int number, mxArray* value) {
  std::size_t slot = 0;
  if (field_slot(array, index, number, slot)) place(array, slot, value);
}

void mxSetField(mxArray* array, mwIndex index, const char* name, mxArray* value) {
  mxSetFieldByNumber(array, index, mxGetFieldNumber(array, name), value);
}

// Copies at most buflen - 1 units and ends the buffer with a zero. "hello" with buflen 4 gives
// "hel" and returns 1 for the cut; a non-char array gives an empty string and 1. Units of 256 and
// above become '?'.
int mxGetString(const mxArray* array, char* buffer, mwSize buflen) {
  if (buffer == nullptr || buflen <= 0) return 1;
  buffer[0] = '\0';
  if (live_or_null(array) == nullptr || array->cls != mxCHAR_CLASS) return 1;
  const auto room = static_cast<std::size_t>(buflen) - 1;
  const std::size_t n = array->numel < room ? array->numel : room;
  const auto* chars = static_cast<const mxChar*>(array->data);
  for (std::size_t i = 0; i < n; ++i)
    buffer[i] = chars[i] < 256 ? static_cast<char>(chars[i]) : '?';
  buffer[n] = '\0';
  return array->numel > room ? 1 : 0;
}

// The class tests go through mxGetClassID, so a null or dead pointer, whose class is unknown,
// answers 0 to each.
int mxIsDouble(const mxArray* array) { return mxGetClassID(array) == mxDOUBLE_CLASS; }
int mxIsSingle(const mxArray* array) { return mxGetClassID(array) == mxSINGLE_CLASS; }
int mxIsLogical(const mxArray* array) { return mxGetClassID(array) == mxLOGICAL_CLASS; }
// Logical and char lie outside this range and do not count as numeric, while the 64-bit integers
// do.
int mxIsNumeric(const mxArray* array) {
  const mxClassID c = mxGetClassID(array);
  return c >= mxDOUBLE_CLASS && c <= mxUINT64_CLASS;
}
int mxIsCell(const mxArray* array) { return mxGetClassID(array) == mxCELL_CLASS; }
int mxIsChar(const mxArray* array) { return mxGetClassID(array) == mxCHAR_CLASS; }
int mxIsStruct(const mxArray* array) { return mxGetClassID(array) == mxSTRUCT_CLASS; }
int mxIsInt8(const mxArray* array) { return mxGetClassID(array) == mxINT8_CLASS; }
int mxIsUint8(const mxArray* array) { return mxGetClassID(array) == mxUINT8_CLASS; }
int mxIsInt16(const mxArray* array) { return mxGetClassID(array) == mxINT16_CLASS; }
int mxIsUint16(const mxArray* array) { return mxGetClassID(array) == mxUINT16_CLASS; }
int mxIsInt32(const mxArray* array) { return mxGetClassID(array) == mxINT32_CLASS; }
int mxIsUint32(const mxArray* array) { return mxGetClassID(array) == mxUINT32_CLASS; }
// A dead or null pointer counts as empty.
int mxIsEmpty(const mxArray* array) { return live_or_null(array) == nullptr || array->numel == 0; }
// Creation refuses every complexity flag but mxREAL, and no function here makes a sparse array, so
// both answers are fixed.
int mxIsComplex(const mxArray*) { return 0; }
int mxIsSparse(const mxArray*) { return 0; }
int mxIsInf(double value) { return std::isinf(value) ? 1 : 0; }
int mxIsNaN(double value) { return std::isnan(value) ? 1 : 0; }
int mxIsFinite(double value) { return std::isfinite(value) ? 1 : 0; }
double mxGetInf(void) { return std::numeric_limits<double>::infinity(); }
double mxGetNaN(void) { return std::numeric_limits<double>::quiet_NaN(); }
// The distance from 1.0 to the next larger double, 2^-52.
double mxGetEps(void) { return std::numeric_limits<double>::epsilon(); }

}  // extern "C"
