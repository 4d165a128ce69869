/*
 * Turns the text of a parameter section into members of a parameter_set. The extraction operator
 * skips blanks and comments, reads one word as a key and hands it to apply_key, which tries
 * flag_table first and then key_table, whose functions read their values from the same stream.
 * Keys act in the order they are given, so a later one overrides an earlier one, except that
 * "weight" adds an entry. An error leaves as an exception, and what the earlier keys set stays
 * set. The target scale of classification is cleared after the last key, because "scale" may
 * follow "pattern" and set it again.
 */
#include "driver/parameter_reader.h"

#include <cmath>
#include <istream>
#include <limits>
#include <string>

#include "common/exceptions.h"
#include "examples/example_set.h"
#include "examples/parse_number.h"

namespace marlin {

namespace {

// As it never returns, callers may go on as if the tested condition held, with no return of their
// own.
[[noreturn]] void fail_with(const std::string& text) {
  throw read_exception(keep_message("", text.c_str()));
}

// The stream failed to deliver a value (a word where a number belongs, an
// integer beyond 32 bits, or nothing left at all). Reading cannot go on from
// a failed stream, so it ends here with the key named.
[[noreturn]] void fail_unreadable(std::istream& in, const std::string& key) {
  // Drops the error flags before the throw, so that the exception alone tells of the failure and
  // the stream is not left in a failed state.
  in.clear();
  fail_with("Could not read a value for parameter '" + key + "'");
}

// Many setters store the value first and check it afterwards, so a rejected value can already be
// in the parameter_set when the exception leaves. `name` is the spelling for the message: "Lpos
// -1" is reported as 'L+'.
void check(bool ok, const char* name) {
  if (!ok) fail_with(std::string("Invalid value for parameter '") + name + "'");
}

// Takes only the characters that can form a number and leaves the rest in the stream. In the
// classic locale "0,5" gives 0, and ",5" is then read as the next key, which ends as an unknown
// parameter.
double read_double(std::istream& in, const std::string& key) {
  double v = 0;
  if (!(in >> v)) fail_unreadable(in, key);
  return v;
}

// Stops at the first character that is no digit: "2.5" gives 2 and leaves ".5" to be read as a
// key.
int read_int(std::istream& in, const std::string& key) {
  int v = 0;
  if (!(in >> v)) fail_unreadable(in, key);
  return v;
}

// A word that was read is never empty, so callers may look at w[0] without a test.
std::string read_word(std::istream& in, const std::string& key) {
  std::string w;
  if (!(in >> w)) fail_unreadable(in, key);
  return w;
}

// A word converted by the learner's own parser: "," works as decimal point.
double read_number_word(std::istream& in, const std::string& key) {
  // The whole word is read first, because extracting a double directly would stop at the comma.
  return parse_number(read_word(in, key));
}

// "cv" standing at the end of its line means ten folds. A CR LF line end and
// the end of input count as a line end as well, so that files written on
// other systems, or lacking their last line feed, read the same.
int read_folds(std::istream& in, const std::string& key) {
  // Only the character right after the key decides; a blank there means that a value follows.
  int c = in.peek();
  if (c == '\r') {
    in.get();
    c = in.peek();
  }
  // The line feed is only peeked at and stays for the main loop to skip. When reading "cv" itself
  // ran into the end of input, peek gives eof, so that case yields ten as well.
  if (c == '\n' || c == std::char_traits<char>::eof()) return 10;
  return read_int(in, key);
}

// Format word: "sparse", or the letters x, y, a in position order. A letter
// given twice is rejected: it would leave an item at a position beyond the
// three that an example has.
void read_default_format(std::istream& in, const std::string& key, example_format& f) {
  // Besides x, y and a, the letter g is taken, for the position of the group. "yxa" gives where_y
  // = 1, where_x = 2 and where_alpha = 3, while where_group stays 0.
  const std::string w = read_word(in, key);
  if (w == "sparse") {
    // The positions are left as they were; only the flag changes.
    f.sparse = 1;
    return;
  }
  f.sparse = 0;
  // Position 0 stands for a letter not given. The test for a repeated letter needs all four
  // cleared first, or positions from an earlier "format" line would count as repeats.
  f.where_x = f.where_y = f.where_alpha = f.where_group = 0;
  for (std::size_t i = 0; i < w.size(); ++i) {
    // Stays null for an unknown letter, so the one test after the switch rejects unknown and
    // repeated letters alike, and reads *slot only when there is one.
    int* slot = nullptr;
    switch (w[i]) {
      case 'x':
        slot = &f.where_x;
        break;
      case 'y':
        slot = &f.where_y;
        break;
      case 'a':
        slot = &f.where_alpha;
        break;
      case 'g':
        slot = &f.where_group;
        break;
      default:
        break;
    }
    if (slot == nullptr || *slot != 0) fail_with("Invalid default format for examples");
    *slot = static_cast<int>(i) + 1;
  }
  // Items other than x may be missing and keep position 0.
  if (f.where_x == 0) fail_with("Invalid default format for examples: x must be given");
}

// Same rule as the "delimiter" line of an example set: a quoted character
// ("','") gives its second character; a quoted space arrives split in two
// words ("'" and "'").
void read_delimiter(std::istream& in, example_format& f) {
  std::string w;
  in >> w;
  // Nothing was left to read, which means a space here and is no error. Only failbit is cleared;
  // the end-of-input flag stays, and the main loop then ends.
  if (w.empty()) {
    in.clear(in.rdstate() & ~std::ios::failbit);
    f.delimiter = ' ';
  } else if (w.size() >= 2) {
    // The three characters of a quoted comma arrive as one word, whose second character is the
    // comma.
    f.delimiter = w[1];
  } else {
    // A single character stands for itself unless a space and the same character follow. For a
    // quoted space the word is one quote, then come the space and the second quote, and the
    // delimiter becomes the space.
    f.delimiter = w[0];
    if (in.peek() == ' ') {
      in.get();
      // peek returns the character as an unsigned char value, so a plain char with a negative
      // value would never compare equal without the cast.
      if (in.peek() == static_cast<unsigned char>(f.delimiter)) {
        in.get();
        f.delimiter = ' ';
      }
    }
  }
  if (!usable_delimiter(f.delimiter)) throw read_exception(bad_delimiter);
}

using key_action = void (*)(std::istream&, parameter_set&, const std::string&);

// One row of key_table. The action takes its values off the stream itself, as many as it needs,
// and gets the key as written, so that spellings sharing an action are each named correctly in a
// read error.
struct key_entry {
  const char* key;
  key_action act;
};

void set_C(std::istream& in, parameter_set& p, const std::string& k) { p.C = read_double(in, k); }

// Sets both sides at once and must be above zero, while L+ and L- alone may be zero: "L 2"
// followed by "L- 0" leaves Lpos = 2 and Lneg = 0.
void set_L(std::istream& in, parameter_set& p, const std::string& k) {
  const double v = read_double(in, k);
  check(v > 0, "L");
  p.Lpos = p.Lneg = v;
}

void set_Lpos(std::istream& in, parameter_set& p, const std::string& k) {
  p.Lpos = read_double(in, k);
  check(p.Lpos >= 0, "L+");
}

void set_Lneg(std::istream& in, parameter_set& p, const std::string& k) {
  p.Lneg = read_double(in, k);
  check(p.Lneg >= 0, "L-");
}

// Checked before it is stored, so a rejected value changes neither side.
void set_epsilon(std::istream& in, parameter_set& p, const std::string& k) {
  const double v = read_double(in, k);
  check(v >= 0, "epsilon");
  p.epsilon_pos = p.epsilon_neg = v;
}

void set_epsilon_pos(std::istream& in, parameter_set& p, const std::string& k) {
  p.epsilon_pos = read_double(in, k);
  check(p.epsilon_pos >= 0, "epsilon+");
}

void set_epsilon_neg(std::istream& in, parameter_set& p, const std::string& k) {
  p.epsilon_neg = read_double(in, k);
  check(p.epsilon_neg >= 0, "epsilon-");
}

// Giving the key also switches is_nu on, and no other key here switches it off again.
void set_nu(std::istream& in, parameter_set& p, const std::string& k) {
  p.nu = read_double(in, k);
  p.is_nu = 1;
  check(p.nu >= 0, "nu");
}

// Only the first letter counts, in either case, and the lower-case letter is what gets stored.
void set_search_C(std::istream& in, parameter_set& p, const std::string& k) {
  const std::string w = read_word(in, k);
  switch (w[0]) {
    case 'n':
    case 'N':
      p.search_C = 'n';
      break;
    case 'a':
    case 'A':
      p.search_C = 'a';
      break;
    case 'm':
    case 'M':
      p.search_C = 'm';
      break;
    case 'g':
    case 'G':
      p.search_C = 'g';
      break;
    default:
      // check throws here, so an unknown word leaves search_C as it was.
      check(false, "search_C");
  }
}

// Takes whole words only. Their first letters would clash for "accuracy" and "auc", so these are
// stored as 'a' and 'u', and "balanced_accuracy" as 'b'.
void set_search_by(std::istream& in, parameter_set& p, const std::string& k) {
  const std::string w = read_word(in, k);
  check(w == "accuracy" || w == "balanced_accuracy" || w == "auc", "search_by");
  p.search_by = w == "auc" ? 'u' : w[0];
}

void set_search_stop(std::istream& in, parameter_set& p, const std::string& k) {
  p.search_stop = read_int(in, k);
  check(p.search_stop >= 0, "search_stop");
}

void set_Cmin(std::istream& in, parameter_set& p, const std::string& k) {
  p.Cmin = read_double(in, k);
  check(p.Cmin >= 0, "Cmin");
}

void set_Cmax(std::istream& in, parameter_set& p, const std::string& k) {
  p.Cmax = read_double(in, k);
  check(p.Cmax > 0, "Cmax");
}

void set_Cdelta(std::istream& in, parameter_set& p, const std::string& k) {
  p.Cdelta = read_double(in, k);
  check(p.Cdelta > 0, "Cdelta");
}

// Zero folds are accepted here, whereas outer_cv needs at least two.
void set_cross_validation(std::istream& in, parameter_set& p, const std::string& k) {
  p.cross_validation = read_folds(in, k);
  check(p.cross_validation >= 0, "cross_validation");
}

void set_outer_cv(std::istream& in, parameter_set& p, const std::string& k) {
  p.outer_cv = read_int(in, k);
  check(p.outer_cv >= 2, "outer_cv");
}

void set_permutations(std::istream& in, parameter_set& p, const std::string& k) {
  p.permutations = read_int(in, k);
  check(p.permutations >= 1, "permutations");
}

// A window implies folds in order, so "cv_window" needs no "cv_inorder" beside it.
void set_cv_window(std::istream& in, parameter_set& p, const std::string& k) {
  p.cv_window = read_int(in, k);
  p.cv_inorder = 1;
  check(p.cv_window >= 0, "cv_window");
}

void set_working_set_size(std::istream& in, parameter_set& p, const std::string& k) {
  p.working_set_size = read_int(in, k);
  check(p.working_set_size >= 2, "working_set_size");
}

void set_max_iterations(std::istream& in, parameter_set& p, const std::string& k) {
  p.max_iterations = read_int(in, k);
  check(p.max_iterations >= 0, "max_iterations");
}

void set_shrink_const(std::istream& in, parameter_set& p, const std::string& k) {
  p.shrink_const = read_int(in, k);
  check(p.shrink_const >= 1, "shrink_const");
}

void set_descend(std::istream& in, parameter_set& p, const std::string& k) {
  p.descend = read_double(in, k);
  check(p.descend >= 0, "descend");
}

void set_is_zero(std::istream& in, parameter_set& p, const std::string& k) {
  p.is_zero = read_number_word(in, k);
  check(p.is_zero > 0, "is_zero");
}

void set_kernel_cache(std::istream& in, parameter_set& p, const std::string& k) {
  p.kernel_cache = read_int(in, k);
  check(p.kernel_cache >= 0, "kernel_cache");
}

void set_convergence_epsilon(std::istream& in, parameter_set& p, const std::string& k) {
  p.convergence_epsilon = read_number_word(in, k);
  check(p.convergence_epsilon >= 0, "convergence_epsilon");
}

void set_verbosity(std::istream& in, parameter_set& p, const std::string& k) {
  p.verbosity = read_int(in, k);
}

// Any number is valid, so no value could mean "not given"; the flag records that the key was
// there.
void set_min_prediction(std::istream& in, parameter_set& p, const std::string& k) {
  p.min_prediction = read_double(in, k);
  p.use_min_prediction = 1;
}

// "weight LABEL W": a class and the factor on the cost of its errors.
void set_class_weight(std::istream& in, parameter_set& p, const std::string& k) {
  // Filled in a local first, so that a pair with a bad factor is never appended. A class named
  // twice gets two entries; they are not merged here.
  class_weight w;
  w.label = read_double(in, k);
  w.weight = read_double(in, k);
  check(w.weight > 0 && std::isfinite(w.weight), "weight");
  p.class_weights.push_back(w);
}

// Checked by itself: keys come in any order, so gmax may not be known yet.
void set_gmin(std::istream& in, parameter_set& p, const std::string& k) {
  p.gmin = read_double(in, k);
  check(p.gmin > 0 && std::isfinite(p.gmin), "gmin");
}

void set_gmax(std::istream& in, parameter_set& p, const std::string& k) {
  p.gmax = read_double(in, k);
  check(p.gmax > 0 && std::isfinite(p.gmax), "gmax");
}

void set_gdelta(std::istream& in, parameter_set& p, const std::string& k) {
  p.gdelta = read_double(in, k);
  check(p.gdelta > 1 && std::isfinite(p.gdelta), "gdelta");
}

void set_format(std::istream& in, parameter_set& p, const std::string& k) {
  read_default_format(in, k, p.default_format);
}

void set_delimiter(std::istream& in, parameter_set& p, const std::string&) {
  read_delimiter(in, p.default_format);
}

// Keys are compared exactly, case included, so each accepted spelling needs a row of its own. A
// key that stood in flag_table too would never get here, as that table is searched first.
const key_entry key_table[] = {
    {"C", set_C},
    {"c", set_C},
    {"L", set_L},
    {"L+", set_Lpos},
    {"Lpos", set_Lpos},
    {"L-", set_Lneg},
    {"Lneg", set_Lneg},
    {"epsilon", set_epsilon},
    {"epsilon+", set_epsilon_pos},
    {"epsilon-", set_epsilon_neg},
    {"nu", set_nu},
    {"search_C", set_search_C},
    {"search_c", set_search_C},
    {"search_stop", set_search_stop},
    {"search_by", set_search_by},
    {"Cmin", set_Cmin},
    {"cmin", set_Cmin},
    {"Cmax", set_Cmax},
    {"cmax", set_Cmax},
    {"Cdelta", set_Cdelta},
    {"cdelta", set_Cdelta},
    {"cross_validation", set_cross_validation},
    {"cv", set_cross_validation},
    {"cv_window", set_cv_window},
    {"outer_cv", set_outer_cv},
    {"permutations", set_permutations},
    {"working_set_size", set_working_set_size},
    {"max_iterations", set_max_iterations},
    {"shrink_const", set_shrink_const},
    {"descend", set_descend},
    {"is_zero", set_is_zero},
    {"kernel_cache", set_kernel_cache},
    {"convergence_epsilon", set_convergence_epsilon},
    {"verbosity", set_verbosity},
    {"min_prediction", set_min_prediction},
    {"weight", set_class_weight},
    {"gmin", set_gmin},
    {"gmax", set_gmax},
    {"gdelta", set_gdelta},
    {"format", set_format},
    {"delimiter", set_delimiter},
};

// Keys that take no value: they set one or two flags to a fixed value.
struct flag_entry {
  const char* key;
  int parameter_set::*first;
  // Null when the key sets a single flag.
  int parameter_set::*second;
  // Written to both members when there are two.
  int value;
};

using P = parameter_set;

// A row names the members it writes: "scale" puts 1 into scale and scale_y, "no_scale" puts 0 into
// both, and "multiclass" sets is_pattern along with its own flag.
const flag_entry flag_table[] = {
    {"distribution", &P::is_distribution, &P::is_pattern, 1},
    {"biased", &P::biased, nullptr, 1},
    {"unbiased", &P::biased, nullptr, 0},
    {"balance_cost", &P::balance_cost, nullptr, 1},
    {"quadraticLoss+", &P::quadraticLoss_pos, nullptr, 1},
    {"quadraticloss+", &P::quadraticLoss_pos, nullptr, 1},
    {"quadraticLoss-", &P::quadraticLoss_neg, nullptr, 1},
    {"quadraticloss-", &P::quadraticLoss_neg, nullptr, 1},
    {"quadraticLoss", &P::quadraticLoss_pos, &P::quadraticLoss_neg, 1},
    {"quadraticloss", &P::quadraticLoss_pos, &P::quadraticLoss_neg, 1},
    {"multiclass", &P::is_multiclass, &P::is_pattern, 1},
    {"pattern", &P::is_pattern, nullptr, 1},
    {"regression", &P::is_pattern, nullptr, 0},
    {"scale", &P::scale, &P::scale_y, 1},
    {"no_scale", &P::scale, &P::scale_y, 0},
    {"scale_magnitude", &P::scale, &P::scale_y, 1},
    {"cv_inorder", &P::cv_inorder, nullptr, 1},
    {"cv_groups", &P::cv_groups, nullptr, 1},
    {"fold_weights", &P::fold_weights, nullptr, 1},
    {"print_w", &P::print_w, nullptr, 1},
    {"loo_estim", &P::loo_estim, nullptr, 1},
    {"no_loo_estim", &P::loo_estim, nullptr, 0},
    {"probability", &P::probability, nullptr, 1},
    {"search_gamma", &P::search_gamma, nullptr, 1},
};

// The machine words other than "multiclass": the last one given wins.
bool ends_multiclass(const std::string& key) {
  return key == "pattern" || key == "regression" || key == "distribution";
}

// Words that also change a member outside their table row are handled first, since both table
// loops return at the match. After "multiclass" and then "regression", is_multiclass is cleared
// here and is_pattern by the table.
void apply_key(std::istream& in, parameter_set& p, const std::string& key) {
  if (ends_multiclass(key)) p.is_multiclass = 0;
  // The scaling words choose one scaling: the last one given wins.
  if (key == "scale" || key == "no_scale" || key == "scale_magnitude")
    p.scale_magnitude = key == "scale_magnitude";
  for (const flag_entry& f : flag_table) {
    if (key == f.key) {
      p.*f.first = f.value;
      if (f.second != nullptr) p.*f.second = f.value;
      return;
    }
  }
  for (const key_entry& e : key_table) {
    if (key == e.key) {
      e.act(in, p, key);
      return;
    }
  }
  // Reached only when neither table has the key.
  fail_with("Unknown parameter: " + key);
}

bool is_blank(int c) { return c == '\n' || c == ' ' || c == '\r' || c == '\f' || c == '\t'; }

}  // namespace

// Each turn decides by peeking, so the "@" of the next section stays unread for whoever reads on.
std::istream& operator>>(std::istream& in, parameter_set& parameters) {
  for (;;) {
    const int c = in.peek();
    if (c == std::char_traits<char>::eof() || c == '@') break;
    if (is_blank(c)) {
      in.get();
    } else if (c == '#') {
      // Takes the line feed too, however long the line is. A "#" right after a number also starts
      // a comment, since number reading stops there: "C 5#x" sets C to 5.
      in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    } else {
      // The key runs to the next whitespace, so "C=1" is one word and an unknown parameter.
      std::string key;
      in >> key;
      apply_key(in, parameters, key);
    }
  }
  // Classification has no target scale.
  if (parameters.is_pattern) parameters.scale_y = 0;
  return in;
}

}  // namespace marlin
