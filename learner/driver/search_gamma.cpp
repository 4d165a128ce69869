#include "driver/search_gamma.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iomanip>
#include <iostream>
#include <memory>

#include "common/console.h"
#include "common/exceptions.h"
#include "common/ordered_scheduler.h"
#include "common/random.h"
#include "common/result_file.h"
#include "common/thread_pool.h"
#include "driver/cross_validation.h"
#include "driver/gamma_tables.h"
#include "driver/make_machine.h"
#include "driver/run_classes.h"
#include "driver/search_for_C.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_anova.h"
#include "kernels/kernel_radial.h"
#include "kernels/kernel_table.h"
#include "parameters/scale_as_asked.h"
#include "trainer/trained_machine.h"

namespace marlin {

double* kernel_gamma(kernel& k) {
  if (auto* radial = dynamic_cast<kernel_radial*>(&k)) return &radial->gamma;
  if (auto* anova = dynamic_cast<kernel_anova*>(&k)) return &anova->gamma;
  return nullptr;
}

void check_gamma_search(const input_state& state) {
  const parameter_set* p = state.parameters.get();
  if (!p || !p->search_gamma) return;
  const char* problem = nullptr;
  if (p->cross_validation <= 0)
    problem = "search_gamma needs cross_validation";
  else if (p->search_C != 'm' && p->search_C != 'n')
    problem = "search_gamma goes with search_C m or no search for C";
  else if (!state.the_kernel || !kernel_gamma(*state.the_kernel))
    problem = "search_gamma needs a kernel with a gamma line (radial or anova)";
  if (problem) throw read_exception(keep_message("", problem));
}

std::vector<double> grid_candidates(double first, double last, double factor) {
  std::vector<double> values;
  for (double v = first; v <= last && values.size() < search_candidate_limit; v *= factor)
    values.push_back(v);
  return values;
}

int grid_points::best() const {
  int best = 0;
  for (std::size_t i = 1; i < criterion.size(); ++i)
    if (criterion[i] < criterion[best]) best = static_cast<int>(i);
  return best;
}

namespace {

// The training set as the run will train on it: a copy, scaled as the run
// scales its own (the same examples in the same order, so the same
// statistics).
std::unique_ptr<example_set> scaled_copy(const example_set& training, const parameter_set& p) {
  auto copy = std::make_unique<example_set>();
  copy->set_dim(training.dim());
  copy->set_has_y();
  copy->classes().labels = training.classes().labels;
  for (int i = 0; i < training.size(); ++i) {
    const svm_example e = training.get_example(i);
    copy->add_example_sparse(e.length, e.att, e.y, 0.0);
  }
  copy->compress();
  scale_as_asked(*copy, p);
  return copy;
}

// Fewest megabytes of "kernel_cache" a point side by side with others gets.
constexpr int min_point_cache_mb = 8;

// What one grid point gives: its cross-validation and the result files its
// trainings could not write.
struct point_result {
  svm_result cross_validated;
  int unwritten = 0;
};

// One grid point cross-validated on a copy of its own of the scaled set, in
// the training set's order: C in the parameters, on the bound kernel of its
// gamma, with cache_mb megabytes.
point_result cross_validate_point(const input_state& state, double C, bound_kernel& k,
                                  int cache_mb) {
  parameter_set q = *state.parameters;
  q.C = C;
  q.search_C = 'n';
  q.kernel_cache = cache_mb;
  const std::unique_ptr<example_set> set = scaled_copy(*state.training_set, q);
  const std::unique_ptr<trained_machine> machine =
      make_unrecorded_machine(q, k, q.is_multiclass ? run_classes(*set) : std::vector<double>{});
  point_result r;
  r.cross_validated = cross_validate(*set, q, {q.cross_validation, q.verbosity - 2}, *machine);
  r.unwritten = machine->unwritten_files() + machine->lost_by_workers();
  return r;
}

// A share of the cache for `slots` side by side: no more than twice what
// all rows of the set take (the rows and the memo across the folds), as a
// larger budget only costs its pages, which the slots would fault in side
// by side.
int slot_cache_mb(const parameter_set& p, int slots, long long n) {
  const long long all_rows_mb = n * n * 8 / (1 << 20) + 1;
  return static_cast<int>(std::min<long long>(p.kernel_cache / slots, 2 * all_rows_mb));
}

// Every point of the grid. A unit is a block of the Cs with one gamma, all
// on one bound kernel, whose store keeps the kernel values for the Cs that
// follow (they are the same doubles for every C), or reads them from the
// value table of its gamma where the set's table fits in the budget. The
// units run one after the other, or side by side on the run's threads
// (each on a kernel without threads and its share of the cache), printing
// in unit order. Every point draws from the sequence as it stood when the
// grid began, so that all are judged on the same folds and no point's
// start depends on another's; the program's sequence goes on from where
// the last point (largest C and gamma) left it.
std::vector<point_result> cross_validate_points(const input_state& state, const grid_points& g,
                                                int& unwritten) {
  const parameter_set& p = *state.parameters;
  const int n_C = static_cast<int>(g.Cs.size()), n_gamma = static_cast<int>(g.gammas.size());
  std::vector<point_result> results(static_cast<std::size_t>(n_C) * n_gamma);
  std::vector<std::uint32_t> ends(results.size());
  const std::uint32_t start = marlin_random::state();
  thread_pool* pool = state.pool;
  const int most_slots = pool ? std::min(pool->size(), p.kernel_cache / min_point_cache_mb) : 0;
  const std::unique_ptr<example_set> examples = scaled_copy(*state.training_set, p);
  const bool tabled = gamma_tables::fit(*examples, p, *state.the_kernel);
  if (tabled) in_fold_order(*examples, p, start);
  // Blocks enough for two units a slot, where there are Cs for them; with
  // tables, a block a point, as a point then only reads its values.
  const int blocks = most_slots < 2 || n_gamma == 0 ? 1
                     : tabled ? std::max(n_C, 1)
                              : std::clamp((2 * most_slots + n_gamma - 1) / n_gamma, 1, std::max(n_C, 1));
  const int units = n_gamma * blocks;
  gamma_tables tables(*examples, tabled, n_gamma, blocks);
  const auto unit = [&](int u, thread_pool* unit_pool, int cache_mb) {
    const int j = u / blocks, b = u % blocks;
    std::unique_ptr<kernel> formula = state.the_kernel->clone();
    *kernel_gamma(*formula) = g.gammas[j];
    if (tables.used())
      formula = std::make_unique<kernel_table>(*formula,
                                               tables.take(j, *formula, *examples, unit_pool));
    bound_kernel k(*formula, unit_pool);
    // The table takes its part of the budget; rows come cheap from it.
    if (tables.used()) cache_mb = std::min(cache_mb, tables.cache_beside(p.kernel_cache, min_point_cache_mb));
    for (int c = b * n_C / blocks; c < (b + 1) * n_C / blocks; ++c) {
      if (p.verbosity > 2)
        console() << "C = " << g.Cs[c] << ", gamma = " << g.gammas[j] << std::endl;
      const marlin_random::own_sequence draws(start);
      const std::size_t at = static_cast<std::size_t>(c) * n_gamma + j;
      results[at] = cross_validate_point(state, g.Cs[c], k, cache_mb);
      ends[at] = draws.state();
    }
    if (tables.used()) tables.give_back(j);
  };
  const int slots = std::min(most_slots, units);
  if (slots < 2) {
    for (int u = 0; u < units; ++u) unit(u, pool, p.kernel_cache);
  } else {
    // The points draw from sequences of their own: the scheduler sees no
    // draw, so its guesses of the units' starts all hold.
    const int share = slot_cache_mb(p, slots, state.training_set->size());
    ordered_scheduler order;
    order.run(
        *pool, slots, units, {{}, start},
        [&](int u, int, std::vector<double>&) { unit(u, nullptr, share); },
        [&](int, const unit_state&, int held) { unwritten += held; });
  }
  if (!results.empty()) marlin_random::set_state(ends.back());
  for (const point_result& r : results) unwritten += r.unwritten;
  return results;
}

void print_table(const grid_points& g, bool accuracy) {
  std::ostream& out = console();
  out << "Grid of cross-validated " << (accuracy ? "accuracy" : "loss")
      << " (rows: C, columns: gamma):" << std::endl;
  out << std::setw(14) << "C \\ gamma";
  for (const double gamma : g.gammas) out << ' ' << std::setw(14) << gamma;
  out << std::endl;
  for (std::size_t c = 0; c < g.Cs.size(); ++c) {
    out << std::setw(14) << g.Cs[c];
    for (std::size_t j = 0; j < g.gammas.size(); ++j)
      out << ' ' << std::setw(14) << g.shown[c * g.gammas.size() + j];
    out << std::endl;
  }
}

// "log2(C) log2(gamma) value" per point, a blank line after each C.
bool write_grid_file(const grid_points& g) {
  result_file file("grid.dat");
  std::ostream& out = file.stream();
  out.precision(8);
  out << "# log2(C) log2(gamma) value\n";
  for (std::size_t c = 0; c < g.Cs.size(); ++c) {
    for (std::size_t j = 0; j < g.gammas.size(); ++j)
      out << std::log2(g.Cs[c]) << ' ' << std::log2(g.gammas[j]) << ' '
          << g.shown[c * g.gammas.size() + j] << '\n';
    out << '\n';
  }
  if (file.commit()) return true;
  console() << "*** ERROR: Could not write file \"grid.dat\"" << std::endl;
  return false;
}

// A contour plot of grid.dat, where gnuplot is installed; a note where it
// is not. Nothing the run depends on.
void draw_grid(bool show) {
  if (std::system("command -v gnuplot >/dev/null 2>&1") != 0) {
    if (show) console() << "gnuplot not found: grid.png not drawn" << std::endl;
    return;
  }
  FILE* plot = popen("gnuplot >/dev/null 2>&1", "w");
  if (!plot) return;
  std::fputs(
      "set terminal png size 800,600\nset output 'grid.png'\n"
      "set xlabel 'log2(gamma)'\nset ylabel 'log2(C)'\nset view map\nunset surface\n"
      "set contour base\nset cntrparam levels 10\nset key outside\n"
      "splot 'grid.dat' using 2:1:3 with lines title ''\n",
      plot);
  pclose(plot);
  if (show) console() << "grid.png drawn" << std::endl;
}

}  // namespace

int search_C_and_gamma(input_state& state) {
  parameter_set& p = *state.parameters;
  grid_points g;
  g.Cs = p.search_C == 'm' ? grid_candidates(p.Cmin, p.Cmax, p.Cdelta) : std::vector<double>{p.C};
  g.gammas = grid_candidates(p.gmin, p.gmax, p.gdelta);
  if (g.gammas.empty() && p.verbosity > 0)
    console() << "*** WARNING: gmin is greater than gmax, no value of gamma was tried" << std::endl;
  int unwritten = 0;
  for (const point_result& point : cross_validate_points(state, g, unwritten)) {
    g.criterion.push_back(search_criterion(p, point.cross_validated));
    g.shown.push_back(p.is_pattern ? point.cross_validated.accuracy : point.cross_validated.loss);
  }
  if (!g.Cs.empty() && !g.gammas.empty()) {
    const bool show = p.verbosity > 0;
    if (show) print_table(g, p.is_pattern != 0);
    if (state.grid_files && !write_grid_file(g))
      ++unwritten;
    else if (state.grid_files)
      draw_grid(show);
    const int best = g.best();
    p.C = g.Cs[best / g.gammas.size()];
    *kernel_gamma(*state.the_kernel) = g.gammas[best % g.gammas.size()];
    if (show)
      console() << "*** Optimal C and gamma: C = " << p.C
                << ", gamma = " << *kernel_gamma(*state.the_kernel) << " (" << g.shown[best] << ")"
                << std::endl;
  }
  p.search_C = 'n';
  p.cross_validation = 0;
  return unwritten;
}

}  // namespace marlin
