// flags = item_blank_flags(C): Octave's own face of blank_flags.

#include <octave/oct.h>

#include "cell/cell_arguments.h"
#include "cell/cell_octave.h"
#include "cell/item_blank_flags.h"
#include "item_blank_flags_help.h"

namespace face = marlin::ext::octave_face;

// Checks the call, then has the core fill an array kept in outputs, which becomes an Octave value
// only afterwards.
DEFUN_DLD(item_blank_flags, args, nargout, marlin_help_text) {
  const face::octave_arguments in(args);
  if (const char* error = marlin::ext::check_blank_flags_arguments(in, nargout))
    face::report("item_blank_flags", error);
  face::octave_outputs outputs;
  // report does not return, so here args(0) exists and is a cell.
  const face::octave_cell cell(args(0).cell_value());
  return face::finish("item_blank_flags", marlin::ext::blank_flags(cell, outputs), outputs);
}
