#include "cell/string_explode.h"

#include <algorithm>

namespace marlin::ext {

namespace {

template <class Unit>
bool is_quote(Unit c) noexcept {
  return c == static_cast<Unit>('\'') || c == static_cast<Unit>('"');
}

template <class Unit>
bool in_set(Unit c, const basic_text_span<Unit>& set) noexcept {
  return std::find(set.data, set.data + set.size, c) != set.data + set.size;
}

// How the delimiter is matched at a position, and how far a match reaches.
template <class Unit>
struct delimiter_rule {
  basic_text_span<Unit> d;
  bool set = false;  // more than one unit, any_of
  bool sequence = false;

  bool matches(const basic_text_span<Unit>& s, std::size_t i) const noexcept {
    if (d.size == 0) return false;
    const Unit c = s.data[i];
    if (set) return in_set(c, d);
    if (c != d.data[0]) return false;
    if (!sequence) return true;
    return s.size - i >= d.size && std::equal(d.data + 1, d.data + d.size, s.data + i + 1);
  }
  std::size_t reach() const noexcept { return sequence ? d.size : 1; }
  // Whether the text's last unit keeps the piece after the last match away.
  bool ends_text(Unit last) const noexcept {
    if (d.size == 0) return false;
    return set ? in_set(last, d) : last == d.data[d.size - 1];
  }
};

// Quote state of the scan: whether position i may be tested for a split.
template <class Unit>
struct quote_state {
  bool in_quote = false;
  bool escaped = false;
  Unit opened_by = 0;

  bool may_split(Unit c) noexcept {
    if (is_quote(c)) {
      if (escaped) {
        escaped = false;
      } else if (!in_quote) {
        opened_by = c;
        in_quote = true;
      } else if (c == opened_by) {
        in_quote = false;
      }
      return false;
    }
    if (c == static_cast<Unit>('\\')) {
      escaped = !escaped;
      return false;
    }
    escaped = false;
    return !in_quote;
  }
};

}  // namespace

void text_pieces::release() noexcept {
  memory_.free(starts_);
  memory_.free(ends_);
  starts_ = ends_ = nullptr;
  count_ = 0;
}

bool text_pieces::reserve(std::size_t n) noexcept {
  release();
  starts_ = static_cast<std::int64_t*>(memory_.allocate_zeroed(n, sizeof(std::int64_t)));
  if (starts_ == nullptr) return false;
  ends_ = static_cast<std::int64_t*>(memory_.allocate_zeroed(n, sizeof(std::int64_t)));
  if (ends_ == nullptr) {
    release();
    return false;
  }
  return true;
}

// At most one piece per position: every match uses a position, and the
// piece after the last match is dropped when the last position matched.
template <class Unit>
const char* explode_text(const basic_text_span<Unit>& text, const explode_options<Unit>& options,
                         text_pieces& pieces) {
  pieces.release();
  const std::size_t n = text.size;
  if (n == 0) return nullptr;
  if (!pieces.reserve(n)) return cell_message::temporary;

  delimiter_rule<Unit> rule;
  rule.d = options.delimiter;
  rule.set = rule.d.size > 1 && options.any_of;
  rule.sequence = rule.d.size > 1 && !options.any_of;
  quote_state<Unit> quotes;
  std::int64_t start = 0;
  for (std::size_t i = 0; i < n; ++i) {
    if (options.quotes && !quotes.may_split(text.data[i])) continue;
    if (!rule.matches(text, i)) continue;
    const auto at = static_cast<std::int64_t>(i);
    pieces.add(start, at - 1);
    start = at + static_cast<std::int64_t>(rule.reach());
  }
  if (!rule.ends_text(text.data[n - 1])) pieces.add(start, static_cast<std::int64_t>(n) - 1);

  std::size_t kept = 0;
  for (std::size_t i = 0; i < pieces.count_; ++i) {
    std::int64_t s = pieces.starts_[i], e = pieces.ends_[i];
    if (options.quotes && e >= s + 2 && text.data[s] == text.data[e] && is_quote(text.data[s])) {
      ++s;
      --e;
    }
    if (options.skip_empty && e < s) continue;
    pieces.starts_[kept] = s;
    pieces.ends_[kept] = e;
    ++kept;
  }
  pieces.count_ = kept;
  return nullptr;
}

template const char* explode_text(const basic_text_span<code_unit>&,
                                  const explode_options<code_unit>&, text_pieces&);
template const char* explode_text(const basic_text_span<char>&, const explode_options<char>&,
                                  text_pieces&);

}  // namespace marlin::ext
