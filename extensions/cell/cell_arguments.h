#pragma once
// The argument checks of the cell and text functions, shared by their faces:
// counts first, then the first input, then the optional inputs, each with
// its fixed message. A face reads its inputs into a text_arguments and
// reports the message these return.

#include <cstddef>
#include <string_view>

#include "cell/cell_items.h"
#include "cell/item_unit_flags.h"
#include "cell/string_explode.h"
#include "common/face_arguments.h"

namespace marlin::ext {

// An optional text input is used only when it is one row of at least one
// character; otherwise `fallback`.
template <class Unit>
basic_text_span<Unit> text_option(const text_arguments<Unit>& in, int i,
                                  const basic_text_span<Unit>& fallback) {
  const argument_facts a = in.facts(i);
  return is_text_row(a) && a.columns != 0 ? in.text(i) : fallback;
}

// An optional flag: true only for a real full logical array of one true
// element; false when absent.
inline bool flag_option(const face_arguments& in, int i, bool& unreadable) {
  if (i >= in.size()) return false;
  const argument_facts a = in.facts(i);
  if (a.cls != class_id::logical || a.sparse || a.count != 1) return false;
  return in.logical(i, unreadable);
}

constexpr bool is_cell(const argument_facts& a) noexcept { return a.cls == class_id::cell; }

// The counts of a call (inputs in [fewest, most], at most `most_outputs`
// outputs), then its first input (`first_message` unless it `accepts`):
// null, or the message.
inline const char* check_call(const face_arguments& in, int outputs, int fewest, int most,
                              int most_outputs, bool (*accepts)(const argument_facts&),
                              const char* first_message) {
  if (in.size() < fewest || in.size() > most || outputs > most_outputs)
    return cell_message::bad_count;
  return accepts(in.facts(0)) ? nullptr : first_message;
}

// flags = item_blank_flags(C): null when the call may go on.
inline const char* check_blank_flags_arguments(const face_arguments& in, int outputs) {
  return check_call(in, outputs, 1, 1, 1, is_cell, cell_message::blank_input);
}

struct unit_flags_arguments {
  const char* error = nullptr;
  class_id filter = class_id::unknown;
  bool finite_only = false;
};

// flags = item_unit_flags(C [, class_name [, finite_only]]). A class name is
// looked at only when it is a char array of 4 to 7 characters.
inline unit_flags_arguments read_unit_flags_arguments(const face_arguments& in, int outputs) {
  unit_flags_arguments r;
  r.error = check_call(in, outputs, 1, in.size(), 1, is_cell, cell_message::unit_input);
  if (r.error != nullptr) return r;
  if (in.size() >= 2) {
    const argument_facts a = in.facts(1);
    char text[8] = {};
    if (a.cls == class_id::text && a.count >= 4 && a.count <= 7 && in.name(1, text, sizeof text))
      r.filter = class_filter_from_name(std::string_view(text, a.count));
  }
  bool unreadable = false;
  r.finite_only = flag_option(in, 2, unreadable);
  if (unreadable) r.error = cell_message::input_pointer;
  return r;
}

template <class Unit>
inline constexpr Unit tab_unit = '\t';
template <class Unit>
inline constexpr Unit line_feed_unit = '\n';

template <class Unit>
struct explode_arguments {
  const char* error = nullptr;
  basic_text_span<Unit> text;
  explode_options<Unit> options;
};

// [pieces, count] = string_explode(S [, D [, skip_empty [, any_of [, quotes]]]]).
// An empty text needs no options.
template <class Unit>
explode_arguments<Unit> read_explode_arguments(const text_arguments<Unit>& in, int outputs) {
  explode_arguments<Unit> r;
  r.error = check_call(in, outputs, 1, 5, 2, is_text_row, cell_message::explode_input);
  if (r.error != nullptr) return r;
  r.text = in.text(0);
  r.options.delimiter = {&tab_unit<Unit>, 1};
  if (r.text.size == 0) return r;
  if (in.size() >= 2) r.options.delimiter = text_option(in, 1, r.options.delimiter);
  bool unreadable = r.text.data == nullptr || r.options.delimiter.data == nullptr;
  r.options.skip_empty = flag_option(in, 2, unreadable);
  r.options.any_of = flag_option(in, 3, unreadable);
  r.options.quotes = flag_option(in, 4, unreadable);
  if (unreadable) r.error = cell_message::input_pointer;
  return r;
}

template <class Unit>
struct join_arguments {
  const char* error = nullptr;
  basic_text_span<Unit> delimiter;
  bool trailing = false;
};

// T = text_join(C [, D [, trailing]]). An empty cell needs no options.
template <class Unit>
join_arguments<Unit> read_join_arguments(const text_arguments<Unit>& in, int outputs) {
  join_arguments<Unit> r;
  r.error = check_call(in, outputs, 1, 3, 1, is_cell, cell_message::join_input);
  if (r.error != nullptr) return r;
  r.delimiter = {&line_feed_unit<Unit>, 1};
  if (in.facts(0).count == 0) return r;
  if (in.size() >= 2) r.delimiter = text_option(in, 1, r.delimiter);
  bool unreadable = r.delimiter.data == nullptr;
  r.trailing = flag_option(in, 2, unreadable);
  if (unreadable) r.error = cell_message::input_pointer;
  return r;
}

}  // namespace marlin::ext
