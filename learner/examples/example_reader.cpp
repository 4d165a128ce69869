/*
 * Reads one section of the text form of an example set straight into the set. operator>> builds a
 * section_reader, whose run looks at the next character and chooses between blank, comment,
 * example and keyword line. Keyword lines change the format, dimension and reservation that later
 * lines are read with, so they must come before the examples they describe. The reader works on
 * its own copies of format and dimension and hands changes on to the set. Errors leave as
 * exceptions, and examples stored before one stay in the set without the final trimming.
 */
#include <algorithm>
#include <cctype>
#include <climits>
#include <iostream>
#include <string>
#include <vector>

#include "common/console.h"
#include "common/exceptions.h"
#include "examples/example_set.h"
#include "examples/parse_number.h"
#include "examples/read_value.h"
#include "examples/stream_chars.h"

namespace marlin {

namespace {

// "number" only announces: the reservation is capped so that a wrong or
// hostile count cannot claim memory; growth covers any real excess.
constexpr long long max_reserved_examples = 1 << 20;

const char* const not_enough = "Not enough attributes - could not read examples";
const char* const class_no_number = "Class is no number - could not read example";
const char* const alpha_no_number = "Alpha is no number - could not read example";
const char* const group_no_number = "Group is no number - could not read example";
const char* const attribute_no_number = "Attribute is no number - could not read example";
const char* const attribute_no_number_in = "Attribute is no number - could not read example: ";
const char* const dimension_too_large = "Dimension too large - could not read examples";
const char* const stream_error = "Error while reading from stream";
const char* const pair_no_number = "Pair is no number - could not read examples";
const char* const probability_no_number = "Probability is no number - could not read examples";
const char* const pair_too_short =
    "A pair needs two class labels and a bias - could not read examples";

// Defined for each int, unlike std::isdigit, so a plain char that is negative can be passed
// without a cast.
bool is_digit(int c) { return c >= '0' && c <= '9'; }

// Saturates far beyond int range, so callers can tell "too large" apart.
long long saturating_integer(const char* s, std::size_t n, std::size_t& used) {
  // The test comes before the multiplication, so value stops growing once it reaches 2^40 and ends
  // below about 10 * 2^40, which a long long holds. Further digits are consumed but not added.
  constexpr long long limit = 1LL << 40;
  std::size_t p = 0;
  bool negative = false;
  if (p < n && (s[p] == '+' || s[p] == '-')) negative = s[p++] == '-';
  long long value = 0;
  const std::size_t first_digit = p;
  while (p < n && is_digit(s[p])) {
    if (value < limit) value = value * 10 + (s[p] - '0');
    ++p;
  }
  // The number of characters consumed, sign included, or 0 when no digit was found: "-7" gives -7
  // with used 2, "12x" gives 12 with used 2, and "+" gives used 0. Callers compare it with the
  // length to detect trailing characters.
  used = p == first_digit ? 0 : p;
  return negative ? -value : value;
}

// Turns the parser's no_number_exception into a read_exception whose message names the kind of
// item that was wrong.
double number_or_throw(const char* s, std::size_t n, const char* message) {
  try {
    return parse_number(s, n);
  } catch (const no_number_exception&) {
    throw read_exception(message);
  }
}

class section_reader {
 public:
  section_reader(std::istream& in, example_set& set)
      : chars_(in), set_(set), format_(set.get_format()), dim_(set.dim()) {}

  // Returns true when the input has ended (rather than stopping at "@").
  bool run();

 private:
  void skip_line();
  void skip_blanks();
  void read_word(std::string& word);
  long long read_integer();
  void keyword(const std::string& word);
  void read_delimiter();
  void read_format();
  void read_line_numbers(std::vector<double>& numbers, const char* message);
  void read_pair();
  void read_dense_example();
  void read_line_values();
  void read_sparse_example();
  void read_sparse_attribute(std::size_t colon);
  void store_sparse_example(double y, double alpha);
  double dense_value(const char* message);
  // Kernel values are read exactly; other attributes by the learner's parser.
  double attribute_value(const char* s, std::size_t n) const {
    return format_.precomputed ? parse_exact(s, n) : parse_number(s, n);
  }
  void finish();

  stream_chars chars_;
  example_set& set_;
  // Working copy of the set's format. read_format and read_delimiter change it together with the
  // set's own, since the two must agree.
  example_format format_;
  // Follows set_.dim(): each set_dim call here is paired with an update. 0 means not known yet,
  // which makes the dense reader measure the next line.
  int dim_;
  // Examples read in this section. The set may have held others before, so this can differ from
  // set_.size().
  int counter_ = 0;
  // The last count of at least 1 given by "number"; 0 when there was none, and then finish has
  // nothing to compare.
  long long announced_ = 0;
  double y_ = 0;
  double alpha_ = 0;
  double group_ = 0;
  // One dense example in the layout add_example expects: dim_ attribute values, then the target,
  // then the multiplier.
  std::vector<double> dense_;
  std::vector<svm_attribute> items_;
  // Scratch text, overwritten by every read_word(field_) and read_field call, so its content must
  // be used before the next read. The keyword itself is held in word_ to survive the reading of
  // its arguments.
  std::string field_;
  std::string word_;
};

bool section_reader::run() {
  for (;;) {
    const int c = chars_.peek();
    if (c == stream_chars::end) break;
    // The "@" is looked at but not skipped, and the false result tells operator>> that the input
    // goes on.
    if (c == '@') {
      finish();
      return false;
    }
    if (is_field_space(c)) {
      chars_.skip();
    } else if (c == '#') {
      skip_line();
    } else if (c == '+' || c == '-' || c == 'y' || c == 'a' || is_digit(c) ||
               (c == 'g' && format_.sparse)) {
      if (format_.sparse) {
        read_sparse_example();
      } else {
        read_dense_example();
      }
      // Counted after the example is stored, so error texts written during the reading use
      // counter_ + 1 as the 1-based number.
      ++counter_;
    } else {
      read_word(word_);
      keyword(word_);
    }
  }
  finish();
  return true;
}

void section_reader::skip_line() {
  int c = chars_.peek();
  while (c != stream_chars::end && c != '\n') {
    chars_.skip();
    c = chars_.peek();
  }
  if (c == '\n') chars_.skip();
}

// Spaces and tabs end items on a line; a carriage return before the line
// feed is treated the same, so that files with CR LF line ends read alike.
void section_reader::skip_blanks() {
  int c = chars_.peek();
  while (c == ' ' || c == '\t' || c == '\r') {
    chars_.skip();
    c = chars_.peek();
  }
}

void section_reader::read_word(std::string& word) {
  word.clear();
  int c = chars_.peek();
  while (c != stream_chars::end && (is_field_space(c) || c == '\v')) {
    chars_.skip();
    c = chars_.peek();
  }
  while (c != stream_chars::end && !is_field_space(c) && c != '\v') {
    word.push_back(static_cast<char>(c));
    chars_.skip();
    c = chars_.peek();
  }
}

long long section_reader::read_integer() {
  read_word(field_);
  std::size_t used = 0;
  const long long value = saturating_integer(field_.data(), field_.size(), used);
  // The whole word must be the number: "12x" consumes 2 of 3 characters and is refused, as is an
  // empty word at the end of the input.
  if (used == 0 || used != field_.size()) throw read_exception(stream_error);
  return value;
}

void section_reader::keyword(const std::string& word) {
  if (word == "dimension" || word == "dim") {
    const long long d = read_integer();
    if (d > example_set::max_dim) throw read_exception(dimension_too_large);
    // The lower clamp keeps a value below INT_MIN negative through the cast. Any d below the
    // present dimension, negative ones included, is then refused by set_dim, so the assignment to
    // dim_ is not reached.
    set_.set_dim(static_cast<int>(std::max<long long>(d, INT_MIN)));
    dim_ = static_cast<int>(d);
    dense_.clear();
  } else if (word == "number") {
    const long long m = read_integer();
    // A count below 1 neither reserves slots nor takes part in the final check.
    if (m >= 1) {
      const long long wanted = set_.size() + std::min(m, max_reserved_examples);
      // The slots made here are empty and do not count in size(), so add_example fills them in
      // order. With 10 examples present and "number 50", the capacity becomes at least 60.
      if (wanted > set_.capacity()) set_.resize(static_cast<int>(wanted));
      announced_ = m;
    }
  } else if (word == "b") {
    read_word(field_);
    set_.set_b(parse_number(field_));
  } else if (word == "classes") {
    // Replaces the labels of an earlier "classes" line, whereas each "pair" line adds one more
    // machine to the list.
    read_line_numbers(set_.classes().labels, class_no_number);
  } else if (word == "pair") {
    read_pair();
  } else if (word == "probability") {
    read_line_numbers(set_.probability(), probability_no_number);
  } else if (word == "delimiter") {
    read_delimiter();
  } else if (word == "format") {
    read_format();
  } else {
    throw read_exception(keep_message("Unknown parameter: ", word.c_str()));
  }
}

// The numbers up to the end of the line; the vector grows only with what
// the line holds.
void section_reader::read_line_numbers(std::vector<double>& numbers, const char* message) {
  numbers.clear();
  for (;;) {
    skip_blanks();
    const int c = chars_.peek();
    // The line feed is tested before read_word, which skips leading white space and could
    // otherwise take up a number from the next line.
    if (c == stream_chars::end || c == '\n') break;
    read_word(field_);
    if (field_.empty()) break;
    numbers.push_back(number_or_throw(field_.data(), field_.size(), message));
  }
}

// "pair FIRST SECOND B ALPHA...": one pair machine of a multi-class machine.
void section_reader::read_pair() {
  std::vector<double> numbers;
  read_line_numbers(numbers, pair_no_number);
  // Exactly three numbers are accepted and give a pair without multipliers. "pair 1 2 0.5 0.1 0.2"
  // gives first 1, second 2, b 0.5 and the multipliers 0.1 and 0.2.
  if (numbers.size() < 3) throw read_exception(pair_too_short);
  saved_pair pair;
  pair.first = numbers[0];
  pair.second = numbers[1];
  pair.b = numbers[2];
  pair.alphas.assign(numbers.begin() + 3, numbers.end());
  set_.classes().pairs.push_back(std::move(pair));
}

void section_reader::read_delimiter() {
  read_word(field_);
  char delimiter = ' ';
  // A quoted character arrives as one word such as "','", with the delimiter at index 1. A quoted
  // space is split by read_word, which returns just the opening quote; the lines below look for
  // the rest.
  if (field_.size() >= 2) {
    delimiter = field_[1];
  } else if (field_.size() == 1) {
    // A lone quote followed by a space and a quote is a quoted space.
    delimiter = field_[0];
    if (chars_.peek() == ' ') {
      chars_.skip();
      if (chars_.peek() == std::char_traits<char>::to_int_type(delimiter)) {
        chars_.skip();
        delimiter = ' ';
      }
    }
  }
  if (!usable_delimiter(delimiter)) throw read_exception(bad_delimiter);
  format_.delimiter = delimiter;
  example_format f = set_.get_format();
  f.delimiter = delimiter;
  set_.set_format(f);
}

void section_reader::read_format() {
  read_word(field_);
  if (field_ == "sparse") {
    // The positions keep their values here; sparse items are recognised by their prefix instead.
    format_.sparse = 1;
  } else {
    format_.sparse = 0;
    // Cleared first so that a nonzero position means the letter has already occurred in this word.
    // "yxa" gives where_y 1, where_x 2 and where_alpha 3.
    format_.where_x = format_.where_y = format_.where_alpha = format_.where_group = 0;
    for (std::size_t k = 0; k < field_.size(); ++k) {
      int* where = field_[k] == 'x'   ? &format_.where_x
                   : field_[k] == 'y' ? &format_.where_y
                   : field_[k] == 'a' ? &format_.where_alpha
                   : field_[k] == 'g' ? &format_.where_group
                                      : nullptr;
      // A repeated letter would leave an item that is never read.
      if (!where || *where != 0) throw read_exception("Invalid format for examples");
      *where = static_cast<int>(k) + 1;
    }
    if (format_.where_x == 0) throw read_exception("Invalid format for examples: x must be given");
  }
  // A format without a target or multiplier withdraws the set's claim to have them. The flag comes
  // back when an example that carries the item is read.
  if (format_.where_y == 0) set_.clear_has_y();
  if (format_.where_alpha == 0) set_.clear_has_alphas();
  set_.set_format(format_);
}

double section_reader::dense_value(const char* message) {
  read_field(chars_, format_.delimiter, field_);
  if (field_.empty()) throw read_exception(not_enough);
  return number_or_throw(field_.data(), field_.size(), message);
}

// Items are read in the order of their positions. A layout handed over
// by the caller may carry the writer's positions 4 and 5; they read alike.
void section_reader::read_dense_example() {
  // Without a position from 1 to 5 the loop below would not reach the attributes, and dense_ would
  // still hold the previous example's values.
  if (format_.where_x < 1 || format_.where_x > 5) {
    throw read_exception("Invalid format for examples: x must be given");
  }
  y_ = 0;
  alpha_ = 0;
  for (int k = 1; k <= 5; ++k) {
    if (k == format_.where_x) {
      // With no dimension known, the items before x have already been read by this loop.
      // read_line_values takes the rest of the line, including the items after x, so the loop has
      // to end here.
      if (dim_ == 0) {
        read_line_values();
        break;
      }
      // Grown as values arrive, so a large announced dimension costs
      // memory only for the fields actually present.
      dense_.clear();
      for (int p = 0; p < dim_; ++p) {
        read_field(chars_, format_.delimiter, field_);
        if (field_.empty()) throw read_exception(not_enough);
        try {
          dense_.push_back(attribute_value(field_.data(), field_.size()));
        } catch (const no_number_exception&) {
          throw read_exception(keep_message(attribute_no_number_in, field_.c_str()));
        }
      }
    } else if (k == format_.where_y) {
      y_ = dense_value(class_no_number);
      set_.set_has_y();
    } else if (k == format_.where_alpha) {
      alpha_ = dense_value(alpha_no_number);
      set_.set_has_alphas();
    } else if (k == format_.where_group) {
      group_ = dense_value(group_no_number);
    }
  }
  // After the attributes have been read dense_ holds dim_ values; the two added places take target
  // and multiplier. This also holds after read_line_values, which has just set dim_.
  dense_.resize(static_cast<std::size_t>(dim_) + 2);
  dense_[dim_] = y_;
  dense_[static_cast<std::size_t>(dim_) + 1] = alpha_;
  set_.add_example(dense_.data());
  // Must follow add_example, which resets the group of the slot it fills. The new example is the
  // last one, at size() - 1.
  if (format_.where_group != 0) set_.set_group(set_.size() - 1, group_);
}

// Dimension not yet known: the rest of the line holds the attributes and
// then, as its last values, the items placed after them.
void section_reader::read_line_values() {
  dense_.clear();
  for (;;) {
    skip_blanks();
    const int c = chars_.peek();
    if (c == stream_chars::end || c == '\n') break;
    read_field(chars_, format_.delimiter, field_);
    if (field_.empty()) break;
    try {
      dense_.push_back(attribute_value(field_.data(), field_.size()));
    } catch (const no_number_exception&) {
      throw read_exception(attribute_no_number);
    }
    if (dense_.size() > static_cast<std::size_t>(example_set::max_dim) + 2) {
      throw read_exception(dimension_too_large);
    }
  }
  // The items after the attributes, in the order of their positions.
  struct trailing_item {
    int where;
    double* value;
  };
  trailing_item trailing[3];
  int t = 0;
  // An absent item has position 0 and x is at least 1, so an absent item does not count as
  // standing after x.
  const bool y_after = format_.where_y > format_.where_x;
  const bool alpha_after = format_.where_alpha > format_.where_x;
  if (y_after) trailing[t++] = {format_.where_y, &y_};
  if (alpha_after) trailing[t++] = {format_.where_alpha, &alpha_};
  if (format_.where_group > format_.where_x) trailing[t++] = {format_.where_group, &group_};
  // The array was filled in the order y, alpha, group. Sorting by position matches it to the line,
  // so that "xay" takes alpha before y.
  std::sort(trailing, trailing + t,
            [](const trailing_item& a, const trailing_item& b) { return a.where < b.where; });
  if (dense_.size() < static_cast<std::size_t>(t)) throw read_exception(not_enough);
  // With format "xya" and the line "5 6 1 0.5" there are 4 values and t is 2, so 2 attributes
  // remain, y is 1, alpha is 0.5 and the dimension becomes 2.
  const std::size_t attributes = dense_.size() - t;
  if (attributes > static_cast<std::size_t>(example_set::max_dim)) {
    throw read_exception(dimension_too_large);
  }
  for (int j = 0; j < t; ++j) *trailing[j].value = dense_[attributes + j];
  if (y_after) set_.set_has_y();
  if (alpha_after) set_.set_has_alphas();
  // Later lines are read with this dimension. A line without attributes leaves it at 0, so the
  // next line is measured again.
  dim_ = static_cast<int>(attributes);
  set_.set_dim(dim_);
  dense_.resize(attributes);
}

// Reads items until the line feed, which is left for run. A field without a colon is the target,
// and "y:", "a:" and "g:" mark target, multiplier and group; when one is repeated the last counts.
// Target and multiplier start at 0 for each example.
void section_reader::read_sparse_example() {
  items_.clear();
  double y = 0;
  double alpha = 0;
  // Needed because group_ keeps its value from earlier examples; without the flag an example
  // lacking "g:" would inherit it.
  bool grouped = false;
  for (;;) {
    const int c = chars_.peek();
    if (c == stream_chars::end || c == '\n') break;
    read_field(chars_, format_.delimiter, field_);
    if (field_.empty()) break;
    const std::size_t colon = field_.find(':');
    if (colon == std::string::npos) {
      y = number_or_throw(field_.data(), field_.size(), class_no_number);
      set_.set_has_y();
      // Moves past blanks, so that the test at the top of the loop sees the line feed before
      // read_field is called again.
      skip_blanks();
      continue;
    }
    const char* rest = field_.data() + colon + 1;
    const std::size_t rest_length = field_.size() - colon - 1;
    if (colon > 0 && field_[colon - 1] == 'a') {
      alpha = number_or_throw(rest, rest_length, alpha_no_number);
      set_.set_has_alphas();
    } else if (colon > 0 && field_[colon - 1] == 'y') {
      y = number_or_throw(rest, rest_length, class_no_number);
      set_.set_has_y();
    } else if (colon > 0 && field_[colon - 1] == 'g') {
      group_ = number_or_throw(rest, rest_length, group_no_number);
      grouped = true;
    } else {
      read_sparse_attribute(colon);
    }
    skip_blanks();
  }
  store_sparse_example(y, alpha);
  if (grouped) set_.set_group(set_.size() - 1, group_);
}

// Items are kept as read; no dim-sized vector is needed, so a large
// attribute number costs no more memory than a small one.
void section_reader::read_sparse_attribute(std::size_t colon) {
  std::size_t used = 0;
  const long long item = saturating_integer(field_.data(), colon, used);
  // Attribute 0 of a kernel row is its serial number.
  const long long i = format_.precomputed ? item + 1 : item;
  if (i < 1) throw read_exception("Index number not positive.");
  if (i > example_set::max_dim) throw read_exception("Index number too large.");
  // The dimension grows to the largest attribute number met. set_dim also drops any scaling the
  // set had.
  if (i > dim_) {
    set_.set_dim(static_cast<int>(i));
    dim_ = static_cast<int>(i);
  }
  double value;
  try {
    value = attribute_value(field_.data() + colon + 1, field_.size() - colon - 1);
  } catch (const no_number_exception&) {
    throw read_exception(keep_message(attribute_no_number_in, field_.c_str()));
  }
  // Stored indices count from 0: "3:0.5" is kept at index 2, and in a kernel row, where i is one
  // higher, at index 3.
  items_.push_back(svm_attribute{value, static_cast<int>(i) - 1});
}

// Any order is accepted; a repeated attribute keeps its last value, and
// zero values are not stored.
void section_reader::store_sparse_example(double y, double alpha) {
  auto before = [](const svm_attribute& a, const svm_attribute& b) { return a.index < b.index; };
  bool ascending = true;
  for (std::size_t k = 1; k < items_.size() && ascending; ++k) {
    ascending = items_[k - 1].index < items_[k].index;
  }
  // The sort must be stable: equal indices stay in reading order, which lets the loop below take
  // the last of a run as the last one read.
  if (!ascending) std::stable_sort(items_.begin(), items_.end(), before);
  std::size_t kept = 0;
  for (std::size_t k = 0; k < items_.size(); ++k) {
    // An item with an equal successor is passed over before its value is looked at, so a later
    // zero removes an earlier value: "3:1 1:2 3:0" stores just attribute 1 with value 2.
    if (k + 1 < items_.size() && items_[k + 1].index == items_[k].index) {
      if (format_.precomputed && items_[k].index == 0)
        throw read_exception(
            keep_message("Repeated 0:ID item in example ",
                         (std::to_string(counter_ + 1) + " of a kernel matrix").c_str()));
      continue;
    }
    // kept does not exceed k, so items can be moved down within the same vector.
    if (items_[k].value != 0 || format_.precomputed) items_[kept++] = items_[k];
  }
  set_.add_example_sparse(static_cast<int>(kept), items_.data(), y, alpha);
}

void section_reader::finish() {
  // Removes the slots reserved by "number" but left unfilled. A wrong count gives a warning and
  // the examples are kept.
  set_.compress();
  if (announced_ >= 1 && announced_ != counter_) {
    console() << "WARNING: Wrong number of examples read (" << counter_ << " read instead of "
              << announced_ << ")." << std::endl;
  }
}

}  // namespace

std::istream& operator>>(std::istream& in, example_set& set) {
  try {
    section_reader reader(in, set);
    // Set when the input itself ended, so a caller reading section after section can tell this
    // from a stop at "@".
    if (reader.run()) in.setstate(std::ios::eofbit);
  } catch (const general_exception& e) {
    // Rethrown as a plain general_exception with the message alone, so handlers further up should
    // not expect a derived type. Other exceptions, such as a failed allocation, become the stream
    // error.
    throw general_exception(e.message);
  } catch (...) {
    throw read_exception(stream_error);
  }
  return in;
}

bool usable_delimiter(char c) {
  // The cast matters because std::isdigit is undefined for negative values, which a plain char may
  // hold.
  return !(std::isdigit(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.' ||
           c == 'e' || c == 'E' || c == ':');
}

}  // namespace marlin
