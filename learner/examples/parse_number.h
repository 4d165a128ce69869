#ifndef MARLIN_EXAMPLES_PARSE_NUMBER_H
#define MARLIN_EXAMPLES_PARSE_NUMBER_H

#include <cstddef>
#include <string>

namespace marlin {

// The learner's number parser: sign, digits, "." or "," as decimal point,
// exponent. Throws no_number_exception when characters remain.
double parse_number(const char* s, std::size_t n);
double parse_number(const std::string& s);
// A number read correctly rounded (sign, digits, "." or "," as decimal
// point, exponent), as kernel values are: a value printed with 17
// significant digits reads back as the very double. Beyond the range of a
// double it is infinite. Throws no_number_exception when characters remain.
double parse_exact(const char* s, std::size_t n);

// v as the writer writes a class label: at the fewest of 15, 16 or 17
// significant digits that parse_number reads back as v (17 where none
// does: its digit-by-digit sums cannot reach every double).
std::string exact_text(double v);

}  // namespace marlin

#endif
