#ifndef MARLIN_DRIVER_STUDY_RECORD_H
#define MARLIN_DRIVER_STUDY_RECORD_H

#include <cstdint>
#include <iosfwd>
#include <vector>

#include "driver/nested_cv.h"

namespace marlin {

struct parameter_set;

// What one independent unit of a study leaves: under permutations the
// measure of one run (unit 0 the real one, its outer folds kept), else one
// outer fold of the nested cross-validation.
struct unit_record {
  int unit = 0;
  double measure = 0;
  std::vector<outer_fold_result> folds;
};

// What identifies a study and what its summary needs.
struct study_header {
  std::uint64_t input = 0;  // digest of the input files
  std::uint32_t seed = 0;   // the random state the study started from
  int shard = 0, shards = 1;
  int units = 0;  // permutations + 1 (the real run first), or the outer folds
  int outer_cv = 0, permutations = 0;
  int verbosity = 0;
  char search_by = 'a';

  bool same_run(const study_header& other) const;
};

// A shard file: the header and the units it ran, every double exact.
struct study_shard {
  study_header header;
  std::vector<unit_record> units;
};

std::ostream& operator<<(std::ostream& out, const study_shard& shard);
// Sets failbit on anything that is not a whole shard file.
std::istream& operator>>(std::istream& in, study_shard& shard);

// Units first .. last - 1 of shard `shard` of `shards` among `units`.
int shard_begin(int shard, int shards, int units);

// Prints the summary of the units of a whole study, in unit order, and
// writes its files; returns how many could not be written. The run and a
// merge of its shards both end here.
int finish_study(const study_header& header, const std::vector<unit_record>& units);

}  // namespace marlin

#endif
