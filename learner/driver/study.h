#ifndef MARLIN_DRIVER_STUDY_H
#define MARLIN_DRIVER_STUDY_H

#include <string>
#include <vector>

#include "driver/input_state.h"

namespace marlin {

// Whether the parameters make the run a study: outer_cv or permutations.
bool is_study(const parameter_set& p);

// Empty when the study the parameters ask for can run on the set;
// otherwise the line to print before giving up.
std::string study_problem(const parameter_set& p, const example_set& set, int shards);

// Runs the study in place of the run's training: the nested
// cross-validation, or the real cross-validation, then the permuted runs,
// their units on the run's threads; prints the summary and writes
// "permutations.dat". Under --shard it runs its shard's units alone and
// writes them to NAME.shard-I-of-N instead. Returns the number of result
// files that could not be written.
int run_study(input_state& state);

// marlin --merge: reads the shard files of one study and ends it as the
// whole run would. A missing, repeated or foreign shard is an error that
// writes nothing. Returns the exit status.
int merge_shards(const std::vector<std::string>& names);

}  // namespace marlin

#endif
