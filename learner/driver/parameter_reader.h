#ifndef MARLIN_DRIVER_PARAMETER_READER_H
#define MARLIN_DRIVER_PARAMETER_READER_H

#include <iosfwd>

#include "parameters/parameter_set.h"

namespace marlin {

// Reads an "@parameters" section body up to, not including, the next "@"
// that starts a word, or to the end of input. Throws read_exception for an
// invalid or unreadable value or an unknown key, no_number_exception for a
// bad "is_zero" or "convergence_epsilon" value.
std::istream& operator>>(std::istream& in, parameter_set& parameters);

}  // namespace marlin

#endif
