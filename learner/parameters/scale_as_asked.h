#ifndef MARLIN_PARAMETERS_SCALE_AS_ASKED_H
#define MARLIN_PARAMETERS_SCALE_AS_ASKED_H

#include "examples/example_set.h"
#include "parameters/parameter_set.h"

namespace marlin {

// Scales a training set as the parameters ask ("scale", "scale_magnitude",
// or nothing under "no_scale").
inline void scale_as_asked(example_set& set, const parameter_set& p) {
  if (p.scale != 1) return;
  if (p.scale_magnitude) {
    set.scale_by_magnitude(p.scale_y);
  } else {
    set.scale(p.scale_y);
  }
}

}  // namespace marlin

#endif
