#ifndef MARLIN_TRAINER_TRAINED_MACHINE_H
#define MARLIN_TRAINER_TRAINED_MACHINE_H

#include <functional>
#include <memory>
#include <vector>

#include "common/ordered_scheduler.h"
#include "trainer/class_figures.h"
#include "trainer/svm_result.h"

namespace marlin {

class example_set;
class svm;
class thread_pool;
struct parameter_set;

// Makes a fresh binary machine of the kind a run trains.
using machine_factory = std::function<std::unique_ptr<svm>()>;

// What a run does with its machine, binary or multi-class. A trained
// machine is saved in its training set: training leaves it there (the
// multipliers and b, or the pairs of classes), and the writer puts it
// into the ".svm" file.
class trained_machine {
 public:
  virtual ~trained_machine() = default;

  // Binds the machine, and its kernel, to the set it trains on next.
  virtual void bind(example_set& training) = 0;
  // Trains on the bound set and leaves the machine in it; prints the
  // statistics by the verbosity and returns them.
  virtual svm_result train(example_set& training) = 0;
  // Evaluates a set with targets; writes no file.
  virtual svm_result test(example_set& testing) = 0;
  // Prints the figures of the test `r` of `tested`.
  virtual void print_test(const example_set& tested, const svm_result& r) const = 0;
  // Replaces every target of the set by its prediction.
  virtual void predict(example_set& set) = 0;
  // The decision values (or labels) of a set with targets, beside its
  // targets in the units of the input; nothing where the machine has none.
  virtual scored_examples score(const example_set&) { return {}; }
  // The decision values of every example of the set, in input units: one
  // per example for a binary machine, one per pair of classes in pair
  // order for a multi-class one. None where the machine has no such values.
  virtual std::vector<std::vector<double>> decision_values(const example_set&) { return {}; }
  // Whether a test's accuracy is a result of the run ("accuracy.dat").
  virtual bool classifies() const = 0;
  // The statistics of the last training (all zero before one).
  const svm_result& statistics() const { return last_statistics_; }

  // Console detail of the coming trainings and tests.
  virtual void set_verbosity(int verbosity) = 0;
  // Result files (weights, accuracy) the machine could not write so far.
  virtual int unwritten_files() const = 0;

  // The threads the steps of a cross-validation may train on side by side;
  // none where the machine keeps them for itself.
  virtual thread_pool* steps_pool() const { return nullptr; }
  // A machine of the same kind on a kernel of its own, given cache_mb
  // megabytes, training with `parameters` (which must outlive it and take
  // the costs it derives); null when none can be made.
  virtual std::unique_ptr<trained_machine> make_worker(parameter_set& parameters, int cache_mb);
  // The order of the steps side by side, which keeps its guesses from one
  // cross-validation to the next.
  ordered_scheduler& step_order() { return step_order_; }
  // Result files the workers of its steps could not write.
  int lost_by_workers() const { return lost_by_workers_; }
  void count_lost_by_workers(int files) { lost_by_workers_ += files; }

 protected:
  svm_result last_statistics_;

 private:
  ordered_scheduler step_order_;
  int lost_by_workers_ = 0;
};

}  // namespace marlin

#endif
