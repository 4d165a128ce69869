#ifndef MARLIN_TRAINER_WEIGHT_FILE_H
#define MARLIN_TRAINER_WEIGHT_FILE_H

class example_set;

// Writes "wtest.dat" in the working directory: w_d = sum_i alpha_i x_id of
// the trained set for every attribute d, mapped back to the units of the
// input when the set is scaled, as 32-bit floats. Prints a warning when the
// file cannot be written.
void write_weight_file(const example_set& trained);

#endif
