#include "driver/entry.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <string>
#include <system_error>

#include "common/exceptions.h"
#include "driver/experiment_runner.h"
#include "driver/parameter_reader.h"
#include "examples/example_set.h"
#include "kernels/kernel.h"
#include "kernels/kernel_container.h"

namespace {

// Standard input goes by this name; the result files are named after it.
const char* const stdin_name = "marlin";

bool is_blank(int c) { return c == '\n' || c == ' ' || c == '\r' || c == '\f' || c == '\t'; }

bool is_help(const std::string& arg) { return arg == "-h" || arg == "-help" || arg == "--help"; }

void read_parameters(std::istream& in, input_state& state) {
  if (state.parameters != nullptr) {
    std::cout << "*** ERROR: Parameters multiply defined" << std::endl;
    throw input_exception();
  }
  state.parameters = std::make_unique<parameter_set>();
  in >> *state.parameters;
}

void read_kernel(std::istream& in, input_state& state) {
  if (state.the_kernel != nullptr) {
    std::cout << "*** ERROR: Kernel multiply defined" << std::endl;
    throw input_exception();
  }
  kernel_container container;
  in >> container;
  state.the_kernel = container.take_kernel();
  state.is_linear = container.is_linear;
}

// The first set read is the training set; test sets are kept newest first.
example_set& read_example_set(std::istream& in, const std::string& name, input_state& state) {
  auto set = std::make_unique<example_set>();
  if (state.parameters != nullptr) set->set_format(state.parameters->default_format);
  in >> *set;
  set->set_filename(name);
  example_set& result = *set;
  if (state.training_set == nullptr) {
    state.training_set = std::move(set);
  } else {
    state.test_sets.insert(state.test_sets.begin(), std::move(set));
  }
  return result;
}

void read_section(std::istream& in, const std::string& name, input_state& state) {
  std::string word;
  in >> word;
  if (word == "@parameters") {
    read_parameters(in, state);
  } else if (word == "@kernel") {
    read_kernel(in, state);
  } else if (word == "@examples") {
    read_example_set(in, name, state);
  }
  // Any other "@" word is skipped without a message.
}

void read_headless_body(std::istream& in, const std::string& name, input_state& state) {
  const example_set& set = read_example_set(in, name, state);
  std::cout << "   read " << set.size() << " examples, format " << set.get_format()
            << ", dimension = " << set.dim() << "." << std::endl;
}

void read_standard_input(input_state& state) {
  std::cout << "Reading from STDIN" << std::endl;
  read_input(std::cin, stdin_name, state);
}

// Returns 0 when the file was read, 1 when it could not be opened. A
// directory opens on some systems but yields nothing: it counts as
// unreadable too.
int read_file(const std::string& path, input_state& state) {
  std::error_code ec;
  std::ifstream file;
  if (!std::filesystem::is_directory(path, ec)) file.open(path);
  if (!file.is_open()) {
    std::cout << "ERROR: Could not read file \"" << path << "\", exiting." << std::endl;
    return 1;
  }
  read_input(file, path, state);
  return 0;
}

// Reads every input named on the command line. Every reading failure ends
// here with its message and status 1.
int read_all_inputs(int argc, char** argv, input_state& state) {
  try {
    if (argc < 2) {
      read_standard_input(state);
      return 0;
    }
    for (int i = 1; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "-") {
        read_standard_input(state);
      } else if (read_file(arg, state) != 0) {
        return 1;
      }
    }
  } catch (const general_exception& e) {
    std::cout << "*** Error while reading input: " << e.message << std::endl;
    return 1;
  } catch (...) {
    std::cout << "*** Program ended because of unknown error while reading input" << std::endl;
    return 1;
  }
  return 0;
}

// An error escaping the experiment still ends the run in order: with a
// line saying so, status 1 and every object freed.
int run_guarded(input_state& state) {
  try {
    return run_experiment(state);
  } catch (const general_exception& e) {
    std::cout << "*** Error during the experiment: " << e.message << std::endl;
  } catch (...) {
    std::cout << "*** Program ended because of unknown error during the experiment" << std::endl;
  }
  return 1;
}

}  // namespace

void print_usage() {
  std::cout << std::endl
            << "marlin: train a svm from the given parameters and examples." << std::endl
            << std::endl
            << "usage: marlin" << std::endl
            << "       marlin <FILE>" << std::endl
            << "       marlin <FILE1> <FILE2> ..." << std::endl
            << std::endl
            << "The input has to consist of:" << std::endl
            << "- the svm parameters" << std::endl
            << "- the kernel definition" << std::endl
            << "- the training set" << std::endl
            << "- one or more test sets (optional)" << std::endl
            << std::endl
            << "See the documentation for the input format. The first example set to be entered "
               "is considered to be the training set, all others are test sets. Each input file "
               "can consist of one or more definitions. If no input file is specified, the input "
               "is read from <stdin>."
            << std::endl
            << std::endl;
}

void read_input(std::istream& in, const std::string& name, input_state& state) {
  for (int c = in.peek(); c != std::char_traits<char>::eof(); c = in.peek()) {
    if (c == '#') {
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    } else if (is_blank(c)) {
      in.get();
    } else if (c == '@') {
      read_section(in, name, state);
    } else {
      read_headless_body(in, name, state);
    }
  }
  // A failed stream also answers the look-ahead with end of input; the rest
  // of the input must not be dropped silently.
  if (in.bad() || (in.fail() && !in.eof())) throw read_exception("Error while reading from stream");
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
  if (state.the_kernel == nullptr) {
    kernel_container container;
    state.the_kernel = container.take_kernel();
  }
  return 0;
}

int marlin_main(int argc, char** argv) {
  std::cout.unsetf(std::ios::floatfield);
  std::cout.precision(8);
  if (argc > 1 && is_help(argv[1])) {
    print_usage();
    return 0;
  }
  input_state state;
  int status = read_all_inputs(argc, argv, state);
  if (status == 0) status = complete_input(state);
  if (status == 0) status = run_guarded(state);
  return status;
}
