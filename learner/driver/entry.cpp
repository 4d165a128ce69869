#include "driver/entry.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <system_error>

#include "common/bounded_input.h"
#include "common/console.h"
#include "common/exceptions.h"
#include "common/thread_pool.h"
#include "driver/experiment_runner.h"
#include "driver/input_check.h"
#include "driver/multiclass_runner.h"
#include "driver/parameter_reader.h"
#include "examples/example_set.h"
#include "kernels/kernel.h"
#include "kernels/kernel_container.h"

namespace marlin {

namespace {

bool is_blank(int c) { return c == '\n' || c == ' ' || c == '\r' || c == '\f' || c == '\t'; }

bool is_help(const std::string& arg) { return arg == "-h" || arg == "-help" || arg == "--help"; }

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

// Reads every input named on the command line. Every reading failure ends
// here with its message and status 1.
int read_all_inputs(int argc, char** argv, int first, input_state& state) {
  try {
    if (argc <= first) {
      read_standard_input(state);
    }
    for (int i = first; i < argc; ++i) {
      const std::string arg = argv[i];
      if (arg == "-") {
        read_standard_input(state);
      } else if (read_file(arg, state) != 0) {
        return 1;
      }
    }
    check_dimensions(state);
    check_classes(state);
  } catch (const general_exception& e) {
    console() << "*** Error while reading input: " << e.message << std::endl;
    return 1;
  } catch (...) {
    console() << "*** Program ended because of unknown error while reading input" << std::endl;
    return 1;
  }
  return 0;
}

// An error escaping the experiment still ends the run in order: with a
// line saying so, status 1 and every object freed.
int run_guarded(input_state& state, bool report) {
  try {
    return run_experiment(state, report);
  } catch (const general_exception& e) {
    console() << "*** Error during the experiment: " << e.message << std::endl;
  } catch (...) {
    console() << "*** Program ended because of unknown error during the experiment" << std::endl;
  }
  return 1;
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

void print_usage() {
  console() << std::endl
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

// A set's scaling statistics, and every copy of them a run makes for test
// sets and folds, take a value per position up to the dimension. A few
// bytes of sparse input can announce a dimension of millions, so beyond
// small dimensions the positions must be backed by values actually given.
void check_dimension(const example_set& set) {
  if (set.dim() <= free_dimension) return;
  long long stored = 0;
  for (int i = 0; i < set.size(); ++i) stored += set.get_example(i).length;
  if (set.dim() <= values_per_position * stored) return;
  const std::string text = "Dimension " + std::to_string(set.dim()) + " of " + set.get_filename() +
                           " is more than " + std::to_string(values_per_position) + " times its " +
                           std::to_string(stored) + " stored values - could not read examples";
  throw read_exception(keep_message("", text.c_str()));
}

void check_dimensions(const input_state& state) {
  if (state.training_set) check_dimension(*state.training_set);
  for (const auto& set : state.test_sets) check_dimension(*set);
}

namespace {

std::string thread_count_error(const std::string& source, const std::string& text) {
  return "*** ERROR: " + source + " needs a whole number of threads from 0 (every core) to " +
         std::to_string(max_threads) + ", not \"" + text + "\"";
}

}  // namespace

// Only the leading arguments can be options, as with "-h": "--threads N"
// and one of "--check" or "--report"; what follows is a file name, as it
// always was.
command_line parse_command_line(int argc, char** argv, const char* threads_env) {
  command_line command;
  bool counted = false;
  int i = 1;
  while (i < argc) {
    const std::string arg = argv[i];
    if (arg == "--threads") {
      const std::string value = i + 1 < argc ? argv[i + 1] : "";
      const std::optional<int> n = parse_thread_count(value);
      if (!n && command.error.empty()) command.error = thread_count_error("--threads", value);
      if (n) command.threads = *n;
      counted = true;
      i += 2;
    } else if (command.mode == run_mode::run && (arg == "--check" || arg == "--report")) {
      command.mode = arg == "--check" ? run_mode::check : run_mode::report;
      ++i;
    } else {
      break;
    }
  }
  command.first_input = std::min(i, argc);
  if (!counted && threads_env != nullptr && *threads_env != '\0') {
    const std::optional<int> n = parse_thread_count(threads_env);
    if (n)
      command.threads = *n;
    else
      command.error = thread_count_error("MARLIN_THREADS", threads_env);
  }
  return command;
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
  return 0;
}

int marlin_main(int argc, char** argv) {
  console().unsetf(std::ios::floatfield);
  console().precision(8);
  if (argc > 1 && is_help(argv[1])) {
    print_usage();
    return 0;
  }
  if (argc > 1 && std::string(argv[1]) == "--version") {
    console() << "marlin " << MARLIN_VERSION << std::endl;
    return 0;
  }
  const command_line command = parse_command_line(argc, argv, std::getenv("MARLIN_THREADS"));
  if (!command.error.empty()) {
    console() << command.error << std::endl;
    return 1;
  }
  if (command.mode == run_mode::check)
    return check_inputs(argc, argv, command.first_input, command.threads);
  input_state state;
  int status = read_all_inputs(argc, argv, command.first_input, state);
  if (status == 0) status = complete_input(state);
  if (status == 0) {
    // Made once for the run; with one thread it starts none.
    thread_pool pool(command.threads);
    state.pool = &pool;
    status = run_guarded(state, command.mode == run_mode::report);
    state.pool = nullptr;
  }
  return status;
}

}  // namespace marlin
