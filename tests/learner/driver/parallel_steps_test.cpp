// Steps trained side by side must leave what one thread leaves: the lines
// in step order, the results, the costs handed on, the result files and
// the program-wide random sequence. The trainer below makes each of these
// depend on the step before it, so a step trained from a wrong guess of
// its start shows up.

#include "driver/parallel_steps.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "common/console.h"
#include "common/random.h"
#include "common/result_file.h"
#include "common/thread_pool.h"
#include "examples/example_set.h"
#include "learner/support/console_capture.h"
#include "learner/driver/scripted_machine.h"
#include "parameters/parameter_set.h"

namespace marlin {

namespace {

using marlin_testing::console_capture;

// Per process: the tests of this file may run side by side.
const std::string step_file_name = "marlin_steps_test_" + std::to_string(getpid()) + ".dat";
const char* const step_file = step_file_name.c_str();

void fill_numbered(example_set& set, int n) {
  set.set_dim(1);
  for (int k = 0; k < n; ++k) {
    const double v[3] = {static_cast<double>(k + 1), k % 2 == 0 ? 1.0 : -1.0, 0.0};
    set.add_example(v);
  }
  set.set_has_y();
  set.compress();
}

int first_id(const example_set& set) {
  return set.size() > 0 ? static_cast<int>(set.get_example(0).att[0].value) : 0;
}

// A training whose course depends on its start: it draws until a draw is
// below 8192 (at most 6 times), so the number of draws depends on where
// the sequence stands; a C of 0 is derived from the set and handed on.
// Its loss records the C it trained with and its draws.
struct training_log {
  std::atomic<int> trainings{0};
  std::atomic<int> workers{0};
};

svm_result fake_training(const example_set& set, parameter_set& p, training_log& log) {
  ++log.trainings;
  if (p.C <= 0) p.C = 0.5 + first_id(set);
  std::ostringstream drawn;
  long long sum = 0;
  for (int k = 0; k < 6; ++k) {
    const int r = marlin_random::next();
    drawn << " " << r;
    sum += r;
    if (r < 8192) break;
  }
  console() << "C " << p.C << " on " << set.size() << " from " << first_id(set) << ", drew"
            << drawn.str() << std::endl;
  result_file file(step_file);
  file.stream() << first_id(set) << drawn.str() << "\n";
  file.commit();
  svm_result r;
  r.loss = p.C;
  r.VCdim = static_cast<double>(sum);
  r.number_svs = set.size();
  return r;
}

svm_result fake_test(const example_set& set) {
  svm_result t;
  t.loss = first_id(set);
  t.MAE = set.size();
  return t;
}

// Trains with the parameter set it is given; its workers train with
// theirs.
class fake_machine : public marlin_testing::scripted_machine {
 public:
  fake_machine(parameter_set& p, thread_pool* pool, training_log& log)
      : p_(p), pool_(pool), log_(log) {}
  svm_result train(example_set& set) override { return fake_training(set, p_, log_); }
  svm_result test(example_set& set) override { return fake_test(set); }
  thread_pool* steps_pool() const override { return pool_; }
  std::unique_ptr<trained_machine> make_worker(parameter_set& worker_p, int cache_mb) override {
    EXPECT_GE(cache_mb, min_step_cache_mb);
    EXPECT_LE(2 * cache_mb, p_.kernel_cache);
    EXPECT_NE(&worker_p, &p_);
    ++log_.workers;
    return std::make_unique<fake_machine>(worker_p, nullptr, log_);
  }

 private:
  parameter_set& p_;
  thread_pool* pool_;
  training_log& log_;
};

struct outcome {
  std::string output;
  svm_result result;
  double C_after = 0;
  std::uint32_t random_after = 0;
  std::string file;
  int workers = 0;
};

outcome run(int threads, int folds, int window, double C, std::uint32_t seed) {
  example_set set;
  fill_numbered(set, 23);
  parameter_set p;
  p.cross_validation = folds;
  p.cv_window = window;
  p.verbosity = 4;
  p.C = C;
  std::remove(step_file);
  std::unique_ptr<thread_pool> pool = threads > 1 ? std::make_unique<thread_pool>(threads) : nullptr;
  training_log log;
  fake_machine machine(p, pool.get(), log);
  marlin_random::reset(seed);
  outcome o;
  {
    console_capture console;
    o.result = cross_validate(set, p, settings_as_read(p), machine);
    o.output = console.text();
  }
  o.C_after = p.C;
  o.random_after = marlin_random::state();
  std::ifstream in(step_file);
  std::getline(in, o.file);
  std::remove(step_file);
  o.workers = log.workers;
  marlin_random::reset();
  return o;
}

TEST(StepsSideBySide, LeaveWhatOneThreadLeaves) {
  struct row {
    int folds, window;
    double C;
    std::uint32_t seed;
  };
  const std::vector<row> rows = {
      {5, 0, 1.0, 1},  {7, 0, 0.0, 1},  {10, 0, 2.0, 12345},
      {8, 3, 0.0, 99}, {23, 0, 1.0, 7}, {4, 2, 1.5, 3},
  };
  for (const row& r : rows) {
    const outcome one = run(1, r.folds, r.window, r.C, r.seed);
    EXPECT_EQ(one.workers, 0);
    for (const int threads : {2, 4, 7}) {
      const outcome many = run(threads, r.folds, r.window, r.C, r.seed);
      const std::string what = "folds " + std::to_string(r.folds) + " window " +
                               std::to_string(r.window) + " threads " + std::to_string(threads);
      EXPECT_GT(many.workers, 1) << what;
      EXPECT_EQ(many.output, one.output) << what;
      EXPECT_EQ(many.result.loss, one.result.loss) << what;
      EXPECT_EQ(many.result.VCdim, one.result.VCdim) << what;
      EXPECT_EQ(many.result.MAE, one.result.MAE) << what;
      EXPECT_EQ(many.result.number_svs, one.result.number_svs) << what;
      EXPECT_EQ(many.C_after, one.C_after) << what;
      EXPECT_EQ(many.random_after, one.random_after) << what;
      EXPECT_EQ(many.file, one.file) << what;
    }
  }
}

TEST(StepsSideBySide, StepsPrintInStepOrderWithTheirOwnDraws) {
  // Written out from the generator rule: every step's draws continue where
  // the step before stopped.
  const outcome many = run(4, 5, 0, 1.0, 1);
  std::uint32_t state = 1;
  // The permutation of the 23 examples draws first.
  for (int k = 0; k < 22; ++k) state = state * 214013u + 2531011u;
  std::istringstream lines(many.output);
  int step = 0;
  for (std::string line; std::getline(lines, line);) {
    if (line == std::to_string(step + 1) + step_suffix(step) + " step") ++step;
    if (line.rfind("C ", 0) != 0) continue;
    std::string expected;
    for (int k = 0; k < 6; ++k) {
      state = state * 214013u + 2531011u;
      const int r = static_cast<int>((state >> 16) & 32767u);
      expected += " " + std::to_string(r);
      if (r < 8192) break;
    }
    EXPECT_NE(line.find("drew" + expected), std::string::npos) << "step " << step << ": " << line;
  }
  EXPECT_EQ(step, 5);
  EXPECT_EQ(many.random_after, state);
}

TEST(StepsSideBySide, ASmallBudgetOrOneThreadRunsTheStepsInSequence) {
  example_set set;
  fill_numbered(set, 10);
  parameter_set p;
  p.cross_validation = 5;
  p.verbosity = 1;
  p.C = 1;
  p.kernel_cache = 2 * min_step_cache_mb - 1;
  thread_pool pool(4);
  training_log log;
  fake_machine machine(p, &pool, log);
  std::vector<step_result> results;
  const fold_plan plan = plan_folds(set, p, 5);
  EXPECT_FALSE(train_steps_side_by_side(set, p, 1, plan, machine, results));
  EXPECT_TRUE(results.empty());
  EXPECT_EQ(log.workers, 0);
  p.kernel_cache = 2 * min_step_cache_mb;
  thread_pool one(1);
  fake_machine alone(p, &one, log);
  EXPECT_FALSE(train_steps_side_by_side(set, p, 1, plan, alone, results));
  EXPECT_EQ(log.workers, 0);
  std::remove(step_file);
}

}  // namespace

}  // namespace marlin
