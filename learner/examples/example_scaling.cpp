#include <cmath>
#include <memory>
#include <vector>

#include "examples/example_set.h"

namespace marlin {

double example_set::y_scale_factor() const {
  if (!var_.empty() && var_[dim_] != 0) return var_[dim_];
  return 1;
}

double example_set::unscale_y(double v) const {
  if (exp_.empty() || var_.empty()) return v;
  if (var_[dim_] != 0) return v * var_[dim_] + exp_[dim_];
  return v + exp_[dim_];
}

void example_set::make_scaling() {
  if (exp_.empty()) exp_.assign(static_cast<std::size_t>(dim_) + 1, 0.0);
  if (var_.empty()) var_.assign(static_cast<std::size_t>(dim_) + 1, 0.0);
}

void example_set::scale(int scale_y) {
  if (size_ == 0) return;
  make_scaling();
  for (int p = 0; p <= dim_; ++p) exp_[p] = var_[p] = 0;
  for (int i = 0; i < capacity_; ++i) {
    const svm_example& r = records_[i];
    if (!r.att) continue;
    for (int k = 0; k < r.length; ++k) {
      int p = r.att[k].index;
      if (p < 0 || p >= dim_) continue;  // not a position of this set
      exp_[p] += r.att[k].value;
      var_[p] += r.att[k].value * r.att[k].value;
    }
    exp_[dim_] += r.y;
    var_[dim_] += r.y * r.y;
  }
  const double n = size_;
  for (int p = 0; p <= dim_; ++p) {
    exp_[p] = exp_[p] / n;
    // One example has no spread; say so instead of dividing by zero.
    double v = size_ > 1 ? (var_[p] - n * (exp_[p] * exp_[p])) / (n - 1) : 0;
    var_[p] = v > 0 ? std::sqrt(v) : 0;
  }
  if (scale_y == 0) {
    exp_[dim_] = 0;
    var_[dim_] = 0;
  }
  apply_scaling();
}

void example_set::scale_like(const double* exp, const double* var, int d) {
  if (!exp || !var) return;
  if (dim_ < d) set_dim(d);
  make_scaling();
  for (int p = 0; p < d; ++p) {
    exp_[p] = exp[p];
    var_[p] = var[p];
  }
  // Positions the training set does not have are dropped.
  for (int p = d; p < dim_; ++p) exp_[p] = var_[p] = 0;
  exp_[dim_] = exp[d];
  var_[dim_] = var[d];
  apply_scaling();
}

void example_set::set_scaling(const double* exp, const double* var) {
  if (!exp || !var) return;
  make_scaling();
  for (int p = 0; p <= dim_; ++p) {
    exp_[p] = exp[p];
    var_[p] = var[p];
  }
}

// Every example becomes dense over the positions that vary; the others
// carry no information for the machine and are dropped.
void example_set::apply_scaling() {
  std::vector<int> kept;
  for (int p = 0; p < dim_; ++p) {
    if (var_[p] != 0) kept.push_back(p);
  }
  const int m = static_cast<int>(kept.size());
  for (int i = 0; i < capacity_; ++i) {
    svm_example& r = records_[i];
    if (!r.att) continue;
    auto scaled = std::make_unique_for_overwrite<svm_attribute[]>(m);
    int k = 0;
    for (int j = 0; j < m; ++j) {
      int p = kept[j];
      while (k < r.length && r.att[k].index < p) ++k;
      double x = (k < r.length && r.att[k].index == p) ? r.att[k].value : 0;
      scaled[j] = svm_attribute{(x - exp_[p]) / var_[p], p};
    }
    r.att = scaled.get();
    r.length = m;
    attributes_[i] = std::move(scaled);
    if (var_[dim_] != 0) {
      r.y = (r.y - exp_[dim_]) / var_[dim_];
    } else {
      r.y = r.y - exp_[dim_];
    }
  }
  refresh_caches();
}

}  // namespace marlin
