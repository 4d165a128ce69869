#ifndef MARLIN_DRIVER_ENTRY_H
#define MARLIN_DRIVER_ENTRY_H

namespace marlin {

// The whole program: command line, reading, defaults, experiment. Returns
// the exit status.
int marlin_main(int argc, char** argv);

}  // namespace marlin

#endif
