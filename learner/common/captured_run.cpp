/*
 * Readies a run record for reuse; replacing the old holder removes any files it still held.
 */
#include "common/captured_run.h"

namespace marlin {

void captured_run::clear() {
  lines.str("");
  lines.clear();
  lines.copyfmt(console());
  files = std::make_unique<held_results>();
  failure = nullptr;
  ran = false;
}

}  // namespace marlin
