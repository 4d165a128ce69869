/*
 * Gives machines that don't override it a null worker, which callers must check for.
 */
#include "trainer/trained_machine.h"

namespace marlin {

std::unique_ptr<trained_machine> trained_machine::make_worker(parameter_set&, int) {
  return nullptr;
}

}  // namespace marlin
