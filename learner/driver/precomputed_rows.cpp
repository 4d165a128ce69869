/*
 * Checks that the examples of a set can serve as rows of a kernel matrix, and measures how far a
 * training matrix is from symmetric. precomputed_problem stops at the first bad row and carries
 * `seen` from row to row to catch a serial number used twice. largest_asymmetry finds its columns
 * by serial number, so it expects a training set that has passed this check.
 */
#include "driver/precomputed_rows.h"

#include <cmath>
#include <sstream>
#include <vector>

#include "examples/example_set.h"
#include "kernels/kernel_precomputed.h"

namespace marlin {

namespace {

// Why row k of the set cannot serve, or nothing.
std::string row_problem(const example_set& set, int k, int n, std::vector<char>& seen,
                        bool training) {
  const svm_example x = set.get_example(k);
  for (int a = 0; a < x.length; ++a)
    if (!std::isfinite(x.att[a].value)) return "a value that is not finite";
  const bool dense = !set.get_format().sparse;
  // Items 1 ... n follow the serial number, when there is one.
  const int first = x.length > 0 && x.att[0].index == 0 ? 1 : 0;
  // A dense row needs one field more for the serial number. In a sparse row with ascending
  // indices, the n-th item having index n proves that none is missing: for n = 3, items 0, 1, 2, 3
  // pass and 0, 1, 2, 4 do not.
  const bool complete = dense
                            ? set.dim() >= n + 1
                            : x.length - first >= n && (n == 0 || x.att[first + n - 1].index == n);
  const std::string short_row = "fewer values than the " + std::to_string(n) + " training examples";
  if (!training) return complete ? "" : short_row;
  const double id = serial_number(x);
  if (id == 0) return "no serial number (0:ID)";
  // Must come before the mark below, which uses id - 1 as an index.
  if (id != std::floor(id) || id < 1 || id > n)
    return "serial number outside 1 ... " + std::to_string(n);
  char& mark = seen[static_cast<std::size_t>(id) - 1];
  if (mark) return "serial number " + std::to_string(static_cast<int>(id)) + " given twice";
  mark = 1;
  return complete ? "" : short_row;
}

}  // namespace

std::string precomputed_problem(const example_set& set, int n, bool training) {
  std::vector<char> seen(static_cast<std::size_t>(n), 0);
  for (int k = 0; k < set.size(); ++k) {
    const std::string why = row_problem(set, k, n, seen, training);
    if (!why.empty()) {
      return "Kernel matrix of " + set.get_filename() + ", example " + std::to_string(k + 1) +
             ": " + why;
    }
  }
  return "";
}

asymmetry largest_asymmetry(const example_set& training) {
  asymmetry a;
  const int n = training.size();
  for (int i = 0; i < n; ++i) {
    const svm_example x = training.get_example(i);
    for (int j = i + 1; j < n; ++j) {
      const svm_example y = training.get_example(j);
      // The column is the other example's serial number, not its place, since rows may stand in
      // any order.
      const double kij = value_at(x, static_cast<int>(serial_number(y)));
      const double kji = value_at(y, static_cast<int>(serial_number(x)));
      const double scale = std::fmax(std::fabs(kij), std::fabs(kji));
      // Two zeros count as symmetric instead of giving 0 / 0; entries 2 and 1.5 give 0.5 / 2 =
      // 0.25.
      const double r = scale > 0 ? std::fabs(kij - kji) / scale : 0;
      if (r > a.largest) a = {r, i + 1, j + 1};
    }
  }
  return a;
}

}  // namespace marlin
