/*
 * Cuts a training set into folds, trains a machine on some of them, tests it on another and
 * averages the figures over the steps. cross_validate turns away settings that cannot run, lets
 * plan_folds put the set in fold order, gathers one step_result per step, from
 * train_steps_side_by_side or else from train_step, and only then sums, prints and averages. Folds
 * are plain ranges of positions, so the order of the training set must stay as the plan left it
 * until the last step has run.
 */
#include "driver/cross_validation.h"

#include <iostream>
#include <sstream>
#include <vector>

#include "common/console.h"
#include "driver/class_report.h"
#include "driver/fold_weights.h"
#include "driver/parallel_steps.h"
#include "driver/result_files.h"
#include "examples/example_set.h"
#include "parameters/parameter_set.h"
#include "trainer/trained_machine.h"

namespace marlin {

namespace {

const char* const separator = "----------------------------------------";

// Sums of the per-step results that the summary averages.
struct step_sums {
  svm_result train;
  svm_result test;
};

// Balanced accuracy and AUC are not summed here, because cross_validate computes them once from
// the pooled predictions.
void add_training(svm_result& sum, const svm_result& r) {
  sum.VCdim += r.VCdim;
  sum.loss += r.loss;
  sum.accuracy += r.accuracy;
  sum.precision += r.precision;
  sum.recall += r.recall;
  sum.MAE += r.MAE;
  sum.MSE += r.MSE;
  sum.loss_pos += r.loss_pos;
  sum.loss_neg += r.loss_neg;
  sum.pred_loss += r.pred_loss;
  sum.number_svs += r.number_svs;
  sum.number_bsv += r.number_bsv;
}

// Leaves out VCdim, pred_loss and the support-vector counts, which is why averaged has to take
// those from the training sums.
void add_test(svm_result& sum, const svm_result& t) {
  sum.loss += t.loss;
  sum.accuracy += t.accuracy;
  sum.precision += t.precision;
  sum.recall += t.recall;
  sum.MAE += t.MAE;
  sum.MSE += t.MSE;
  sum.loss_pos += t.loss_pos;
  sum.loss_neg += t.loss_neg;
}

void print_loss_pair(const parameter_set& p, double loss_pos, double loss_neg) {
  if (p.Lpos == p.Lneg) return;
  console() << "  Loss+: " << loss_pos << std::endl;
  console() << "  Loss-: " << loss_neg << std::endl;
}

void print_rates(const parameter_set& p, double accuracy, double precision, double recall) {
  if (p.is_pattern != 1) return;
  console() << "Accuracy  : " << accuracy << std::endl;
  // No positive class among several.
  if (p.is_multiclass) return;
  console() << "Precision : " << precision << std::endl;
  console() << "Recall    : " << recall << std::endl;
}

void print_step_block(const parameter_set& p, const svm_result& r, const svm_result& t) {
  console() << "Training set:" << std::endl;
  console() << "Loss: " << r.loss << std::endl;
  print_loss_pair(p, r.loss_pos, r.loss_neg);
  console() << "MAE: " << r.MAE << std::endl;
  console() << "MSE: " << r.MSE << std::endl;
  console() << "VCdim: " << r.VCdim << std::endl;
  print_rates(p, r.accuracy, r.precision, r.recall);
  console() << "Support Vectors : " << r.number_svs << std::endl;
  console() << "Bounded SVs     : " << r.number_bsv << std::endl;
  console() << "Test set:" << std::endl;
  console() << "Loss: " << t.loss << std::endl;
  print_loss_pair(p, t.loss_pos, t.loss_neg);
  print_rates(p, t.accuracy, t.precision, t.recall);
}

void print_summary_block(const parameter_set& p, const step_sums& s, int steps) {
  // Dividing by a double keeps the fractions: 25 support vectors over 10 steps print as 2.5, while
  // averaged returns 2.
  const double k = steps;
  const svm_result& r = s.train;
  const svm_result& t = s.test;
  console() << separator << std::endl;
  console() << "Results of " << steps << "-fold cross-validation:" << std::endl;
  console() << "-- Training set: --" << std::endl;
  console() << "Loss: " << r.loss / k << std::endl;
  print_loss_pair(p, r.loss_pos / k, r.loss_neg / k);
  console() << "MAE: " << r.MAE / k << std::endl;
  console() << "MSE: " << r.MSE / k << std::endl;
  console() << "VCdim: " << r.VCdim / k << std::endl;
  print_rates(p, r.accuracy / k, r.precision / k, r.recall / k);
  console() << "Support Vectors : " << r.number_svs / k << std::endl;
  console() << "Bounded SVs     : " << r.number_bsv / k << std::endl;
  console() << "-- Test set: --" << std::endl;
  console() << "Loss: " << t.loss / k << std::endl;
  print_loss_pair(p, t.loss_pos / k, t.loss_neg / k);
  console() << "MAE: " << t.MAE / k << std::endl;
  console() << "MSE: " << t.MSE / k << std::endl;
  print_rates(p, t.accuracy / k, t.precision / k, t.recall / k);
}

// Mixes two sources: the error figures come from the test sums, while VCdim, pred_loss and the
// support-vector counts come from the training sums. Needs steps above zero, since the counts are
// divided as integers.
svm_result averaged(const step_sums& s, int steps) {
  const double k = steps;
  svm_result a;
  a.VCdim = s.train.VCdim / k;
  a.loss = s.test.loss / k;
  a.accuracy = s.test.accuracy / k;
  a.precision = s.test.precision / k;
  a.recall = s.test.recall / k;
  a.MAE = s.test.MAE / k;
  a.MSE = s.test.MSE / k;
  a.loss_pos = s.test.loss_pos / k;
  a.loss_neg = s.test.loss_neg / k;
  a.pred_loss = s.train.pred_loss;
  a.number_svs = s.train.number_svs / steps;
  a.number_bsv = s.train.number_bsv / steps;
  return a;
}

// Copies examples first .. last-1 of `from` into `to`, never beyond the end.
void copy_examples(const example_set& from, int first, int last, example_set& to) {
  if (last > from.size()) last = from.size();
  // An empty range copies nothing; step 0 without a window relies on this, as the part before its
  // fold runs from 0 to 0.
  for (int j = first; j < last; ++j) {
    const svm_example e = from.get_example(j);
    to.add_example_sparse(e.length, e.att, e.y, e.alpha);
  }
}

// Carries over what belongs to the set as a whole. copy_examples passes on only the attributes,
// target and alpha of an example, so the dimension, the target flag and the scaling have to be set
// here.
void prepare_fold_set(example_set& fold, const example_set& training_set) {
  fold.clear();
  fold.set_dim(training_set.dim());
  if (training_set.has_y()) fold.set_has_y();
  fold.set_scaling(training_set.scaling());
}

}  // namespace

// With n = 10 and folds = 3 the boundaries are 0, 3, 6 and 10, so the folds hold 3, 3 and 4
// examples. Boundary `folds` is exactly n, which leaves no example outside the folds.
int fold_boundary(int i, int n, int folds) {
  return static_cast<int>(static_cast<long long>(i) * n / folds);
}

const char* step_suffix(int i) {
  switch (i % 10) {
    case 0:
      return "st";
    case 1:
      return "nd";
    case 2:
      return "rd";
    default:
      return "th";
  }
}

// `report` keeps its default of false; a caller that wants the pooled figures sets it afterwards.
training_settings settings_as_read(const parameter_set& p) {
  return {p.cross_validation, p.verbosity};
}

int effective_folds(int cross_validation, int n) {
  return (cross_validation > n || cross_validation <= 0) ? n : cross_validation;
}

namespace {

// Why folds_wanted folds with the given window cannot be run on n examples, or
// nothing.
std::string folds_problem(int folds_wanted, int window, int n) {
  // No cross-validation is asked for, so there is nothing to refuse. This must come before
  // effective_folds, which would turn 0 into n folds.
  if (folds_wanted <= 0) return "";
  const int folds = effective_folds(folds_wanted, n);
  std::ostringstream message;
  // Compared with the folds that will really run: 10 folds asked for on 6 examples become 6, so a
  // window of 8 is refused although it is below 10.
  if (window > 0 && window >= folds) {
    message << "*** ERROR: cv_window " << window << " leaves no sliding window step with " << folds
            << " folds, exiting.";
  } else if (window == 0 && folds < 2) {
    // A single fold would be the whole set and leave nothing to train on. An empty set ends here
    // too, as its fold count is 0.
    message << "*** ERROR: cross-validation needs at least 2 folds, exiting.";
  }
  return message.str();
}

}  // namespace

std::string cross_validation_problem(const parameter_set& p, int n) {
  return folds_problem(p.cross_validation, p.cv_window, n);
}

std::string cross_validation_problem(const parameter_set& p, const example_set& training_set) {
  // Groups are checked first because a missing label, being NaN, equals no other label:
  // count_groups would count each such example as a group of its own.
  const std::string groups = group_problem(p, training_set);
  if (!groups.empty()) return groups;
  if (p.search_by == 'u' && p.is_multiclass == 1 && p.search_C != 'n' && p.cross_validation > 0)
    return "*** ERROR: search_by auc needs two classes, exiting.";
  // Under cv_groups the limit is the number of groups: 10 folds asked for on 100 examples in 4
  // groups become 4.
  return folds_problem(p.cross_validation, p.cv_window, fold_units(p, training_set));
}

step_result train_step(const example_set& training_set, const parameter_set& p, int verbosity,
                       int i, const fold_plan& plan, trained_machine& machine) {
  const int n = training_set.size();
  const int window = p.cv_window;
  if (verbosity > 2) {
    console() << separator << std::endl;
    console() << i + 1 << step_suffix(i) << " step" << std::endl;
  }
  example_set fold_training;
  example_set fold_test;
  prepare_fold_set(fold_training, training_set);
  prepare_fold_set(fold_test, training_set);
  if (verbosity > 3) console() << "Initing examples sets" << std::endl;

  // The plan holds folds + 1 starts, so the end of the last fold can be read like the others.
  const int start = plan.start(i);
  const int end = plan.start(i + 1);
  if (window == 0) {
    copy_examples(training_set, 0, start, fold_training);
    copy_examples(training_set, end, n, fold_training);
  } else {
    // Trains only on the `window` folds just before the test fold. With 10 examples, 5 folds and a
    // window of 2, step i = 2 trains on positions 0 to 3 and tests on 4 and 5. A smaller i would
    // ask for a fold before the first.
    copy_examples(training_set, plan.start(i - window), start, fold_training);
  }
  copy_examples(training_set, start, end, fold_test);
  // The copies brought along the alphas of their source; they are cleared so that the step does
  // not start from them.
  fold_training.clear_alphas();
  fold_training.compress();
  fold_test.clear_alphas();
  fold_test.compress();

  if (verbosity > 3) console() << "Setting up the SVM" << std::endl;
  // The machine has to be bound to this fold's set before it trains, since the previous step left
  // it bound to another.
  machine.bind(fold_training);
  if (verbosity > 3) console() << "Training" << std::endl;
  step_result s;
  s.train = machine.train(fold_training);
  if (verbosity > 3) console() << "Testing" << std::endl;
  s.test = machine.test(fold_test);
  if (plan.score) s.scores = machine.score(fold_test);
  // Has to follow the training: weight_vector is given only the fold's set, so it depends on what
  // the training left there. The set ends with this function, hence the weights are kept in the
  // result.
  if (plan.weights) s.weights = weight_vector(fold_training);
  if (verbosity > 3) print_step_block(p, s.train, s.test);
  return s;
}

svm_result cross_validate(example_set& training_set, parameter_set& p,
                          const training_settings& settings, trained_machine& machine) {
  // Units are examples, or whole groups under cv_groups; the fold count is limited by them, not
  // always by the size of the set.
  const int units = fold_units(p, training_set);
  const int folds = effective_folds(settings.folds, units);
  const int window = p.cv_window;
  const int verbosity = settings.verbosity;
  // Nothing to average: return before touching the set, without dividing.
  if (!folds_problem(settings.folds, window, units).empty()) return svm_result{};
  if (!group_problem(p, training_set).empty()) return svm_result{};

  // May reorder the training set, so the refusals above have to come first.
  fold_plan plan = plan_folds(training_set, p, folds);
  // Scores are kept only for classification, and only when a report or a search criterion other
  // than 'a' will read them.
  plan.score =
      p.is_pattern == 1 && p.is_distribution == 0 && (settings.report || p.search_by != 'a');
  plan.weights = p.fold_weights == 1 && p.is_multiclass == 0;
  training_set.clear_alphas();

  if (verbosity > 2) {
    if (window == 0) {
      console() << "beginning " << folds << "-fold crossvalidation" << std::endl;
    } else {
      console() << "beginning " << folds - window << " sliding window steps" << std::endl;
    }
  }

  std::vector<step_result> results;
  // When this returns false the steps run here in sequence. `results` must then still be empty, or
  // some steps would enter the sums twice.
  if (!train_steps_side_by_side(training_set, p, verbosity, plan, machine, results)) {
    // The first `window` folds are only trained on: 10 folds with a window of 3 give the 7 steps i
    // = 3 to 9.
    for (int i = window; i < folds; ++i)
      results.push_back(train_step(training_set, p, verbosity, i, plan, machine));
  }
  step_sums sums;
  scored_examples pooled;
  std::vector<std::vector<double>> weights;
  for (const step_result& s : results) {
    add_training(sums.train, s.train);
    add_test(sums.test, s.test);
    pooled.append(s.scores);
    if (plan.weights) weights.push_back(s.weights);
  }
  // window + 1 is the 1-based number of the first step, matching the step numbers train_step
  // prints.
  if (plan.weights) machine.count_lost_by_workers(write_fold_weights(weights, window + 1));

  // At least 1, because folds_problem has refused a window as wide as the folds; the averages can
  // divide by it.
  const int steps = folds - window;
  if (verbosity > 1) print_summary_block(p, sums, steps);
  if (verbosity > 1 && settings.report && plan.score) print_class_figures(pooled);
  svm_result a = averaged(sums, steps);
  if (plan.score) {
    // Computed over all test predictions together, not as a mean of per-step values. Under a
    // window the examples of the first folds are missing from the pool, as they are never tested.
    a.balanced_accuracy = balanced_accuracy(pooled);
    if (!pooled.labels) a.auc = roc_auc(pooled);
  }
  return a;
}

}  // namespace marlin
