/*
 * Scales the attributes and targets of a set in place and maps targets back. scale and
 * scale_by_magnitude take statistics from the set itself, while scale_like shares those of a
 * training set; all three end in apply_scaling, which rewrites the records and then the cached
 * targets. The set_scaling overloads just install statistics and leave the stored values as they
 * are.
 */
#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "examples/example_set.h"

namespace marlin {

double example_set::y_scale_factor() const {
  if (scaling_ && scaling_->target_var != 0) return scaling_->target_var;
  return 1;
}

// The inverse of scale_target. With target_exp 10 and target_var 2, a target of 14 is stored as 2
// and comes back as 2 * 2 + 10 = 14. A target_var of 0 means the target was merely shifted.
double example_set::unscale_y(double v) const {
  if (!scaling_) return v;
  if (scaling_->target_var != 0) return v * scaling_->target_var + scaling_->target_exp;
  return v + scaling_->target_exp;
}

double example_set::get_exp(int p) const {
  if (!scaling_) return 0;
  return p == dim_ ? scaling_->target_exp : scaling_->exp_at(p);
}

double example_set::get_var(int p) const {
  if (!scaling_) return 0;
  return p == dim_ ? scaling_->target_var : scaling_->var_at(p);
}

void example_set::scale(int scale_y) {
  if (size_ == 0) return;
  scaling_ = std::make_shared<scaling_statistics>(standard_statistics(*this, scale_y));
  apply_scaling();
}

void example_set::scale_by_magnitude(int scale_y) {
  if (size_ == 0) return;
  scaling_ = std::make_shared<scaling_statistics>(magnitude_statistics(*this, scale_y));
  apply_scaling();
}

void example_set::scale_like(const example_set& training) {
  if (!training.scaling_) return;
  // Must come before the statistics are taken over, because set_dim drops the scaling of this set.
  if (dim_ < training.dim_) set_dim(training.dim_);
  scaling_ = training.scaling_;
  apply_scaling();
}

void example_set::set_scaling(std::shared_ptr<const scaling_statistics> statistics) {
  scaling_ = std::move(statistics);
}

void example_set::set_scaling(const double* exp, const double* var) {
  if (!exp || !var) return;
  scaling_ = std::make_shared<scaling_statistics>(scaling_statistics::from_dense(exp, var, dim_));
}

void example_set::apply_scaling() {
  if (scaling_->centred) {
    apply_centred(*scaling_);
  } else {
    apply_uncentred(*scaling_);
  }
  refresh_caches();
}

void example_set::scale_target(svm_example& r, const scaling_statistics& s) {
  if (s.target_var != 0) {
    r.y = (r.y - s.target_exp) / s.target_var;
  } else {
    r.y = r.y - s.target_exp;
  }
}

// Every example becomes dense over the positions that vary; the others
// carry no information for the machine and are dropped.
void example_set::apply_centred(const scaling_statistics& s) {
  std::vector<const position_scaling*> kept;
  for (const position_scaling& p : s.positions) {
    if (p.var != 0 && p.position < dim_) kept.push_back(&p);
  }
  const int m = static_cast<int>(kept.size());
  for (int i = 0; i < capacity_; ++i) {
    svm_example& r = records_[i];
    if (!r.att) continue;
    // A new array is needed because an example can gain entries: a position it did not store
    // counts as 0 and, with exp 2 and var 4, becomes -0.5.
    auto scaled = std::make_unique_for_overwrite<svm_attribute[]>(m);
    int k = 0;
    for (int j = 0; j < m; ++j) {
      // One forward walk over the stored attributes serves all positions; k does not go back, so
      // both lists must ascend.
      const int p = kept[j]->position;
      while (k < r.length && r.att[k].index < p) ++k;
      const double x = (k < r.length && r.att[k].index == p) ? r.att[k].value : 0;
      scaled[j] = svm_attribute{(x - kept[j]->exp) / kept[j]->var, p};
    }
    // The pointer is taken before the move empties scaled. The assignment to attributes_[i] then
    // frees the old array, which the loop above was still reading.
    r.att = scaled.get();
    r.length = m;
    attributes_[i] = std::move(scaled);
    scale_target(r, s);
  }
}

// Only stored values change, so zeros are neither stored nor computed.
void example_set::apply_uncentred(const scaling_statistics& s) {
  for (int i = 0; i < capacity_; ++i) {
    svm_example& r = records_[i];
    if (!r.att) continue;
    int kept = 0;
    for (int k = 0; k < r.length; ++k) {
      const position_scaling* p = s.find(r.att[k].index);
      if (!p || p->var == 0) continue;
      // Written over the same array; kept does not exceed k, so no unread entry is lost.
      r.att[kept++] = svm_attribute{(r.att[k].value - p->exp) / p->var, p->position};
    }
    r.length = kept;
    scale_target(r, s);
  }
}

}  // namespace marlin
