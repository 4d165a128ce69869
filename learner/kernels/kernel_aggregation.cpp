/*
 * Computes a kernel value from parts that each see one attribute range. cut copies the range out
 * of both examples, the part's calc runs on the copies, and the results are summed or, in the
 * product type, multiplied. Reading expects number_parts before the ranges and the nested kernels
 * last; parts[i] belongs to start[i] and end[i], so the three must keep the same order.
 */
#include "kernels/kernel_aggregation.h"

#include <iostream>

#include "kernels/nested_kernel.h"
#include "kernels/parameter_lines.h"

namespace marlin {

namespace {

// The buffers a thread cuts the two examples of a pair into, one pair per
// level of nesting: a part that is itself an aggregation cuts the cut
// examples again while its parent still reads them.
thread_local std::vector<std::vector<svm_attribute>> cut_buffers;
thread_local std::size_t cut_depth = 0;

class cut_level {
 public:
  cut_level() : level(cut_depth++) {
    // Level 1 uses buffers 2 and 3, so 4 must exist. Growing the outer vector moves the inner ones
    // but not their elements, so examples cut at outer levels keep valid pointers.
    if (cut_buffers.size() < 2 * (level + 1)) cut_buffers.resize(2 * (level + 1));
  }
  // A copy would lower the depth twice after raising it once.
  cut_level(const cut_level&) = delete;
  cut_level& operator=(const cut_level&) = delete;
  ~cut_level() { --cut_depth; }
  std::vector<svm_attribute>& x() { return cut_buffers[2 * level]; }
  std::vector<svm_attribute>& y() { return cut_buffers[2 * level + 1]; }

 private:
  std::size_t level;
};

}  // namespace

kernel_aggregation::~kernel_aggregation() = default;

bool kernel_aggregation::rows_in_parallel() const {
  for (const kernel_holder& p : parts)
    if (p && !p->rows_in_parallel()) return false;
  return true;
}

void kernel_aggregation::read_range(std::istream& in, const std::string& keyword) {
  if (static_cast<int>(start.size()) >= number_parts) {
    fail_reading("too much ranges defined in aggregation kernel or 'number_parts' not given.");
  }
  const int first = read_int_value(in, keyword);
  const int last = read_int_value(in, keyword);
  // Attributes count from 1; a range that starts before the first one or
  // ends before it starts selects nothing sensible.
  if (first < 1 || last < first) fail_reading("ERROR: Invalid range in aggregation kernel.");
  // From 1-based inclusive to 0-based half-open: "range 3 5" becomes start 2 and end 5, three
  // attributes.
  start.push_back(first - 1);
  end.push_back(last);
}

void kernel_aggregation::input(std::istream& in) {
  std::string word;
  while (next_parameter(in, blank_rule::all_white, word)) {
    if (word == "number_parts") {
      if (number_parts > 0) fail_reading("Parameter 'number_parts' cannot be defined twice.");
      const int n = read_int_value(in, word);
      if (n <= 0) fail_reading("Invalid value for parameter 'number_parts'.");
      // The arrays grow with the ranges and parts actually read, so a huge
      // count cannot exhaust memory by itself.
      number_parts = n;
    } else if (word == "range") {
      read_range(in, word);
    } else {
      fail_reading("Unknown parameter in aggregation kernel.");
    }
    skip_rest_of_line(in);
  }
  if (static_cast<int>(start.size()) < number_parts) {
    fail_reading("ERROR: Fewer ranges than 'number_parts' defined in aggregation kernel.");
  }
  while (static_cast<int>(parts.size()) < number_parts) {
    std::string heading;
    in >> heading;
    if (heading != "@kernel")
      fail_reading("Could not find enough kernel parts for aggregation kernel.");
    parts.emplace_back(read_nested_kernel(in));
  }
}

void kernel_aggregation::write_definition(std::ostream& out, const std::string& type_word) const {
  out << "type " << type_word << std::endl;
  out << "number_parts " << number_parts << std::endl;
  for (std::size_t i = 0; i < start.size(); ++i)
    out << "range " << start[i] + 1 << " " << end[i] << std::endl;
  for (int k = 1; k <= number_parts; ++k) {
    out << "@kernel" << std::endl;
    out << "# " << k << ". part of aggregation kernel" << std::endl;
    if (k <= static_cast<int>(parts.size())) {
      parts[k - 1]->output(out);
    } else {
      write_missing_kernel(out);
    }
  }
}

void kernel_aggregation::output(std::ostream& out) const { write_definition(out, "aggregation"); }

void kernel_aggregation::set_dimension(int d) {
  kernel::set_dimension(d);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    // Passes d down through the part first; set_dim then replaces the part's own dimension by its
    // range width. In the other order d would overwrite that width.
    parts[i]->set_dimension(d);
    parts[i]->set_dim(end[i] - start[i]);
  }
}

svm_example kernel_aggregation::cut(const svm_example& e, int i,
                                    std::vector<svm_attribute>& buffer) const {
  // The whole length bounds what any range can select, so the copy loop needs no size check.
  if (buffer.size() < static_cast<std::size_t>(e.length))
    buffer.resize(static_cast<std::size_t>(e.length));
  int a = 0;
  while (a < e.length && e.att[a].index < start[i]) ++a;
  int copied = 0;
  for (; a < e.length && e.att[a].index < end[i]; ++a) {
    // Renumbered so that the part's range begins at 0: with start 2 and end 5, stored indices 1,
    // 2, 4, 7 yield 0 and 2.
    buffer[copied] = svm_attribute{e.att[a].value, e.att[a].index - start[i]};
    ++copied;
  }
  svm_example sub;
  sub.length = copied;
  // The result borrows the buffer and holds only until the next cut into it.
  sub.att = buffer.data();
  return sub;
}

double kernel_aggregation::part_value(int i, const svm_example& x, const svm_example& y) const {
  // Must outlive the part's calc, or a nested aggregation would cut into the buffers sx and sy
  // still point to.
  cut_level buffers;
  const svm_example sx = cut(x, i, buffers.x());
  const svm_example sy = cut(y, i, buffers.y());
  return parts[i]->calc(sx, sy);
}

double kernel_aggregation::calc(const svm_example& x, const svm_example& y) const {
  double sum = 0.0;
  for (std::size_t i = 0; i < parts.size(); ++i) sum += part_value(static_cast<int>(i), x, y);
  return sum;
}

void kernel_prod_aggregation::output(std::ostream& out) const {
  write_definition(out, "prod_aggregation");
}

double kernel_prod_aggregation::calc(const svm_example& x, const svm_example& y) const {
  // The neutral factor: without parts the product is 1, where the sum is 0.
  double product = 1.0;
  for (std::size_t i = 0; i < parts.size(); ++i) product *= part_value(static_cast<int>(i), x, y);
  return product;
}

}  // namespace marlin
