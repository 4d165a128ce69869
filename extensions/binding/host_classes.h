#ifndef MARLIN_EXT_BINDING_HOST_CLASSES_H
#define MARLIN_EXT_BINDING_HOST_CLASSES_H

// Shared by the bindings: the host's class identifiers and the cores' element
// classes. Mapped by name, not by number, so a binding does not depend on one
// host's numbering (our stand-in and GNU Octave both build it).

#include "common/typed_array.h"
#include "mex.h"

namespace marlin::ext::binding {

struct class_pair {
  mxClassID host;
  class_id core;
};

inline constexpr class_pair class_pairs[] = {
    {mxLOGICAL_CLASS, class_id::logical}, {mxDOUBLE_CLASS, class_id::float64},
    {mxSINGLE_CLASS, class_id::float32},  {mxINT8_CLASS, class_id::int8},
    {mxUINT8_CLASS, class_id::uint8},     {mxINT16_CLASS, class_id::int16},
    {mxUINT16_CLASS, class_id::uint16},   {mxINT32_CLASS, class_id::int32},
    {mxUINT32_CLASS, class_id::uint32},   {mxINT64_CLASS, class_id::int64},
    {mxUINT64_CLASS, class_id::uint64},
};

inline class_id to_core_class(mxClassID c) {
  for (const class_pair& p : class_pairs)
    if (p.host == c) return p.core;
  return class_id::unknown;
}

inline mxClassID to_host_class(class_id c) {
  for (const class_pair& p : class_pairs)
    if (p.core == c) return p.host;
  return mxUNKNOWN_CLASS;
}

}  // namespace marlin::ext::binding

#endif
