/*
 * Turns a kernel definition from a stream into an owned kernel object, and writes it back. Reading
 * passes over comments and blank lines, requires the type first, creates that kernel and lets it
 * read its own parameters. Without a definition the dot kernel stands in, and is_linear is set
 * with it.
 */
#include "kernels/kernel_container.h"

#include <iostream>
#include <string>
#include <utility>

#include "common/console.h"
#include "kernels/kernel_factory.h"
#include "kernels/parameter_lines.h"

namespace marlin {

namespace {

void hold_default(kernel_container& container) {
  container.kernel = create_kernel("dot");
  container.is_linear = 1;
}

bool at_end(std::istream& in) { return in.peek() == std::char_traits<char>::eof(); }

}  // namespace

marlin::kernel* kernel_container::get_kernel() {
  if (!kernel) {
    kernel = create_kernel("dot");
    is_linear = 1;
  }
  return kernel.get();
}

// Ownership goes to the caller and the container is left empty; a later get_kernel makes a new dot
// kernel, without the old parameters.
std::unique_ptr<marlin::kernel> kernel_container::take_kernel() {
  get_kernel();
  return std::move(kernel);
}

std::istream& operator>>(std::istream& in, kernel_container& container) {
  // The '@' is only peeked at, so it stays in the stream for the caller.
  if (at_end(in) || in.peek() == '@') {
    hold_default(container);
    return in;
  }
  std::string word;
  for (;;) {
    while (!at_end(in) && (in.peek() == '#' || in.peek() == '\n')) skip_rest_of_line(in);
    in >> std::ws;
    // Only comments or blank lines up to the end of input: an empty
    // definition, as when "@kernel" is the last word.
    if (at_end(in)) {
      hold_default(container);
      return in;
    }
    in >> word;
    // A word starting with '#' opens a comment, also after blanks.
    if (word[0] != '#') break;
    skip_rest_of_line(in);
  }
  if (word != "type") {
    console() << "read: " << word << std::endl;
    fail_reading("kernel type has to be defined first");
  }
  // Cleared first, since a container read into again may still hold 1 from an earlier dot kernel.
  container.is_linear = 0;
  std::string type_word;
  in >> type_word;
  std::unique_ptr<marlin::kernel> created = create_kernel(type_word);
  if (!created) fail_reading("Unknown kernel type: " + type_word);
  container.kernel = std::move(created);
  if (type_word == "dot") container.is_linear = 1;
  container.kernel->input(in);
  return in;
}

std::ostream& operator<<(std::ostream& out, const kernel_container& container) {
  if (container.kernel) {
    container.kernel->output(out);
  } else {
    out << "Empty kernel" << std::endl;
  }
  return out;
}

}  // namespace marlin
