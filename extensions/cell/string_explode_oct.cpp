// [pieces, count] = string_explode(S [, D [, skip_empty [, any_of [, quotes]]]]):
// Octave's own face of explode_text.

#include <octave/oct.h>

#include <algorithm>

#include "cell/cell_arguments.h"
#include "cell/cell_octave.h"
#include "cell/string_explode.h"
#include "string_explode_help.h"

namespace face = marlin::ext::octave_face;

namespace {

// Piece i as a 1xL row of characters, 0x0 when empty.
octave_value piece(const marlin::ext::basic_text_span<char>& s,
                   const marlin::ext::text_pieces& pieces, std::size_t i) {
  const auto length = static_cast<octave_idx_type>(pieces.length(i));
  charNDArray text(dim_vector(length == 0 ? 0 : 1, length));
  // An empty piece has length 0, so nothing is copied and no separate branch is needed.
  std::copy_n(s.data + pieces.start(i), length, text.fortran_vec());
  // The quote argument makes the value a single-quoted string in Octave's terms.
  return octave_value(text, '\'');
}

}  // namespace

DEFUN_DLD(string_explode, args, nargout, marlin_help_text) {
  const face::octave_arguments in(args);
  const auto a = marlin::ext::read_explode_arguments(in, nargout);
  if (a.error != nullptr) face::report("string_explode", a.error);
  // Declared before `pieces` so that it is destroyed after it: the destructor of `pieces` frees
  // both position arrays through this allocator.
  marlin::ext::heap_allocator memory;
  marlin::ext::text_pieces pieces(memory);
  if (const char* error = marlin::ext::explode_text(a.text, a.options, pieces))
    face::report("string_explode", error);
  // With no pieces, as for empty text, this is a 1x0 cell and the loop does not run.
  Cell cell(1, static_cast<octave_idx_type>(pieces.size()));
  for (std::size_t i = 0; i < pieces.size(); ++i)
    cell.xelem(static_cast<octave_idx_type>(i)) = piece(a.text, pieces, i);
  octave_value_list out(1, octave_value(cell));
  // The list starts with one value; assigning to index 1 extends it to two.
  if (nargout == 2) out(1) = static_cast<double>(pieces.size());
  return out;
}
