/*
 * Writes an example set as text: header lines, one line for each stored example, then the
 * probability values and pair machines where the set has them. The stream operator for the set
 * fixes the number format, settles the column layout and hands each example to the sparse or the
 * dense line writer. Both share one number_writer, which copies the stream's precision when built.
 * Attribute and target values leave in input units, with any scaling undone.
 */
#include <algorithm>
#include <charconv>
#include <ios>
#include <locale>
#include <ostream>
#include <string>

#include "common/exceptions.h"
#include "examples/example_set.h"
#include "examples/parse_number.h"

namespace marlin {

std::ostream& operator<<(std::ostream& out, const example_format& format) {
  if (format.sparse) return out << "sparse";
  // A column placed at 0 matches no p and is left out: x at 1, y at 4 and alpha at 5 give "xya".
  for (int p = 1; p <= 5; ++p) {
    if (format.where_x == p) out << 'x';
    if (format.where_y == p) out << 'y';
    if (format.where_alpha == p) out << 'a';
    if (format.where_group == p) out << 'g';
  }
  return out;
}

std::string exact_text(double v) {
  char text[64];
  // Each text is tried on parse_number itself, whose sums can round differently from a correctly
  // rounded conversion. 0.1 passes at 15 digits as "0.1"; a NaN or an infinity makes the parser
  // throw and falls through to 17 digits.
  for (int digits = 15; digits < 17; ++digits) {
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, v, std::chars_format::general, digits);
    const std::size_t n = static_cast<std::size_t>(r.ptr - text);
    try {
      if (parse_number(text, n) == v) return std::string(text, n);
    } catch (const no_number_exception&) {
      // Beyond what the reader takes (infinite, NaN, its overflow).
    }
  }
  const std::to_chars_result r =
      std::to_chars(text, text + sizeof text, v, std::chars_format::general, 17);
  return std::string(text, r.ptr);
}

namespace {

// Writes doubles as the stream would (%g at its precision), through
// std::to_chars where the stream's settings let it give the same characters:
// a set of many numbers is written several times faster.
class number_writer {
 public:
  // The direct path needs plain %g output: no padding, no forced sign or point, and the classic
  // locale, which neither groups digits nor changes the decimal point. The test runs once, at
  // construction.
  explicit number_writer(std::ostream& out)
      : out(out),
        precision(static_cast<int>(out.precision())),
        direct(out.width() == 0 && (out.flags() & (std::ios::floatfield | std::ios::showpos |
                                                   std::ios::showpoint | std::ios::uppercase)) ==
                                       std::ios::fmtflags{} &&
               out.getloc() == std::locale::classic()) {}
  void put(double v) {
    if (!direct) {
      out << v;
      return;
    }
    char text[64];
    const std::to_chars_result r =
        std::to_chars(text, text + sizeof text, v, std::chars_format::general, precision);
    if (r.ec == std::errc{})
      out.write(text, r.ptr - text);
    else
      out << v;
  }
  void put_exact(double v) {
    const std::string text = exact_text(v);
    out.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  void put_target(const example_set& set, double v) {
    if (set.exact_targets())
      put_exact(v);
    else
      put(v);
  }

 private:
  std::ostream& out;
  int precision;
  bool direct;
};

// Back to the units of the input; position `p` is `dim` for the target.
double unscaled(const example_set& set, int p, double v) {
  if (!set.is_scaled()) return v;
  const double exp = set.get_exp(p);
  const double var = set.get_var(p);
  // Undoes (v - exp) / var: with exp 2 and var 3, a stored 1.5 gives 6.5. With var 0 only exp is
  // added back, which keeps v in the result.
  return var != 0 ? exp + var * v : v + exp;
}

// Items are separated by the delimiter. The first item written takes none,
// also when the attribute group before it is empty (dimension 0): a line
// that began with a delimiter other than a space would not read back.
void write_dense(std::ostream& out, number_writer& number, const example_set& set,
                 const svm_example& e) {
  const example_format f = set.get_format();
  const int dim = set.dim();
  bool first = true;
  auto separate = [&] {
    if (!first) out << f.delimiter;
    first = false;
  };
  for (int k = 1; k <= 5; ++k) {
    if (k == f.where_group && set.has_groups()) {
      separate();
      number.put_exact(e.group);
    }
    if (k == f.where_x) {
      // `stored` only moves forward through e.att, so the entries must be in ascending index
      // order. With dim 3 and entries at 0 and 2, the line gets a value, a 0 and a value.
      int stored = 0;
      for (int p = 0; p < dim; ++p) {
        separate();
        while (stored < e.length && e.att[stored].index < p) ++stored;
        if (stored < e.length && e.att[stored].index == p) {
          number.put(unscaled(set, p, e.att[stored].value));
        } else {
          out << '0';
        }
      }
    }
    if (k == f.where_y) {
      separate();
      number.put_target(set, unscaled(set, dim, e.y));
    }
    if (k == f.where_alpha) {
      separate();
      number.put(e.alpha);
    }
  }
}

void write_sparse(std::ostream& out, number_writer& number, const example_set& set,
                  const svm_example& e) {
  const char delimiter = set.get_format().delimiter;
  bool first = true;
  auto separate = [&] {
    if (!first) out << delimiter;
    first = false;
  };
  for (int k = 0; k < e.length; ++k) {
    separate();
    const int p = e.att[k].index;
    // Text positions count from 1, so index 0 is written as "1:"; a precomputed set keeps its
    // index. The scaling lookup below uses the index as stored.
    out << (set.get_format().precomputed ? p : p + 1) << ':';
    number.put(unscaled(set, p, e.att[k].value));
  }
  if (set.has_y()) {
    separate();
    out << "y:";
    number.put_target(set, unscaled(set, set.dim(), e.y));
  }
  // A NaN group differs from itself, so this test leaves out the field for an example whose group
  // is NaN.
  if (set.has_groups() && e.group == e.group) {
    separate();
    out << "g:";
    number.put_exact(e.group);
  }
  if (set.has_alphas() && e.alpha != 0) {
    separate();
    out << "a:";
    number.put(e.alpha);
  }
  // An example with nothing to write must still read back as an example:
  // attribute 1 with value 0 is an example that stores no attribute.
  if (first) out << "1:0";
}

}  // namespace

std::ostream& operator<<(std::ostream& out, example_set& set) {
  const std::ios::fmtflags flags = out.flags();
  const std::streamsize precision = out.precision();
  // Must come before the first number is written and before number_writer is built, which would
  // otherwise copy the old precision and flags.
  out.unsetf(std::ios::floatfield);
  out.precision(std::min<std::streamsize>(precision, 15));

  example_format f = set.get_format();
  out << "# svm example set\n";
  out << "dimension " << set.dim() << '\n';
  out << "number " << set.size() << '\n';
  out << "b " << set.get_b() << '\n';
  number_writer number(out);
  const saved_classes& classes = set.classes();
  if (!classes.labels.empty()) {
    out << "classes";
    for (const double label : classes.labels) {
      out << ' ';
      number.put_exact(label);
    }
    out << '\n';
  }
  if (f.delimiter != ' ') out << "delimiter '" << f.delimiter << "'\n";
  if (!f.sparse) {
    // Columns the format lacks but the set has are given a place, so that the format line and the
    // rows agree. The result is stored in the set because write_dense reads it from there, and it
    // stays changed after the write.
    if (f.where_y == 0 && set.has_y()) f.where_y = 4;
    if (f.where_alpha == 0 && set.has_alphas()) f.where_alpha = 5;
    if (!set.has_groups()) f.where_group = 0;
    set.set_format(f);
  }
  out << "format " << f << '\n';
  for (int i = 0; i < set.capacity(); ++i) {
    const svm_example e = set.get_example(i);
    if (!e.att) continue;
    if (f.sparse) {
      write_sparse(out, number, set, e);
    } else {
      write_dense(out, number, set, e);
    }
    out << '\n';
  }
  if (!set.probability().empty()) {
    out << "probability";
    for (const double v : set.probability()) {
      out << ' ';
      number.put(v);
    }
    out << '\n';
  }
  for (const saved_pair& pair : classes.pairs) {
    out << "pair ";
    // The labels are written exactly, as on the classes line; the bias and the multipliers use the
    // stream's precision, at most 15 digits.
    number.put_exact(pair.first);
    out << ' ';
    number.put_exact(pair.second);
    out << ' ';
    number.put(pair.b);
    for (const double a : pair.alphas) {
      out << ' ';
      number.put(a);
    }
    out << '\n';
  }
  out.flush();
  out.flags(flags);
  out.precision(precision);
  return out;
}

}  // namespace marlin
