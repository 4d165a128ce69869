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

// flags = item_blank_flags(C): null when the call may go on.
inline const char* check_blank_flags_arguments(const face_arguments& in, int outputs) {
  if (in.size() != 1 || outputs > 1) return cell_message::bad_count;
  return in.facts(0).cls == class_id::cell ? nullptr : cell_message::blank_input;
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
  if (in.size() < 1 || outputs > 1) {
    r.error = cell_message::bad_count;
    return r;
  }
  if (in.facts(0).cls != class_id::cell) {
    r.error = cell_message::unit_input;
    return r;
  }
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
  if (in.size() < 1 || in.size() > 5 || outputs > 2) {
    r.error = cell_message::bad_count;
    return r;
  }
  if (!is_text_row(in.facts(0))) {
    r.error = cell_message::explode_input;
    return r;
  }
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
  if (in.size() < 1 || in.size() > 3 || outputs > 1) {
    r.error = cell_message::bad_count;
    return r;
  }
  const argument_facts c = in.facts(0);
  if (c.cls != class_id::cell) {
    r.error = cell_message::join_input;
    return r;
  }
  r.delimiter = {&line_feed_unit<Unit>, 1};
  if (c.count == 0) return r;
  if (in.size() >= 2) r.delimiter = text_option(in, 1, r.delimiter);
  bool unreadable = r.delimiter.data == nullptr;
  r.trailing = flag_option(in, 2, unreadable);
  if (unreadable) r.error = cell_message::input_pointer;
  return r;
}

}  // namespace marlin::ext
