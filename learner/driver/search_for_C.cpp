#include "driver/search_for_C.h"

#include <iostream>

#include "common/console.h"
#include "examples/example_set.h"
#include "parameters/parameter_set.h"

namespace marlin {

namespace {

constexpr double golden_ratio = 0.618033989;

// What a search hands to the common end.
struct search_outcome {
  svm_result reported;
  int tried = 0;
  bool golden = false;
  double half_width = 0;
  double last_C = 0;  // the C of the last training: its multipliers are in the set
};

// Rescales the previous multipliers to the new C. From C = 0 there is
// nothing to rescale (the ratio would be infinite), so the next training
// starts from zero instead.
void warm_start(example_set& set, double C, double prev) {
  if (prev > 0) {
    set.scale_alphas(C / prev);
  } else {
    set.clear_alphas();
  }
}

void print_candidate_result(const parameter_set& p, const svm_result& r, int V) {
  if (V < 3) return;
  console() << "loss = " << r.loss << std::endl;
  if (p.is_pattern == 1) {
    console() << "accuracy = " << r.accuracy << std::endl;
    if (p.cross_validation == 0) {
      console() << "predicted accuracy = " << r.pred_accuracy << std::endl;
    }
  }
}

// Trains with candidate C, starting from the multipliers of the candidate
// before it (prev), which C then becomes.
svm_result train_candidate(parameter_set& p, example_set& set, double C, double& prev,
                           const std::function<svm_result()>& run_training) {
  p.C = C;
  warm_start(set, C, prev);
  prev = C;
  return run_training();
}

// Whether a step search ends before the candidate `next` that follows C,
// with the warning of why when it is not the step limit.
bool step_search_ends(const parameter_set& p, int tried, int steps, double C, double next,
                      int V) {
  if (p.search_stop > 0 && steps >= p.search_stop) return true;
  // A factor a hair above 1 or a tiny step would give more candidates than
  // any run can train.
  if (tried == search_candidate_limit && next <= p.Cmax) {
    if (V >= 1) {
      console() << "*** WARNING: the search for C ends after " << search_candidate_limit
                << " candidates" << std::endl;
    }
    return true;
  }
  // Without a step limit, a sequence that stops growing (factor not above
  // 1, a start at 0, or a step lost in rounding) would never pass Cmax.
  if (p.search_stop == 0 && !(next > C)) {
    if (V >= 1) {
      console() << "*** WARNING: the next C (" << next << ") is not greater than " << C
                << ", ending the search for C" << std::endl;
    }
    return true;
  }
  return false;
}

search_outcome step_search(parameter_set& p, example_set& set,
                           const std::function<svm_result()>& run_training, int V) {
  const bool additive = p.search_C == 'a';
  search_outcome out;
  double best_value = 1e20;
  double best_C = p.Cmin;
  int steps = 0;
  double prev = p.Cmin;
  double C = p.Cmin;
  set.clear_alphas();
  while (C <= p.Cmax) {
    if (V >= 3) console() << "C = " << C << " :" << std::endl;
    if (V >= 4) console() << "C = " << C << std::endl;
    const svm_result r = train_candidate(p, set, C, prev, run_training);
    ++out.tried;
    print_candidate_result(p, r, V);
    const double value = search_criterion(p, r);
    ++steps;
    if (value < best_value) {
      best_value = value;
      best_C = C;
      out.reported = r;
      steps = 0;
    }
    const double next = additive ? C + p.Cdelta : C * p.Cdelta;
    if (step_search_ends(p, out.tried, steps, C, next, V)) break;
    C = next;
  }
  if (out.tried == 0 && V >= 1) {
    console() << "*** WARNING: Cmin is greater than Cmax, no value of C was tried" << std::endl;
  }
  p.C = best_C;
  out.last_C = prev;
  return out;
}

// The interval of a golden-section search, its two inner points a < b and
// the criterion at each.
struct golden_interval {
  double lo, hi, a, b, fa, fb;
};

// Drops the end beyond the worse inner point and trains the new one.
void narrow(golden_interval& s, parameter_set& p, example_set& set, double& prev,
            const std::function<svm_result()>& run_training, svm_result& reported) {
  const double g = golden_ratio;
  if (s.fa < s.fb) {
    s.hi = s.b;
    s.b = s.a;
    s.fb = s.fa;
    s.a = g * s.lo + (1 - g) * s.hi;
    reported = train_candidate(p, set, s.a, prev, run_training);
    s.fa = search_criterion(p, reported);
  } else {
    s.lo = s.a;
    s.a = s.b;
    s.fa = s.fb;
    s.b = (1 - g) * s.lo + g * s.hi;
    reported = train_candidate(p, set, s.b, prev, run_training);
    s.fb = search_criterion(p, reported);
  }
}

search_outcome golden_section_search(parameter_set& p, example_set& set,
                                     const std::function<svm_result()>& run_training, int V) {
  const double g = golden_ratio;
  const double delta = p.Cdelta;
  search_outcome out;
  out.golden = true;

  golden_interval s{p.Cmin, p.Cmax, 0, 0, 0, 0};
  s.a = g * s.lo + (1 - g) * s.hi;
  s.b = (1 - g) * s.lo + g * s.hi;
  p.C = s.a;
  set.clear_alphas();
  out.reported = run_training();
  s.fa = search_criterion(p, out.reported);
  double prev = s.a;
  out.reported = train_candidate(p, set, s.b, prev, run_training);
  s.fb = search_criterion(p, out.reported);
  out.tried = 2;

  // The width test is relative to the lower end; with a lower end of 0, or
  // once rounding stops the interval from narrowing, it could never be met.
  int step = 0;
  while (delta * s.lo < s.hi - s.lo) {
    if (step == golden_section_step_limit) {
      if (V >= 1) {
        console() << "*** WARNING: search for C stopped after " << step << " golden-section steps"
                  << std::endl;
      }
      break;
    }
    ++step;
    if (V >= 3) console() << "C in [" << s.lo << "," << s.hi << "]" << std::endl;
    const double width = s.hi - s.lo;
    narrow(s, p, set, prev, run_training, out.reported);
    ++out.tried;
    if (!(s.hi - s.lo < width)) {
      if (V >= 1) {
        console() << "*** WARNING: the interval for C no longer narrows, ending the search"
                  << std::endl;
      }
      break;
    }
  }
  if (s.fa < s.fb) {
    s.hi = s.b;
  } else {
    s.lo = s.a;
  }
  p.C = (s.lo + s.hi) / 2;
  out.half_width = (s.hi - s.lo) / 2;
  out.last_C = prev;
  return out;
}

void print_result_block(const parameter_set& p, const svm_result& r) {
  console() << "result:" << std::endl;
  console() << "Loss: " << r.loss << std::endl;
  if (p.Lpos != p.Lneg) {
    console() << "  Loss+: " << r.loss_pos << std::endl;
    console() << "  Loss-: " << r.loss_neg << std::endl;
  }
  if (p.is_pattern == 1) console() << "predicted Loss: " << r.pred_loss << std::endl;
  console() << "MAE: " << r.MAE << std::endl;
  console() << "MSE: " << r.MSE << std::endl;
  console() << "VCdim <= " << r.VCdim << std::endl;
  if (p.is_pattern == 1) {
    // Precision and recall name a positive class, which a multi-class
    // machine does not have.
    const bool two_classes = p.is_multiclass == 0;
    console() << "Accuracy  : " << r.accuracy << std::endl;
    if (two_classes) console() << "Precision : " << r.precision << std::endl;
    if (two_classes) console() << "Recall    : " << r.recall << std::endl;
    if (p.cross_validation == 0) {
      console() << "predicted Accuracy  : " << r.pred_accuracy << std::endl;
      if (two_classes) console() << "predicted Precision : " << r.pred_precision << std::endl;
      if (two_classes) console() << "predicted Recall    : " << r.pred_recall << std::endl;
    }
  }
  console() << "Support Vectors : " << r.number_svs << std::endl;
  console() << "Bounded SVs     : " << r.number_bsv << std::endl;
}

}  // namespace

double search_criterion(const parameter_set& p, const svm_result& r) {
  if (p.cross_validation <= 0 && p.is_pattern == 1) return 1 - r.pred_accuracy;
  if (p.is_pattern == 1 && p.search_by == 'b') return 1 - r.balanced_accuracy;
  if (p.is_pattern == 1 && p.search_by == 'u') return 1 - r.auc;
  if (p.is_pattern == 1) return 1 - r.accuracy;
  return r.loss;
}

svm_result search_for_C(parameter_set& p, example_set& training_set,
                        const candidate_training& run_training) {
  const int V = p.verbosity;
  // Candidates train two levels quieter than the search reports.
  const std::function<svm_result()> quieter = [&run_training, V] { return run_training(V - 2); };
  if (V >= 3) console() << "starting search for C" << std::endl;

  const search_outcome out = p.search_C == 'g' ? golden_section_search(p, training_set, quieter, V)
                                               : step_search(p, training_set, quieter, V);
  // The training with the chosen C starts from the last candidate's
  // multipliers, which are bounded by that candidate's C: rescaled, they
  // fit the chosen C's box as every candidate's start does.
  if (out.tried > 0 && out.last_C != p.C) warm_start(training_set, p.C, out.last_C);

  if (V >= 1) {
    console() << "*** Optimal C is " << p.C;
    if (out.golden) console() << " +/-" << out.half_width;
    console() << std::endl;
  }
  // With no candidate tried there are no statistics worth a block.
  if (V >= 2 && out.tried > 0) print_result_block(p, out.reported);
  return out.reported;
}

}  // namespace marlin
