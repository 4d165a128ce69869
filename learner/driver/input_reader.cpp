#include "driver/input_reader.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "common/bounded_input.h"
#include "common/console.h"
#include "common/exceptions.h"
#include "driver/parameter_reader.h"
#include "driver/precomputed_rows.h"
#include "driver/run_classes.h"
#include "driver/search_gamma.h"
#include "examples/example_set.h"
#include "kernels/kernel.h"
#include "kernels/kernel_container.h"
#include "kernels/kernel_precomputed.h"

namespace marlin {

namespace {

bool is_blank(int c) { return c == '\n' || c == ' ' || c == '\r' || c == '\f' || c == '\t'; }

void read_parameters(std::istream& in, input_state& state) {
  if (state.parameters != nullptr) {
    console() << "*** ERROR: Parameters multiply defined" << std::endl;
    throw input_exception();
  }
  state.parameters = std::make_unique<parameter_set>();
  in >> *state.parameters;
}

void read_kernel(std::istream& in, input_state& state) {
  if (state.the_kernel != nullptr) {
    console() << "*** ERROR: Kernel multiply defined" << std::endl;
    throw input_exception();
  }
  kernel_container container;
  in >> container;
  state.the_kernel = container.take_kernel();
  state.is_linear = container.is_linear;
}

void mark_kernel_rows(example_set& set) {
  example_format f = set.get_format();
  f.precomputed = 1;
  set.set_format(f);
}

// The training set (when none was read before it) is checked against its
// own size, a test set against the training set's.
void check_kernel_rows(example_set& set, const example_set* read_before) {
  const int n = read_before ? read_before->size() : set.size();
  const std::string problem = precomputed_problem(set, n, read_before == nullptr);
  if (!problem.empty()) throw read_exception(keep_message("", problem.c_str()));
  if (read_before) {
    // A test row's own number is read and ignored: its values are read by
    // the training examples' numbers.
    for (int k = 0; k < set.size(); ++k) {
      const svm_example x = set.get_example(k);
      if (x.length > 0 && x.att[0].index == 0) x.att[0].value = 0;
    }
    return;
  }
  const asymmetry a = largest_asymmetry(set);
  if (a.largest > symmetry_tolerance) {
    console() << "WARNING: the kernel matrix of " << set.get_filename()
              << " is not symmetric: largest asymmetry " << a.largest
              << " (relative), between examples " << a.first << " and " << a.second << std::endl;
  }
}

// The first set read is the training set; test sets are kept newest first.
example_set& read_example_set(std::istream& in, const std::string& name, input_state& state) {
  auto set = std::make_unique<example_set>();
  if (state.parameters != nullptr) set->set_format(state.parameters->default_format);
  const bool matrix = state.the_kernel != nullptr && is_precomputed(*state.the_kernel);
  if (matrix) mark_kernel_rows(*set);
  in >> *set;
  set->set_filename(name);
  if (matrix) check_kernel_rows(*set, state.training_set.get());
  example_set& result = *set;
  if (state.training_set == nullptr) {
    state.training_set = std::move(set);
  } else {
    state.test_sets.insert(state.test_sets.begin(), std::move(set));
  }
  return result;
}

void read_section(std::istream& in, const std::string& name, input_state& state,
                  input_observer* observer) {
  std::string word;
  in >> word;
  if (observer) observer->heading(word);
  if (word == "@parameters") {
    read_parameters(in, state);
  } else if (word == "@kernel") {
    read_kernel(in, state);
  } else if (word == "@examples") {
    read_example_set(in, name, state);
  }
  // Any other "@" word is skipped without a message.
  if (observer) observer->section_read(word);
}

void read_headless_body(std::istream& in, const std::string& name, input_state& state) {
  const example_set& set = read_example_set(in, name, state);
  console() << "   read " << set.size() << " examples, format " << set.get_format()
            << ", dimension = " << set.dim() << "." << std::endl;
}

void read_bounded(std::istream& source, const std::string& name, input_state& state) {
  bounded_input view(source.rdbuf());
  read_through(view, source.exceptions(), name, state);
}

void read_standard_input(input_state& state) {
  console() << "Reading from STDIN" << std::endl;
  read_bounded(std::cin, stdin_input_name, state);
}

// Returns 0 when the file was read, 1 when it could not be opened.
int read_file(const std::string& path, input_state& state) {
  std::ifstream file;
  if (!open_input_file(path, file)) return 1;
  read_bounded(file, path, state);
  return 0;
}

}  // namespace

// A directory opens on some systems but yields nothing: it counts as
// unreadable too.
bool open_input_file(const std::string& path, std::ifstream& file) {
  std::error_code ec;
  if (!std::filesystem::is_directory(path, ec)) file.open(path);
  if (!file.is_open()) {
    console() << "ERROR: Could not read file \"" << path << "\", exiting." << std::endl;
    return false;
  }
  return true;
}

void read_input(std::istream& in, const std::string& name, input_state& state,
                input_observer* observer) {
  for (int c = in.peek(); c != std::char_traits<char>::eof(); c = in.peek()) {
    if (c == '#') {
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    } else if (is_blank(c)) {
      in.get();
    } else if (c == '@') {
      read_section(in, name, state, observer);
    } else {
      if (observer) observer->headless_examples();
      read_headless_body(in, name, state);
    }
  }
  // A failed stream also answers the look-ahead with end of input; the rest
  // of the input must not be dropped silently.
  if (in.bad() || (in.fail() && !in.eof())) throw read_exception("Error while reading from stream");
}

// A reader meeting the refusal through an istream sees a failed stream, so
// the reason is taken from the view.
void read_through(bounded_input& view, std::ios::iostate exceptions, const std::string& name,
                  input_state& state, input_observer* observer) {
  std::istream in(&view);
  in.exceptions(exceptions);
  try {
    read_input(in, name, state, observer);
  } catch (const general_exception&) {
    if (view.refused()) throw read_exception(bounded_input::too_long_word);
    throw;
  }
  if (view.refused()) throw read_exception(bounded_input::too_long_word);
}

int read_all_inputs(const std::vector<std::string>& inputs, input_state& state) {
  try {
    for (const std::string& input : inputs) {
      if (input == "-") {
        read_standard_input(state);
      } else if (read_file(input, state) != 0) {
        return 1;
      }
    }
    check_classes(state);
    check_gamma_search(state);
  } catch (const general_exception& e) {
    console() << "*** Error while reading input: " << e.message << std::endl;
    return 1;
  } catch (...) {
    console() << "*** Program ended because of unknown error while reading input" << std::endl;
    return 1;
  }
  return 0;
}

int complete_input(input_state& state) {
  if (state.training_set == nullptr || state.training_set->size() < 2) return 1;
  if (state.parameters == nullptr) {
    state.parameters = std::make_unique<parameter_set>();
    // Only default parameters guess the task from the targets.
    if (state.training_set->is_pattern()) {
      state.parameters->is_pattern = 1;
      state.parameters->scale_y = 0;
    }
  }
  state.parameters->is_linear = state.is_linear;
  // A saved multi-class machine serves only a multi-class training; its
  // lines must not reappear in the files of other sets.
  if (!state.parameters->is_multiclass) state.training_set->classes() = {};
  for (const auto& set : state.test_sets) set->classes() = {};
  if (state.the_kernel == nullptr) {
    kernel_container container;
    state.the_kernel = container.take_kernel();
  }
  // Kernel values are no attributes to standardise.
  if (is_precomputed(*state.the_kernel)) state.parameters->scale = state.parameters->scale_y = 0;
  return 0;
}

}  // namespace marlin
