/*
 * Keeps one stream pointer per thread; each redirect restores the pointer it found, so nested
 * redirects must end in reverse order.
 */
#include "common/console.h"

#include <iostream>

namespace marlin {

namespace {
thread_local std::ostream* thread_stream = nullptr;
}

std::ostream& console() { return thread_stream ? *thread_stream : std::cout; }

console_redirect::console_redirect(std::ostream* stream) : before(thread_stream) {
  thread_stream = stream;
}

console_redirect::~console_redirect() { thread_stream = before; }

}  // namespace marlin
