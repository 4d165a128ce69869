#include <istream>

#include "examples/example_set.h"

std::istream& operator>>(std::istream& in, example_set&) { return in; }
