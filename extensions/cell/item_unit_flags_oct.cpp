// flags = item_unit_flags(C [, class_name [, finite_only]]): Octave's own
// face of unit_flags.

#include <octave/oct.h>

#include "cell/cell_arguments.h"
#include "cell/cell_octave.h"
#include "cell/item_unit_flags.h"
#include "item_unit_flags_help.h"

namespace face = marlin::ext::octave_face;

DEFUN_DLD(item_unit_flags, args, nargout, marlin_help_text) {
  const face::octave_arguments in(args);
  const marlin::ext::unit_flags_arguments a = marlin::ext::read_unit_flags_arguments(in, nargout);
  // The checks come before args(0) is touched, since a call may arrive with no inputs.
  if (a.error != nullptr) face::report("item_unit_flags", a.error);
  // The MEX layer's infinity and NaN are these.
  const marlin::ext::finite_test finite =
      a.finite_only ? marlin::ext::finite_test_against(lo_ieee_inf_value(), -lo_ieee_inf_value(),
                                                       lo_ieee_nan_value())
                    : marlin::ext::finite_test{};
  // unit_flags creates its result through this object and finish needs it again afterwards, so it
  // has to outlive the core call.
  face::octave_outputs outputs;
  const face::octave_cell cell(args(0).cell_value());
  // Without finite_only the test is the default one, with enabled false, so values are not
  // examined.
  return face::finish("item_unit_flags", marlin::ext::unit_flags(cell, a.filter, finite, outputs),
                      outputs);
}
