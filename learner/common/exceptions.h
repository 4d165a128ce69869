#ifndef MARLIN_COMMON_EXCEPTIONS_H
#define MARLIN_COMMON_EXCEPTIONS_H

namespace marlin {

// The four kinds of error raised while input is read. They are thrown by
// value; `message` points to constant text and is never owned (empty when
// default-constructed). Messages built at run time (with a word of the
// input in them) are kept alive in a per-thread store, see exceptions.cpp.

struct general_exception {
  const char* message;
  general_exception() : message("") {}
  explicit general_exception(const char* text) : message(text ? text : "") {}
  virtual ~general_exception() = default;
};

struct read_exception : general_exception {
  read_exception() = default;
  explicit read_exception(const char* text) : general_exception(text) {}
};

struct no_number_exception : general_exception {
  no_number_exception() = default;
};

struct input_exception : general_exception {
  input_exception() = default;
};

// Copies `text` into storage that outlives the exception that carries it,
// so that messages composed at run time can travel as `const char*`.
const char* keep_message(const char* prefix, const char* text);

}  // namespace marlin

#endif
