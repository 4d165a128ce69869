#include "examples/parse_number.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

#include "common/exceptions.h"
#include "examples/example_set.h"

namespace marlin {

namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// The digits are accumulated one by one (result*10 + digit, fraction digit
// times a falling factor): results of the whole program depend on this
// exact order of operations.
double parse_number(const char* s, std::size_t n) {
  std::size_t p = 0;
  double result = 0;
  double sign = 1;
  if (n > 0 && s[0] == '+') {
    p = 1;
  } else if (n > 0 && s[0] == '-') {
    p = 1;
    sign = -1;
  }
  while (p < n && is_digit(s[p])) {
    result = result * 10 + (s[p] - '0');
    ++p;
  }
  if (p < n && (s[p] == '.' || s[p] == ',')) {
    ++p;
    double factor = 0.1;
    while (p < n && is_digit(s[p])) {
      result = result + (s[p] - '0') * factor;
      factor = factor * 0.1;
      ++p;
    }
  }
  if (sign == -1) result = -result;
  if (p < n && (s[p] == 'e' || s[p] == 'E')) {
    ++p;
    int exponent_sign = 1;
    if (p < n && (s[p] == '+' || s[p] == '-')) {
      if (s[p] == '-') exponent_sign = -1;
      ++p;
    }
    // Saturate: beyond a few hundred every power of ten is 0 or infinite.
    int exponent = 0;
    while (p < n && is_digit(s[p])) {
      if (exponent < 100000) exponent = exponent * 10 + (s[p] - '0');
      ++p;
    }
    // Zero stays zero even when the power overflows (0 * inf would be NaN).
    if (result != 0) result = result * std::pow(10.0, exponent_sign * exponent);
  }
  if (p < n) throw no_number_exception();
  // An overflow to infinity is no usable number: it would poison every
  // kernel value and could not be written back as readable text.
  if (!std::isfinite(result)) throw no_number_exception();
  return result;
}

double parse_number(const std::string& s) { return parse_number(s.data(), s.size()); }

double parse_exact(const char* s, std::size_t n) {
  std::size_t from = n > 0 && s[0] == '+' ? 1 : 0;
  if (from == n) return 0;
  // A decimal comma is read as a point, in a copy.
  std::string copy;
  bool comma = false;
  for (std::size_t k = from; k < n; ++k) comma = comma || s[k] == ',';
  if (comma) {
    copy.assign(s, n);
    for (char& c : copy)
      if (c == ',') c = '.';
    s = copy.data();
  }
  double v = 0;
  const std::from_chars_result r = std::from_chars(s + from, s + n, v);
  if (r.ptr != s + n) throw no_number_exception();
  // Out of range: infinite beyond the largest double, 0 below the smallest.
  if (r.ec == std::errc::result_out_of_range)
    return std::strtod(std::string(s + from, n - from).c_str(), nullptr);
  return v;
}

}  // namespace marlin
