/*
 * Turns a trained machine's decision values into class probabilities and, where the set has
 * targets, into scores for them. The constructor does the computing: it checks that the training
 * set's model fits the machine, then stores either the regression scale or one probability row per
 * example and the index of its true class. print_scores() and write() read only that stored state,
 * so a later change of the set's targets does not affect them.
 */
#include "driver/probability_outputs.h"

#include <algorithm>
#include <cmath>
#include <iostream>

#include "common/console.h"
#include "common/result_file.h"
#include "driver/probability_model.h"
#include "driver/run_classes.h"
#include "examples/example_set.h"
#include "examples/parse_number.h"
#include "parameters/parameter_set.h"
#include "trainer/probability_fit.h"
#include "trainer/svm_multiclass.h"
#include "trainer/trained_machine.h"

namespace marlin {

namespace {

// Pair probabilities of exactly 0 or 1 would make the coupling singular.
double bounded(double r) { return std::min(std::max(r, 1e-7), 1 - 1e-7); }

}  // namespace

std::vector<double> class_probabilities(const std::vector<double>& model, int classes,
                                        const std::vector<double>& decisions) {
  // A single decision needs no coupling: the sigmoid gives the probability of the first class and
  // the second gets the rest.
  if (classes == 2 && decisions.size() == 1) {
    const double p = sigmoid{model[0], model[1]}.probability(decisions[0]);
    return {p, 1 - p};
  }
  std::vector<std::vector<double>> r(classes, std::vector<double>(classes, 0.0));
  std::size_t pair = 0;
  for (int a = 0; a < classes; ++a) {
    for (int b = a + 1; b < classes; ++b, ++pair) {
      // For three classes the pairs run (0,1), (0,2), (1,2), and pair k takes model numbers 2k and
      // 2k+1, so the decisions must come in that same order.
      const sigmoid s{model[2 * pair], model[2 * pair + 1]};
      r[a][b] = bounded(s.probability(decisions[pair]));
      r[b][a] = 1 - r[a][b];
    }
  }
  return couple_pairs(r);
}

probability_scores score_probabilities(const std::vector<std::vector<double>>& rows,
                                       const std::vector<int>& truth) {
  probability_scores s;
  if (rows.empty()) return s;
  for (std::size_t e = 0; e < rows.size(); ++e) {
    // A true class of -1 counts as probability 0, which the cut turns into a loss of about 34.5. A
    // row {0.8, 0.2} with true class 0 adds about 0.223 to the log-loss and 0.04 + 0.04 = 0.08 to
    // the Brier sum.
    const double p_true = truth[e] >= 0 ? rows[e][truth[e]] : 0.0;
    s.log_loss -= std::log(std::max(p_true, 1e-15));
    for (std::size_t c = 0; c < rows[e].size(); ++c) {
      const double d = rows[e][c] - (static_cast<int>(c) == truth[e] ? 1 : 0);
      s.brier += d * d;
    }
  }
  s.log_loss /= rows.size();
  s.brier /= rows.size();
  return s;
}

probability_outputs::probability_outputs(const example_set& training, const parameter_set& p,
                                         trained_machine& machine, const example_set& set) {
  const std::vector<double>& model = training.probability();
  labels_ = p.is_multiclass ? run_classes(training) : std::vector<double>{1, -1};
  // Leaving here keeps active_ false: print_scores() then prints nothing, and write() returns true
  // without creating a file.
  if (!fits_machine(model, p, static_cast<int>(labels_.size()))) return;
  active_ = true;
  if (!p.is_pattern) {
    regression_ = true;
    scale_ = model[0];
    return;
  }
  const int classes = static_cast<int>(labels_.size());
  for (const std::vector<double>& d : machine.decision_values(set))
    rows_.push_back(class_probabilities(model, classes, d));
  if (!set.has_y()) return;
  for (int e = 0; e < set.size(); ++e) {
    const double y = set.get_y(e);
    // For two classes, index 0 is +1 and index 1 is -1, as in labels_ and in the rows.
    truth_.push_back(p.is_multiclass ? class_of(labels_, y) : (y > 0 ? 0 : 1));
  }
}

void probability_outputs::print_scores() const {
  if (!active_ || regression_ || truth_.empty()) return;
  const probability_scores s = score_probabilities(rows_, truth_);
  console() << "Log-loss    : " << s.log_loss << std::endl;
  console() << "Brier score : " << s.brier << std::endl;
}

bool probability_outputs::write(const std::string& name) const {
  if (!active_) return true;
  result_file file(name);
  std::ostream& out = file.stream();
  out.precision(6);
  if (regression_) {
    out << "laplace_scale " << scale_ << '\n';
  } else {
    out << "labels";
    for (const double label : labels_) out << ' ' << exact_text(label);
    out << '\n';
    for (const std::vector<double>& row : rows_) {
      for (std::size_t c = 0; c < row.size(); ++c) out << (c ? " " : "") << row[c];
      out << '\n';
    }
  }
  if (file.commit()) return true;
  console() << "*** ERROR: Could not write file \"" << name << "\"" << std::endl;
  return false;
}

}  // namespace marlin
