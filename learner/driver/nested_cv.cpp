/*
 * Estimates how well a training does when its choice of C, and of gamma under the grid, is counted
 * as part of it. The set is dealt once into outer folds; each fold then chooses, scales and trains
 * on copies of the remaining examples and is tested on its own. The folds share only the deal,
 * which they read, and start their draws from one recorded state, so their order does not matter.
 * The results are finally pooled into one figure.
 */
#include "driver/nested_cv.h"

#include <cmath>
#include <iostream>
#include <memory>

#include "common/console.h"
#include "common/random.h"
#include "common/result_file.h"
#include "driver/cross_validation.h"
#include "driver/fold_plan.h"
#include "driver/input_state.h"
#include "driver/make_machine.h"
#include "driver/run_classes.h"
#include "driver/search_for_C.h"
#include "driver/search_gamma.h"
#include "driver/study_copy.h"
#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "parameters/scale_as_asked.h"
#include "parameters/parameter_set.h"
#include "trainer/trained_machine.h"

namespace marlin {

// The plan's positions count within `dealt`, the copy it was made on, not within the caller's set.
struct outer_folds {
  std::unique_ptr<example_set> dealt;
  fold_plan plan;
  std::uint32_t start = 0;  // where every fold's choice starts drawing
};

// Draws between the deal of the outer folds and the start of their
// choices: far beyond what a deal takes, so that the two never share draws.
constexpr std::uint64_t choice_offset = std::uint64_t{1} << 30;

namespace {

// The parameters of the inner choice: the run's, quieter, with its cache.
parameter_set inner_parameters(const parameter_set& p, int cache_mb) {
  // A copy, so that the C chosen in one fold never reaches another or the run. Clearing the outer
  // folds and permutations keeps the inner choice from asking for a nested study again.
  parameter_set q = p;
  q.outer_cv = 0;
  q.permutations = 0;
  q.kernel_cache = cache_mb;
  q.verbosity = p.verbosity - 3;
  return q;
}

// The grid over C and gamma on the outer training part; leaves the chosen
// pair in q and the kernel.
void choose_on_grid(std::unique_ptr<example_set>& part, parameter_set& q,
                    std::unique_ptr<kernel>& formula, thread_pool* pool) {
  // The search works on a whole input_state, so the part and the kernel are moved into a temporary
  // one and back. They are null in between, and are lost with it if the search throws.
  input_state inner;
  inner.parameters = std::make_unique<parameter_set>(q);
  inner.the_kernel = std::move(formula);
  inner.training_set = std::move(part);
  inner.pool = pool;
  inner.grid_files = false;
  search_C_and_gamma(inner);
  q = *inner.parameters;
  formula = std::move(inner.the_kernel);
  part = std::move(inner.training_set);
}

double fold_measure(char search_by, const svm_result& r, const scored_examples& s) {
  if (search_by == 'b') return balanced_accuracy(s);
  if (search_by == 'u') return roc_auc(s);
  return r.accuracy;
}

// Outer fold f: the choice on its training part, the machine trained with
// it, tested on the fold.
outer_fold_result run_outer_fold(const outer_folds& outer, int f, const parameter_set& p,
                                 const kernel& run_kernel, const unit_place& place) {
  // Fold f is the range from start(f) up to, but not including, start(f + 1): with starts 0, 34
  // and 67, fold 1 tests examples 34 to 66.
  const example_set& dealt = *outer.dealt;
  const int first = outer.plan.start(f), last = outer.plan.start(f + 1);
  std::unique_ptr<example_set> part = copy_without(dealt, first, last);
  std::unique_ptr<example_set> fold = copy_between(dealt, first, last);
  parameter_set q = inner_parameters(p, place.cache_mb);
  // The grid leaves its gamma in the kernel, so each fold needs its own clone.
  std::unique_ptr<kernel> formula = run_kernel.clone();
  // The files of the inner trainings (the grid's) are only a means.
  held_results dropped;
  // Acts until the function returns, covering the final training too; `dropped` is declared before
  // it in order to outlive it.
  const holding_results hold(&dropped);
  const unit_draws draws(outer.start, place.beside_others);
  // Read before the choice, since the grid overwrites q.
  const bool grid = q.search_gamma == 1;
  if (grid) choose_on_grid(part, q, formula, place.pool);
  // Scaling comes after the grid, which gets the part unscaled. The fold then takes over the
  // part's scaling, so its examples have no influence on the training.
  scale_as_asked(*part, q);
  if (part->is_scaled()) fold->scale_like(*part);
  // Bound only now, because the grid may have changed the kernel.
  bound_kernel k(*formula, place.pool);
  std::unique_ptr<trained_machine> machine = make_unrecorded_machine(
      q, k, q.is_multiclass ? run_classes(*part) : std::vector<double>{});
  if (!grid && q.search_C != 'n') {
    // The machine trains with q, so each C the search sets there takes effect without being
    // passed.
    search_for_C(q, *part, [&](int verbosity) {
      machine->set_verbosity(verbosity);
      return cross_validate(*part, q, {q.cross_validation, verbosity}, *machine);
    });
  }
  machine->set_verbosity(q.verbosity - 1);
  // The search leaves the machine trained on inner folds; it is bound to the whole part again and
  // trained with the chosen C.
  machine->bind(*part);
  machine->train(*part);
  outer_fold_result r;
  const svm_result tested = machine->test(*fold);
  r.scores = machine->score(*fold);
  r.C = q.C;
  r.has_gamma = grid;
  if (grid) r.gamma = *kernel_gamma(*formula);
  r.accuracy = tested.accuracy;
  r.size = fold->size();
  // Turns the share back into a count; rounding absorbs the floating-point error, so 0.9 of 30
  // gives 27 even if the product falls just below it.
  r.correct = static_cast<int>(std::lround(tested.accuracy * fold->size()));
  r.measure = fold_measure(q.search_by, tested, r.scores);
  return r;
}

outer_folds deal_outer_folds(const example_set& set, const parameter_set& p,
                             std::uint32_t start, bool beside_others) {
  // The planner reads the ordinary cross-validation fields, so the outer count is put there;
  // without a window every fold is tested.
  parameter_set outer = p;
  outer.cross_validation = p.outer_cv;
  outer.cv_window = 0;
  outer_folds o;
  o.dealt = copy_between(set, 0, set.size());
  const unit_draws draws(start, beside_others);
  o.plan = plan_folds(*o.dealt, outer, outer_fold_count(p, set));
  o.start = marlin_random::advanced(start, choice_offset);
  return o;
}

}  // namespace

int outer_fold_count(const parameter_set& p, const example_set& set) {
  return effective_folds(p.outer_cv, fold_units(p, set));
}

std::vector<outer_fold_result> nested_cross_validate(const example_set& set,
                                                     const parameter_set& p,
                                                     const kernel& formula,
                                                     const unit_place& place, bool side_by_side,
                                                     std::uint32_t start, int first, int last) {
  // The full deal is made even when only some folds run, so fold 3 holds the same examples in
  // every shard.
  const outer_folds outer = deal_outer_folds(set, p, start, place.beside_others);
  if (last < 0) last = outer.plan.folds;
  std::vector<outer_fold_result> results(static_cast<std::size_t>(last - first));
  const auto unit = [&](int u, const unit_place& at) {
    // Each unit writes only its own slot, so units side by side need no lock. With first 3 and
    // last 5, units 0 and 1 run folds 3 and 4.
    results[static_cast<std::size_t>(u)] = run_outer_fold(outer, first + u, p, formula, at);
  };
  if (side_by_side) {
    run_study_units(place, last - first, p.search_gamma == 1, unit);
  } else {
    for (int u = 0; u < last - first; ++u) unit(u, place);
  }
  return results;
}

// Accuracy is weighted by fold size: 9 of 10 and 10 of 20 give 19/30, about 0.63, where the mean
// of the two folds would be 0.7. Without examples it is 0.
double nested_measure(char search_by, const std::vector<outer_fold_result>& folds) {
  scored_examples pooled;
  long long correct = 0, size = 0;
  for (const outer_fold_result& f : folds) {
    pooled.append(f.scores);
    correct += f.correct;
    size += f.size;
  }
  if (search_by == 'b') return balanced_accuracy(pooled);
  if (search_by == 'u') return roc_auc(pooled);
  return size > 0 ? static_cast<double>(correct) / static_cast<double>(size) : 0;
}

namespace {

const char* measure_name(char search_by) {
  if (search_by == 'b') return "balanced accuracy";
  if (search_by == 'u') return "AUC";
  return "accuracy";
}

}  // namespace

void print_nested_summary(const parameter_set& p, const std::vector<outer_fold_result>& folds) {
  if (p.verbosity < 1) return;
  console() << "----------------------------------------" << std::endl;
  console() << "Results of " << folds.size() << "-fold nested cross-validation:" << std::endl;
  for (std::size_t f = 0; f < folds.size(); ++f) {
    const outer_fold_result& r = folds[f];
    console() << "Outer fold " << f + 1 << ": C = " << r.C;
    if (r.has_gamma) console() << ", gamma = " << r.gamma;
    console() << ", accuracy = " << r.accuracy;
    // Accuracy is already on the line, so a second figure appears only when the search went by
    // another measure.
    if (p.search_by != 'a') console() << ", " << measure_name(p.search_by) << " = " << r.measure;
    console() << std::endl;
  }
  console() << "Nested accuracy : " << nested_measure('a', folds) << std::endl;
  if (p.search_by != 'a')
    console() << "Nested " << measure_name(p.search_by) << " : "
              << nested_measure(p.search_by, folds) << std::endl;
}

}  // namespace marlin
