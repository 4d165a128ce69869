/*
 * Runs an outer cross-validation or a permutation test as a row of numbered units, which can be
 * worked through in one run or divided among shards. run_study fixes the data, the seed and the
 * draws per permutation in a study_context, and run_units turns a range of units into records. An
 * unsharded run hands these to finish_study at once; a sharded one writes them to a file.
 * merge_shards reads such files back, has gather_shards check and order them, and ends in the same
 * finish_study. Units may run side by side, so each works on copies and leaves the shared context
 * alone.
 */
#include "driver/study.h"

#include <fstream>
#include <iostream>
#include <memory>

#include "common/console.h"
#include "common/random.h"
#include "common/result_file.h"
#include "driver/cross_validation.h"
#include "driver/fold_plan.h"
#include "driver/make_machine.h"
#include "driver/nested_cv.h"
#include "driver/permutation_test.h"
#include "driver/result_files.h"
#include "driver/run_classes.h"
#include "driver/search_for_C.h"
#include "driver/study_copy.h"
#include "driver/study_record.h"
#include "examples/example_set.h"
#include "kernels/bound_kernel.h"
#include "parameters/scale_as_asked.h"
#include "trainer/trained_machine.h"

namespace marlin {

bool is_study(const parameter_set& p) { return p.outer_cv > 0 || p.permutations > 0; }

// The checks run from the general to the particular, and the first that fails gives the line. A
// shards of 0 means the run is not sharded.
std::string study_problem(const parameter_set& p, const example_set& set, int shards) {
  const std::string head = "*** ERROR: ";
  if (!is_study(p))
    return shards > 0 ? head + "--shard needs outer_cv or permutations, exiting." : "";
  if (p.is_pattern != 1 || p.is_distribution == 1)
    return head + "outer_cv and permutations need classification, exiting.";
  if (p.cv_window > 0) return head + "outer_cv and permutations do not go with cv_window, exiting.";
  if (p.outer_cv > 0 && (p.search_C != 'n' || p.search_gamma) && p.cross_validation <= 0)
    return head + "outer_cv with a search needs cross_validation for the inner folds, exiting.";
  // Without outer folds the measure of a unit is a plain cross-validation, which needs its own
  // fold count.
  if (p.outer_cv == 0 && p.cross_validation <= 0)
    return head + "permutations need cross_validation or outer_cv, exiting.";
  // The path without outer folds, cross_validated_measure, searches for C alone and would leave
  // gamma unsearched.
  if (p.outer_cv == 0 && p.search_gamma)
    return head + "permutations with search_gamma need outer_cv, exiting.";
  if (p.outer_cv > 0 && outer_fold_count(p, set) < 2)
    return head + "outer_cv needs at least 2 folds, exiting.";
  // The real run is unit 0, hence the extra one: 1000 permutations make 1001 units. Without
  // permutations the outer folds are the units.
  const int units = p.permutations > 0 ? p.permutations + 1 : outer_fold_count(p, set);
  // With no more shards than units, shard_begin gives every shard at least one unit, and
  // write_shard relies on that when it takes the front and back of the list.
  if (shards > units)
    return head + "--shard of " + std::to_string(shards) + " leaves a shard without a unit: the study has " +
           std::to_string(units) + ", exiting.";
  return "";
}

namespace {

// Draws between the study's start and the first permutation: far beyond
// what the real run takes, so that permutations never share its draws.
constexpr std::uint64_t permutation_offset = std::uint64_t{1} << 31;

// What every unit of one study shares.
struct study_context {
  const example_set& set;  // as read: unscaled, in input order
  const parameter_set& p;
  const kernel& formula;
  // The state of the generator when run_study starts; the place of every permutation is counted
  // from it.
  std::uint32_t seed = 0;
  std::uint64_t draws = 0;  // per permutation
};

// The measure of a plain cross-validation (after the search for C, when
// one is asked for) of a labelled set.
double cross_validated_measure(example_set& set, const parameter_set& p, const kernel& formula,
                               const unit_place& at, std::uint32_t seed) {
  // A copy, because p is shared by units running side by side while the cache size belongs to this
  // one.
  parameter_set q = p;
  q.kernel_cache = at.cache_mb;
  const unit_draws draws(seed, at.beside_others);
  scale_as_asked(set, q);
  bound_kernel k(formula, at.pool);
  std::unique_ptr<trained_machine> machine = make_unrecorded_machine(
      q, k, q.is_multiclass ? run_classes(set) : std::vector<double>{});
  const auto run = [&](int verbosity) {
    machine->set_verbosity(verbosity);
    return cross_validate(set, q, {q.cross_validation, verbosity}, *machine);
  };
  // The lambda holds q and the machine by reference, so whatever the search changes in them
  // reaches its next cross-validation.
  const svm_result r = q.search_C != 'n' ? search_for_C(q, set, run) : run(q.verbosity);
  // The criterion is minimised, the measure grows with quality: a criterion of 0.2 becomes a
  // measure of 0.8.
  return 1 - search_criterion(q, r);
}

// Unit k of a permutation test: 0 the real run, k > 0 permutation k, its
// targets drawn from its own place in the sequence.
unit_record permutation_unit(const study_context& c, int k, const unit_place& at, bool quiet) {
  // The unit permutes and scales its examples, so it needs its own copy; c.set must stay as read
  // for the others.
  std::unique_ptr<example_set> set = copy_between(c.set, 0, c.set.size());
  parameter_set q = c.p;
  if (quiet) q.verbosity = 0;
  held_results dropped;
  // Declared outside the branch so that it lasts until the unit returns, and after the results it
  // points to, so that it goes first. The draws below end with the branch, once the targets are
  // permuted.
  std::unique_ptr<holding_results> hold;
  if (k > 0) {
    hold = std::make_unique<holding_results>(&dropped);
    // The start depends on k alone, not on thread or shard: with 1000 draws per permutation,
    // permutation 3 starts 2^31 + 2000 draws after the seed. This is what lets shards agree with a
    // whole run.
    const std::uint32_t start =
        marlin_random::advanced(c.seed, permutation_offset + (k - 1) * c.draws);
    const unit_draws draws(start, at.beside_others);
    permute_targets(*set, q);
  }
  unit_record r;
  r.unit = k;
  // Both branches take c.seed and not the permutation's start, so the real run and the permuted
  // ones set out from the same seed.
  if (q.outer_cv > 0) {
    r.folds = nested_cross_validate(*set, q, c.formula, at, k == 0, c.seed);
    r.measure = nested_measure(q.search_by, r.folds);
  } else {
    r.measure = cross_validated_measure(*set, q, c.formula, at, c.seed);
  }
  return r;
}

// Units first .. last - 1 of the study.
std::vector<unit_record> run_units(const study_context& c, const unit_place& run, int first,
                                   int last, bool quiet) {
  std::vector<unit_record> records;
  if (c.p.permutations == 0) {
    const std::vector<outer_fold_result> folds =
        nested_cross_validate(c.set, c.p, c.formula, run, true, c.seed, first, last);
    // The folds come back counted from zero, the units from the start of the study: with first at
    // 4, folds[1] is unit 5.
    for (std::size_t f = 0; f < folds.size(); ++f)
      records.push_back({first + static_cast<int>(f), folds[f].measure, {folds[f]}});
    return records;
  }
  // The real run first, its folds side by side; then the permutations.
  if (first == 0) records.push_back(permutation_unit(c, 0, run, quiet));
  // Unit 0 is done above, so a range that begins there goes on from 1. A shard holding unit 0
  // alone has nothing left.
  const int from = std::max(first, 1);
  // Sized beforehand so that each unit writes to a slot of its own and the order of finishing does
  // not show. The max keeps a negative difference from becoming a huge size.
  std::vector<unit_record> permuted(static_cast<std::size_t>(std::max(last - from, 0)));
  run_study_units(run, last - from, c.p.search_gamma == 1, [&](int u, const unit_place& at) {
    permuted[static_cast<std::size_t>(u)] = permutation_unit(c, from + u, at, true);
  });
  records.insert(records.end(), permuted.begin(), permuted.end());
  return records;
}

// Without the fallback, an input with no name would give a file name beginning with a dot, and "-"
// one beginning with a dash.
std::string shard_name(const input_state& state) {
  std::string name = state.training_set->get_filename();
  if (name.empty() || name == "-") name = "marlin";
  return name + ".shard-" + std::to_string(state.shard) + "-of-" + std::to_string(state.shards);
}

// Needs at least one unit in the shard. Returns the number of files not written, 0 or 1, like
// finish_study.
int write_shard(const input_state& state, const study_shard& shard) {
  const std::string name = shard_name(state);
  result_file file(name);
  file.stream() << shard;
  if (!file.commit()) {
    console() << "*** ERROR: Could not write file \"" << name << "\"" << std::endl;
    return 1;
  }
  if (state.parameters->verbosity >= 1)
    console() << "Shard " << state.shard << " of " << state.shards << ": units "
              << shard.units.front().unit << " to " << shard.units.back().unit << " (of "
              << shard.header.units << ") written to " << name << std::endl;
  return 0;
}

}  // namespace

int run_study(input_state& state) {
  const parameter_set& p = *state.parameters;
  // The context below refers to this copy, so it must live until the last unit is done.
  const std::unique_ptr<example_set> as_read =
      copy_between(*state.training_set, 0, state.training_set->size());
  const study_context c{*as_read, p, *state.the_kernel, marlin_random::state(),
                        permutation_draws(*as_read, p)};
  study_header h;
  h.input = state.input_digest;
  h.seed = c.seed;
  h.units = p.permutations > 0 ? p.permutations + 1 : outer_fold_count(p, *as_read);
  h.outer_cv = p.outer_cv;
  h.permutations = p.permutations;
  h.verbosity = p.verbosity;
  h.search_by = p.search_by;
  const unit_place run{state.pool, p.kernel_cache, false};
  // Here the header's shard fields keep their defaults, since finish_study does not read them.
  if (state.shards == 0) return finish_study(h, run_units(c, run, 0, h.units, false));
  h.shard = state.shard;
  h.shards = state.shards;
  // The end of one shard is computed as the start of the next, so the ranges meet without gap or
  // overlap.
  const int first = shard_begin(h.shard, h.shards, h.units);
  const int last = shard_begin(h.shard + 1, h.shards, h.units);
  return write_shard(state, {h, run_units(c, run, first, last, true)});
}

namespace {

// The shards of one study, every unit once, in unit order; or an error.
std::string gather_shards(const std::vector<study_shard>& shards, const std::vector<std::string>& names,
                          std::vector<unit_record>& units) {
  // Needs at least one shard; the first one sets the run that the others are compared with.
  const study_header& first = shards.front().header;
  if (first.shards < 1 || first.units < 1) return names.front() + " holds no shard of a study";
  // For each shard number the index of the file that holds it, or -1. Files given in the order 2,
  // 0, 1 make it 1, 2, 0.
  std::vector<int> seen(static_cast<std::size_t>(first.shards), -1);
  for (std::size_t s = 0; s < shards.size(); ++s) {
    const study_header& h = shards[s].header;
    if (!h.same_run(first))
      return names[s] + " belongs to another run than " + names.front();
    // same_run has made h.shards equal to the first file's, so this range check also keeps the
    // index within seen.
    if (h.shard < 0 || h.shard >= h.shards) return names[s] + " has no shard number in range";
    int& slot = seen[static_cast<std::size_t>(h.shard)];
    if (slot >= 0)
      return "shard " + std::to_string(h.shard) + " is given twice: " + names[slot] + " and " +
             names[s];
    slot = static_cast<int>(s);
  }
  for (std::size_t k = 0; k < seen.size(); ++k)
    if (seen[k] < 0)
      return "shard " + std::to_string(k) + " of " + std::to_string(first.shards) + " is missing";
  // Going by shard number rather than by the order of the names puts the units in study order.
  for (const int s : seen) {
    const std::vector<unit_record>& more = shards[static_cast<std::size_t>(s)].units;
    units.insert(units.end(), more.begin(), more.end());
  }
  // A gap, a repeat or a swap shows up as a number that differs from its position.
  for (std::size_t u = 0; u < units.size(); ++u)
    if (units[u].unit != static_cast<int>(u)) return "the shards do not hold every unit once";
  // The loop above cannot see units missing at the end: units 0 to 3 of a study of 5 pass it, and
  // only the count tells.
  if (static_cast<int>(units.size()) != first.units) return "the shards do not hold every unit";
  return "";
}

}  // namespace

// All files are read and checked before anything is finished, so one bad file ends the merge with
// status 1 and no results.
int merge_shards(const std::vector<std::string>& names) {
  std::vector<study_shard> shards;
  for (const std::string& name : names) {
    std::ifstream in(name);
    study_shard s;
    if (!in || !(in >> s)) {
      console() << "*** ERROR: " << name << " is not a shard file of marlin, nothing merged"
                << std::endl;
      return 1;
    }
    shards.push_back(s);
  }
  std::vector<unit_record> units;
  const std::string problem = gather_shards(shards, names, units);
  if (!problem.empty()) {
    console() << "*** ERROR: " << problem << ", nothing merged" << std::endl;
    return 1;
  }
  // The shard files do not carry the full parameters, so end_of_run gets defaults with the
  // verbosity of the run.
  parameter_set p;
  p.verbosity = shards.front().header.verbosity;
  return end_of_run(finish_study(shards.front().header, units), p);
}

}  // namespace marlin
