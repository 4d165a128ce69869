#ifndef MARLIN_TRAINER_WEIGHT_FILE_H
#define MARLIN_TRAINER_WEIGHT_FILE_H

namespace marlin {

class example_set;

// Writes "wtest.dat" in the working directory: w_d = sum_i alpha_i x_id of
// the trained set for every attribute d, mapped back to the units of the
// input when the set is scaled, as 32-bit floats. The file is replaced
// whole or not at all; prints a warning and returns false when it cannot be
// written.
bool write_weight_file(const example_set& trained);

}  // namespace marlin

#endif
