#ifndef MARLIN_KERNELS_KERNEL_AGGREGATION_H
#define MARLIN_KERNELS_KERNEL_AGGREGATION_H

#include <memory>
#include <string>
#include <vector>

#include "kernels/kernel.h"
#include "kernels/kernel_holder.h"

namespace marlin {

// K(x, y) = sum_i K_i(x|range i, y|range i): part i sees the attributes
// with start[i] <= index < end[i], renumbered from 0.
class kernel_aggregation : public cloneable_kernel<kernel_aggregation> {
 public:
  void input(std::istream& in) override;
  void output(std::ostream& out) const override;
  ~kernel_aggregation() override;
  // Each part sees the width of its range (its parts the whole dimension).
  void set_dimension(int d) override;
  double calc(const svm_example& x, const svm_example& y) const override;
  // The parts' inputs are cut into buffers of the calling thread.
  bool rows_in_parallel() const override;

  int number_parts = 0;
  std::vector<kernel_holder> parts;
  std::vector<int> start;
  std::vector<int> end;

 protected:
  // K_i of the two examples cut to range i.
  double part_value(int i, const svm_example& x, const svm_example& y) const;
  void write_definition(std::ostream& out, const std::string& type_word) const;

 private:
  void read_range(std::istream& in, const std::string& keyword);
  svm_example cut(const svm_example& e, int i, std::vector<svm_attribute>& buffer) const;
};

// K(x, y) = prod_i K_i(x|range i, y|range i).
class kernel_prod_aggregation
    : public cloneable_kernel<kernel_prod_aggregation, kernel_aggregation> {
 public:
  void output(std::ostream& out) const override;
  double calc(const svm_example& x, const svm_example& y) const override;
};

}  // namespace marlin

#endif
