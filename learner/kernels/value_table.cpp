#include "kernels/value_table.h"

#include <algorithm>
#include <cstring>

#include "common/thread_pool.h"
#include "kernels/bound_examples.h"
#include "kernels/kernel.h"

namespace marlin {

value_table::value_table(const kernel& formula, example_set& set, thread_pool* pool)
    : n(set.size()), values(new double[static_cast<std::size_t>(bytes_for(set.size()) / 8)]) {
  for (int a = 0; a < n; ++a) {
    const svm_example x = set.get_example(a);
    contents.emplace_back(x.att, x.att + x.length);
    places[contents_hash(x)].push_back(a);
  }
  const std::unique_ptr<kernel> own = formula.clone();
  own->set_dimension(set.dim());
  bound_examples on;
  on.bind(&set, *own);
  // The rows of the kernel itself, so that every value is the double a
  // training on the set would compute.
  const auto rows = [&](int from, int to) {
    for (int a = from; a < to; ++a)
      own->compute_row(on, a, n, values.get() + static_cast<std::size_t>(a) * n);
  };
  const int blocks = pool && pool->size() > 1 && own->rows_in_parallel() && n > 1
                         ? std::min(n - 1, 4 * pool->size())
                         : 1;
  // The first row readies what the rows share (the dense copy, the list of
  // positions), so that the others only read it.
  rows(0, std::min(n, 1));
  if (blocks < 2) {
    rows(1, n);
    return;
  }
  pool->run(blocks, [&](int b) {
    rows(1 + static_cast<int>(static_cast<std::int64_t>(n - 1) * b / blocks),
         1 + static_cast<int>(static_cast<std::int64_t>(n - 1) * (b + 1) / blocks));
  });
}

std::uint64_t value_table::contents_hash(const svm_example& x) {
  std::uint64_t h = 1469598103934665603ull ^ static_cast<std::uint64_t>(x.length);
  for (int k = 0; k < x.length; ++k) {
    std::uint64_t bits;
    std::memcpy(&bits, &x.att[k].value, sizeof bits);
    h = (h ^ bits ^ (static_cast<std::uint64_t>(x.att[k].index) << 32)) * 1099511628211ull;
  }
  return h;
}

bool value_table::same_contents(int place, const svm_example& x) const {
  const std::vector<svm_attribute>& c = contents[static_cast<std::size_t>(place)];
  if (static_cast<int>(c.size()) != x.length) return false;
  for (int k = 0; k < x.length; ++k)
    if (c[k].index != x.att[k].index ||
        std::memcmp(&c[k].value, &x.att[k].value, sizeof(double)) != 0)
      return false;
  return true;
}

int value_table::place_of(const svm_example& x) const {
  const auto found = places.find(contents_hash(x));
  if (found == places.end()) return -1;
  for (const int place : found->second)
    if (same_contents(place, x)) return place;
  return -1;
}

}  // namespace marlin
