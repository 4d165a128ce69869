// T = text_join(C [, D [, trailing]]): Octave's own face of join_text.

#include <octave/oct.h>

#include "cell/cell_arguments.h"
#include "cell/cell_octave.h"
#include "cell/text_join.h"
#include "text_join_help.h"

namespace face = marlin::ext::octave_face;

DEFUN_DLD(text_join, args, nargout, marlin_help_text) {
  const face::octave_arguments in(args);
  const auto a = marlin::ext::read_join_arguments(in, nargout);
  if (a.error != nullptr) face::report("text_join", a.error);
  face::octave_outputs outputs;
  const face::octave_cell cell(args(0).cell_value());
  // The core reads the elements straight from the Octave cell; unlike the host binding, no array
  // of element records is filled first, so there is no temporary allocation to check here.
  return face::finish("text_join", marlin::ext::join_text(cell, a.delimiter, a.trailing, outputs),
                      outputs);
}
