#ifndef MARLIN_EXAMPLES_EXAMPLE_SET_H
#define MARLIN_EXAMPLES_EXAMPLE_SET_H

#include <iosfwd>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "examples/saved_classes.h"
#include "examples/scaling_statistics.h"

namespace marlin {

// One stored component of an example. `index` is 0-based inside the
// program; the text format counts from 1.
struct svm_attribute {
  double value;
  int index;
};

// One example: a sparse attribute vector (strictly ascending `index`),
// the target and the multiplier. The attribute array belongs to the set;
// copies returned by get_example share it.
struct svm_example {
  int length = 0;
  svm_attribute* att = nullptr;
  double y = 0;
  double alpha = 0;
  // The group (subject, run) of the example, a number compared exactly;
  // not a number when none was given.
  double group = std::numeric_limits<double>::quiet_NaN();
};

// The text layout of a set. Positions are 1-based, 0 = item absent.
struct example_format {
  int sparse = 0;
  int where_x = 2;
  int where_y = 1;
  int where_alpha = 0;
  char delimiter = ' ';
  int where_group = 0;  // dense only: the group label's field
  // The rows of a kernel matrix: sparse item I is attribute I (0 the
  // serial number), and zero values are kept.
  int precomputed = 0;
};

// A set of examples: the training set, a test set or a temporary
// cross-validation set. Record indices passed in are not checked.
class example_set {
 public:
  // Largest dimension (and so attribute number) a set accepts. Nothing
  // the set keeps grows with the dimension: only stored values cost memory.
  static constexpr int max_dim = std::numeric_limits<int>::max();

  example_set();
  ~example_set();
  example_set(const example_set&) = delete;
  example_set& operator=(const example_set&) = delete;

  // Queries.
  int size() const { return size_; }
  int dim() const { return dim_; }
  int capacity() const { return capacity_; }
  svm_example get_example(int i) const { return records_[i]; }
  double get_y(int i) const { return records_[i].y; }
  double get_alpha(int i) const { return records_[i].alpha; }
  double get_b() const { return b_; }
  // Contiguous copies of all y / alpha (one entry per slot), built on first
  // request and kept in step by every operation that changes a target, a
  // multiplier or the order.
  double* get_ys();
  double* get_alphas();
  int count_pos() const;
  int count_neg() const;
  int has_y() const { return has_y_; }
  int has_alphas() const { return has_alphas_; }
  int is_pattern() const { return is_pattern_; }
  bool is_scaled() const { return scaling_ != nullptr; }
  // The scaling of position p (p = dim: the target); 0 when not scaled.
  double get_exp(int p) const;
  double get_var(int p) const;
  // Null when not scaled.
  const std::shared_ptr<const scaling_statistics>& scaling() const { return scaling_; }
  const std::string& get_filename() const { return filename_; }
  example_format get_format() const { return format_; }
  // var[dim] when scaled and non-zero, else 1.
  double y_scale_factor() const;
  // Maps a target back to the units of the input.
  double unscale_y(double v) const;

  // Changes.
  void set_y(int i, double y);
  void set_alpha(int i, double a);
  void set_b(double b) { b_ = b; }
  void set_has_y() { has_y_ = 1; }
  void set_has_alphas() { has_alphas_ = 1; }
  void clear_has_y() { has_y_ = 0; }
  void clear_has_alphas() { has_alphas_ = 0; }
  void set_filename(const std::string& name);
  void set_format(const example_format& f) { format_ = f; }
  // Group labels: every example carrying one tells has_groups.
  double get_group(int i) const { return records_[i].group; }
  void set_group(int i, double g);
  bool has_groups() const { return has_groups_; }
  // The multi-class machine of this set; changed by clear_alphas and
  // scale_alphas like the multipliers, dropped by permute and clear.
  // Targets that are class labels are written with every digit they need,
  // so that a label reads back as the very class it names.
  void set_exact_targets() { exact_targets_ = true; }
  bool exact_targets() const { return exact_targets_; }
  const saved_classes& classes() const { return classes_; }
  saved_classes& classes() { return classes_; }
  // The probability model of the machine this set carries (its ".svm"
  // "probability" line): a sigmoid's A and B per pair of classes, or the
  // Laplace scale of a regression. Empty when it has none.
  const std::vector<double>& probability() const { return probability_; }
  std::vector<double>& probability() { return probability_; }
  // Throws general_exception "ERROR: Trying to decrease dimension of
  // examples" when d < dim; otherwise sets dim and drops the scaling.
  void set_dim(int d);

  // v holds dim attribute values, then y, then alpha (dim+2 doubles).
  void put_example(int i, const double* v);
  void add_example(const double* v) { put_example(size_, v); }
  // Stores a copy of atts (ascending indices) unchanged.
  void put_example_sparse(int i, int length, const svm_attribute* atts, double y, double alpha);
  void add_example_sparse(int length, const svm_attribute* atts, double y, double alpha) {
    put_example_sparse(size_, length, atts, y, alpha);
  }

  void resize(int n);
  void compress();
  void swap(int i, int j);
  // Random reordering on the program-wide generator (cross-validation).
  void permute();
  void clear_alphas();
  void scale_alphas(double f);
  void clear();

  // Scaling: statistics of this set (training set), those of another set
  // (test sets), or statistics taken without touching any example.
  // Standardising centres every position that varies, which makes the
  // examples dense over them.
  void scale(int scale_y);
  // Divides each attribute by its largest magnitude; zeros stay zeros, so
  // a sparse set stays sparse. The targets as scale does.
  void scale_by_magnitude(int scale_y);
  void scale_like(const example_set& training);
  void set_scaling(std::shared_ptr<const scaling_statistics> statistics);
  // exp and var of dim + 1 entries each (entry dim the target).
  void set_scaling(const double* exp, const double* var);

 private:
  // A fresh attribute array of `length` entries for slot i.
  svm_attribute* new_attributes(int i, int length);
  void exchange(int i, int j);
  void ensure_slot(int i);
  void store_target(int i, double y, double alpha);
  void apply_scaling();
  void apply_centred(const scaling_statistics& s);
  void apply_uncentred(const scaling_statistics& s);
  void scale_target(svm_example& r, const scaling_statistics& s);
  void note_target(double y);
  void drop_caches();
  void drop_scaling();
  void refresh_caches();

  int size_ = 0;      // slots holding an example
  int capacity_ = 0;  // slots
  // One record per slot; a slot holds an example when its att is not null.
  std::vector<svm_example> records_;
  // The attribute arrays the records point into, slot by slot.
  std::vector<std::unique_ptr<svm_attribute[]>> attributes_;
  double b_ = 0;
  std::shared_ptr<const scaling_statistics> scaling_;  // null when not scaled
  int has_y_ = 0;
  int has_alphas_ = 0;
  int is_pattern_ = 1;
  std::vector<double> alpha_cache_;  // empty until asked for
  std::vector<double> y_cache_;
  int dim_ = 0;
  std::string filename_;
  example_format format_;
  saved_classes classes_;
  std::vector<double> probability_;
  bool exact_targets_ = false;
  bool has_groups_ = false;
};

// Text format of a set: reader (one section body) and writer.
std::istream& operator>>(std::istream& in, example_set& set);
// Not const: writing a dense set stores the positions it adds to the format.
std::ostream& operator<<(std::ostream& out, example_set& set);
std::ostream& operator<<(std::ostream& out, const example_format& format);

// Whether c can separate fields: not a character of a number or of a
// sparse item ("3:1.5e-2"), which the writer would make unreadable.
bool usable_delimiter(char c);
inline constexpr const char* bad_delimiter = "Invalid delimiter for examples";

}  // namespace marlin

#endif
