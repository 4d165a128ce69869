#ifndef MARLIN_DRIVER_PERMUTATION_TEST_H
#define MARLIN_DRIVER_PERMUTATION_TEST_H

#include <cstdint>
#include <vector>

namespace marlin {

class example_set;
struct parameter_set;

// How many draws permute_targets takes on this set: the same for every
// permutation, so that permutation k can start k of them further on.
std::uint64_t permutation_draws(const example_set& set, const parameter_set& p);

// Permutes the targets of the set by the program's random sequence. Under
// cv_groups the targets stay with their groups: when every group holds one
// class, the groups' classes are permuted among the groups; otherwise each
// group's targets are permuted among its own examples.
void permute_targets(example_set& set, const parameter_set& p);

// The test of a measure S against the measures of P permuted runs: K of
// them at least as good, p = (K + 1) / (P + 1).
struct permutation_outcome {
  double S = 0;
  int K = 0;
  int P = 0;
  double p = 1;
};
permutation_outcome test_permutations(double S, const std::vector<double>& permuted);

// "Permutation test: S = ..., p = ... (K of P permutations at least as good)".
void print_permutation_test(const permutation_outcome& outcome);

// "permutations.dat": a line "k measure" per permutation, k from 1.
// False, with the error printed, when it could not be written.
bool write_permutations_file(const std::vector<double>& permuted);

}  // namespace marlin

#endif
