/*
 * Defines an extraction operator that reads nothing and changes nothing.
 */
#include "driver/parameter_set.h"

#include <istream>

std::istream& operator>>(std::istream& in, parameter_set&) { return in; }
