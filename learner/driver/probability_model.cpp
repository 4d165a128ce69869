/*
 * Fits the numbers that turn decision values into probabilities and stores them with the training
 * set. inner_decisions trains one machine per inner fold and collects the values of the examples
 * it held out, so no example is judged by a machine that saw it. From these values classification
 * fits one sigmoid, or one per pair of classes, and regression the scale of its residuals.
 * fits_machine tells by the length of a stored model whether it suits a machine.
 */
#include "driver/probability_model.h"

#include <iostream>
#include <memory>
#include <numeric>

#include "common/console.h"
#include "common/random.h"
#include "driver/make_machine.h"
#include "driver/run_classes.h"
#include "examples/example_set.h"
#include "examples/parse_number.h"
#include "kernels/bound_kernel.h"
#include "trainer/probability_fit.h"
#include "trainer/svm.h"
#include "trainer/trained_machine.h"

namespace marlin {

namespace {

// The training examples in the order of the inner folds: a reordering
// drawn from the program's sequence, as a cross-validation's.
std::vector<int> fold_order(int n) {
  std::vector<int> order(n);
  std::iota(order.begin(), order.end(), 0);
  // Advances the program's random sequence by n - 1 draws, so whatever draws later depends on this
  // having run.
  for (int i = 0; i + 1 < n; ++i) {
    const long long r = marlin_random::next();
    std::swap(order[i], order[static_cast<int>(r * (i + 1) / 32768)]);
  }
  return order;
}

// An empty set laid out and scaled as the training set.
void lay_out_like(example_set& set, const example_set& training) {
  // The scaling goes along because the members are copied from the training set as it stands.
  set.set_dim(training.dim());
  set.set_has_y();
  set.set_scaling(training.scaling());
}

void add_member(example_set& set, const example_set& training, int i) {
  const svm_example e = training.get_example(i);
  set.add_example_sparse(e.length, e.att, e.y, 0.0);
}

// The decision values of every training example from the machine trained
// on the folds without it, in training set order.
std::vector<std::vector<double>> inner_decisions(input_state& state,
                                                 const std::vector<double>& classes) {
  const example_set& training = *state.training_set;
  const int n = training.size();
  const std::vector<int> order = fold_order(n);
  std::vector<std::vector<double>> decisions(n);
  for (int fold = 0; fold < probability_folds; ++fold) {
    // Each fold starts where the one before ends, so every example is held out exactly once and
    // fold sizes differ by at most one. Were there 5 folds, 12 examples would be cut at 2, 4, 7, 9
    // and 12.
    const int from = fold * n / probability_folds, until = (fold + 1) * n / probability_folds;
    example_set trained_on, held_out;
    lay_out_like(trained_on, training);
    lay_out_like(held_out, training);
    for (int q = 0; q < n; ++q)
      add_member(q >= from && q < until ? held_out : trained_on, training, order[q]);
    trained_on.compress();
    held_out.compress();
    // A fresh copy for each fold keeps changes made to it away from the state and from the next
    // fold.
    parameter_set p = *state.parameters;
    // Declared before the machine, so it is destroyed after it.
    bound_kernel k(*state.the_kernel, state.pool);
    const std::unique_ptr<trained_machine> machine = make_unrecorded_machine(p, k, classes);
    machine->set_verbosity(0);
    machine->bind(trained_on);
    machine->train(trained_on);
    const std::vector<std::vector<double>> values = machine->decision_values(held_out);
    // Held-out examples were added in the order of q, so row q - from belongs to training example
    // order[q].
    for (int q = from; q < until; ++q) decisions[order[q]] = values[q - from];
  }
  return decisions;
}

// The sigmoid of one column of decision values over the training examples
// whose target `member` takes, class +1 where `positive` holds.
template <class Member, class Positive>
sigmoid fit_column(const std::vector<std::vector<double>>& decisions, const example_set& training,
                   int column, Member member, Positive positive) {
  // f and pos grow together, one entry per example that `member` takes.
  std::vector<double> f;
  std::vector<char> pos;
  for (int i = 0; i < training.size(); ++i) {
    const double y = training.get_y(i);
    if (!member(y)) continue;
    f.push_back(decisions[i][column]);
    pos.push_back(positive(y) ? 1 : 0);
  }
  return fit_sigmoid(f, pos);
}

void print_sigmoid(const std::string& which, const sigmoid& s) {
  console() << which << "A = " << s.A << ", B = " << s.B << std::endl;
}

std::vector<double> classification_model(input_state& state, bool show) {
  const example_set& training = *state.training_set;
  const parameter_set& p = *state.parameters;
  // Stays empty for two-class training, where decision column 0 is the only one used.
  const std::vector<double> classes =
      p.is_multiclass ? run_classes(training) : std::vector<double>{};
  const std::vector<std::vector<double>> decisions = inner_decisions(state, classes);
  std::vector<double> model;
  if (!p.is_multiclass) {
    const sigmoid s = fit_column(
        decisions, training, 0, [](double) { return true; }, [](double y) { return y > 0; });
    if (show) print_sigmoid("Probability sigmoid: ", s);
    return {s.A, s.B};
  }
  // Counts the pairs in loop order, which must be the column order of the decision values: for
  // three classes, columns 0, 1, 2 are the pairs (0,1), (0,2), (1,2). The model holds A and B of
  // each pair in the same order.
  int pair = 0;
  for (std::size_t a = 0; a < classes.size(); ++a) {
    for (std::size_t b = a + 1; b < classes.size(); ++b, ++pair) {
      const double first = classes[a], second = classes[b];
      const sigmoid s = fit_column(
          decisions, training, pair, [=](double y) { return y == first || y == second; },
          [=](double y) { return y == first; });
      if (show)
        print_sigmoid("Sigmoid " + exact_text(first) + " vs " + exact_text(second) + ": ", s);
      model.push_back(s.A);
      model.push_back(s.B);
    }
  }
  return model;
}

// Targets are brought back to their original units before the decision value is subtracted, so the
// scale is in those units too.
std::vector<double> regression_model(input_state& state, bool show) {
  const example_set& training = *state.training_set;
  const std::vector<std::vector<double>> decisions = inner_decisions(state, {});
  std::vector<double> residuals;
  for (int i = 0; i < training.size(); ++i)
    residuals.push_back(training.unscale_y(training.get_y(i)) - decisions[i][0]);
  const double scale = laplace_scale(residuals);
  if (show) console() << "Laplace scale of the residuals: " << scale << std::endl;
  return {scale};
}

}  // namespace

void fit_probability_model(input_state& state) {
  const parameter_set& p = *state.parameters;
  if (p.is_distribution) {
    if (p.verbosity > 0)
      console() << "*** WARNING: distribution estimation has no probability outputs" << std::endl;
    // Leaves the stored model untouched.
    return;
  }
  const bool show = p.verbosity > 1;
  state.training_set->probability() =
      p.is_pattern ? classification_model(state, show) : regression_model(state, show);
}

// Compares lengths only, not the values. Multiclass needs two numbers per pair: 3 classes have 3
// pairs, hence 3 * 2 = 6.
bool fits_machine(const std::vector<double>& model, const parameter_set& p, int classes) {
  if (p.is_distribution) return false;
  if (!p.is_pattern) return model.size() == 1;
  if (!p.is_multiclass) return model.size() == 2;
  return model.size() == static_cast<std::size_t>(classes) * (classes - 1);
}

}  // namespace marlin
