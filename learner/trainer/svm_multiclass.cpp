#include "trainer/svm_multiclass.h"

#include <algorithm>
#include <charconv>
#include <iomanip>
#include <sstream>
#include <unordered_map>
#include <utility>

#include "common/console.h"
#include "common/random.h"
#include "common/thread_pool.h"
#include "examples/parse_number.h"
#include "kernels/bound_kernel.h"
#include "kernels/kernel_cache.h"
#include "parameters/parameter_set.h"
#include "trainer/class_weights.h"
#include "trainer/worker_kernel.h"

namespace marlin {

std::vector<double> class_order(const example_set& set) {
  std::vector<double> classes;
  for (int i = 0; i < set.size(); ++i)
    if (class_of(classes, set.get_y(i)) < 0) classes.push_back(set.get_y(i));
  return classes;
}

int class_of(const std::vector<double>& classes, double label) {
  for (std::size_t c = 0; c < classes.size(); ++c)
    if (classes[c] == label) return static_cast<int>(c);
  return -1;
}

int vote_winner(const std::vector<int>& votes) {
  int best = 0;
  for (std::size_t c = 1; c < votes.size(); ++c)
    if (votes[c] > votes[best]) best = static_cast<int>(c);
  return best;
}

int confusion_table::correct() const {
  int n = 0;
  for (int c = 0; c < classes; ++c) n += counts[static_cast<std::size_t>(c) * classes + c];
  return n;
}

int confusion_table::total() const {
  int n = others;
  for (const int k : counts) n += k;
  return n;
}

double confusion_table::accuracy() const { return static_cast<double>(correct()) / total(); }

struct svm_multiclass::pair_machine {
  int first = 0, second = 0;
  std::unique_ptr<example_set> set;
  std::unique_ptr<svm> machine;
  // The run's settings with the weights of the pair's two classes.
  parameter_set settings;
  // The training example behind each multiplier other than 0, with it, in
  // the order of the pair's set: predictions add their terms in this order.
  std::vector<std::pair<int, double>> terms;
  // A pair missing one of its classes (a fold may) always votes for the
  // other: +1 for the first class, -1 for the second, 0 when trained.
  int fixed_vote = 0;
};

svm_multiclass::svm_multiclass(bound_kernel& k, const parameter_set& p, std::vector<double> classes,
                               machine_factory make)
    : the_kernel(k), parameters(p), labels(std::move(classes)), make_machine(std::move(make)) {}

svm_multiclass::~svm_multiclass() = default;

int svm_multiclass::unwritten_files() const {
  int n = earlier_unwritten;
  for (const auto& pair : pairs)
    if (pair->machine) n += pair->machine->unwritten_files();
  return n;
}

namespace {

// The saved pair of classes (first, second) whose multipliers fit `count`
// examples, or null.
const saved_pair* saved_start(const saved_classes& saved, double first, double second,
                              std::size_t count) {
  for (const saved_pair& s : saved.pairs)
    if (s.first == first && s.second == second && s.alphas.size() == count) return &s;
  return nullptr;
}

// A set with the dimension and scaling of the training set, and no examples.
void start_like(example_set& set, const example_set& training) {
  set.set_dim(training.dim());
  set.set_scaling(training.scaling());
}

// The examples of a pair's two classes, by their index in the training set.
struct pair_members {
  std::vector<int> members;
  int on_first = 0;
  int on_second() const { return static_cast<int>(members.size()) - on_first; }
};

pair_members members_of(const example_set& training, double first, double second) {
  pair_members m;
  for (int i = 0; i < training.size(); ++i) {
    const double y = training.get_y(i);
    if (y == first || y == second) m.members.push_back(i);
    if (y == first) ++m.on_first;
  }
  return m;
}

// The pair's set: its members, the first class as +1, with the saved
// multipliers `start` where there are any.
void fill_pair_set(example_set& set, const example_set& training, const pair_members& m,
                   double first, const saved_pair* start) {
  start_like(set, training);
  set.set_has_y();
  for (std::size_t q = 0; q < m.members.size(); ++q) {
    const svm_example e = training.get_example(m.members[q]);
    const double y = e.y == first ? 1.0 : -1.0;
    set.add_example_sparse(e.length, e.att, y, start ? start->alphas[q] : 0.0);
  }
  set.compress();
  if (start) set.set_has_alphas();
}

// The pairs of classes (a, b), a before b, in pair order.
std::vector<std::pair<int, int>> class_pairs(int classes) {
  std::vector<std::pair<int, int>> pairs;
  for (int a = 0; a < classes; ++a)
    for (int b = a + 1; b < classes; ++b) pairs.push_back({a, b});
  return pairs;
}

}  // namespace

void svm_multiclass::train_pair(pair_machine& pair, pair_report& report, bound_kernel& k,
                                int cache_mb, const example_set& training, int verbosity) const {
  const double first = labels[pair.first], second = labels[pair.second];
  const pair_members m = members_of(training, first, second);
  pair.set = std::make_unique<example_set>();
  example_set& set = *pair.set;
  fill_pair_set(set, training, m, first,
                saved_start(training.classes(), first, second, m.members.size()));
  report.first = pair.first;
  report.second = pair.second;
  if (m.on_first == 0 || m.on_second() == 0) {
    pair.fixed_vote = m.on_first > 0 || m.on_second() == 0 ? 1 : -1;
    return;
  }
  // Training reorders the pair's set; each attribute array names its example.
  std::unordered_map<const svm_attribute*, int> member_of;
  for (int q = 0; q < set.size(); ++q) member_of[set.get_example(q).att] = m.members[q];
  train_pair_machine(pair, report, k, cache_mb, verbosity);
  for (int q = 0; q < set.size(); ++q)
    if (set.get_alpha(q) != 0)
      pair.terms.push_back({member_of[set.get_example(q).att], set.get_alpha(q)});
  // The terms are all a prediction needs besides the bias and the target
  // scale (prediction_from_sum): the copies of the examples go, so that
  // k - 1 copies of each example do not outlive the training of its pair.
  const double b = set.get_b();
  set.clear();
  start_like(set, training);
  set.set_b(b);
}

void svm_multiclass::train_pair_machine(pair_machine& pair, pair_report& report,
                                        bound_kernel& k, int cache_mb, int verbosity) const {
  k.init(cache_mb, pair.set.get());
  pair.machine = make_machine();
  pair.settings = parameters;
  weigh_sides(pair.settings, labels[pair.first], labels[pair.second]);
  pair.machine->init(&k, pair.settings);
  pair.machine->set_verbosity(verbosity);
  const svm_result r = pair.machine->train(pair.set.get());
  report.svs = r.number_svs;
  report.bsv = r.number_bsv;
  report.iterations = pair.machine->outcome_of_run().iterations;
  report.target = pair.machine->outcome_of_run().target;
}

namespace {

// Fewest megabytes of "kernel_cache" a pair training beside others gets.
constexpr int min_pair_cache_mb = 8;

}  // namespace

std::vector<std::unique_ptr<bound_kernel>> svm_multiclass::slot_kernels(int slots) const {
  std::vector<std::unique_ptr<bound_kernel>> kernels;
  for (int s = 0; s < slots; ++s) {
    kernels.push_back(worker_kernel(the_kernel.formula()));
    // A slot's pairs share examples: its memo keeps their values.
    kernels.back()->cache().expect_rebinding();
  }
  return kernels;
}

bool svm_multiclass::train_pairs_side_by_side(const example_set& training, int verbosity) {
  thread_pool* pool = the_kernel.cache().pool();
  const std::vector<std::pair<int, int>> classes_of = class_pairs(static_cast<int>(labels.size()));
  const int count = static_cast<int>(classes_of.size());
  if (!pool || pool->size() < 2 || count < 2) return false;
  const int slots = std::min({pool->size(), count, parameters.kernel_cache / min_pair_cache_mb});
  if (slots < 2) return false;
  // Together the slots' caches stay within the run's budget.
  const int share = parameters.kernel_cache / slots;
  const std::vector<std::unique_ptr<bound_kernel>> kernels = slot_kernels(slots);

  std::vector<std::unique_ptr<pair_machine>> trained(static_cast<std::size_t>(count));
  std::vector<pair_report> reports(static_cast<std::size_t>(count));
  // A pair's start is the random state the pairs before it leave.
  const auto run_pair = [&](int q, int slot, std::vector<double>&) {
    const std::size_t u = static_cast<std::size_t>(q);
    auto pair = std::make_unique<pair_machine>();
    pair->first = classes_of[u].first;
    pair->second = classes_of[u].second;
    reports[u] = {};
    train_pair(*pair, reports[u], *kernels[static_cast<std::size_t>(slot)], share, training,
               verbosity);
    trained[u] = std::move(pair);
  };
  const auto keep_pair = [&](int q, const unit_state&, int unwritten) {
    earlier_unwritten += unwritten;
    pairs.push_back(std::move(trained[static_cast<std::size_t>(q)]));
    pair_reports.push_back(reports[static_cast<std::size_t>(q)]);
  };
  pair_order.run(*pool, slots, count, unit_state{{}, marlin_random::state()}, run_pair, keep_pair);
  return true;
}

void svm_multiclass::train_pairs(const example_set& training, int verbosity) {
  if (train_pairs_side_by_side(training, verbosity)) return;
  for (const auto& [a, b] : class_pairs(static_cast<int>(labels.size()))) {
    auto pair = std::make_unique<pair_machine>();
    pair->first = a;
    pair->second = b;
    train_pair(*pair, pair_reports.emplace_back(), the_kernel, parameters.kernel_cache, training,
               verbosity);
    pairs.push_back(std::move(pair));
  }
}

std::vector<char> svm_multiclass::save_pairs(example_set& training) const {
  std::vector<double> by_example(training.size(), 0.0);
  std::vector<char> has_term(training.size(), 0);
  saved_classes saved;
  saved.labels = labels;
  for (const auto& pair : pairs) {
    saved_pair& s = saved.pairs.emplace_back();
    s.first = labels[pair->first];
    s.second = labels[pair->second];
    // A pair that was not trained (one of its classes absent) saves zeros,
    // not the multipliers of the pair before it.
    std::fill(by_example.begin(), by_example.end(), 0.0);
    if (pair->machine) {
      s.b = pair->set->get_b();
      for (const auto& [i, a] : pair->terms) {
        by_example[i] = a;
        has_term[i] = 1;
      }
    }
    for (int i = 0; i < training.size(); ++i) {
      const double y = training.get_y(i);
      if (y == s.first || y == s.second) s.alphas.push_back(by_example[i]);
    }
  }
  training.classes() = std::move(saved);
  training.set_exact_targets();
  training.clear_has_alphas();
  example_format f = training.get_format();
  f.where_alpha = 0;
  training.set_format(f);
  return has_term;
}

svm_result svm_multiclass::train(example_set& training, int verbosity) {
  for (const auto& pair : pairs)
    if (pair->machine) earlier_unwritten += pair->machine->unwritten_files();
  pairs.clear();
  pair_reports.clear();
  trained_on = &training;
  the_kernel.cache().expect_rebinding();
  train_pairs(training, verbosity - 2);
  // Predictions read the values of the whole set, kept from the pairs.
  the_kernel.init(parameters.kernel_cache, &training);

  const std::vector<char> has_term = save_pairs(training);
  support.clear();
  for (int i = 0; i < training.size(); ++i)
    if (has_term[i]) support.push_back(i);
  // An example can be bounded in one pair and free in another: the bounded
  // ones are counted per pair.
  int bounded_count = 0;
  for (const pair_report& p : pair_reports) bounded_count += p.bsv;
  confusion_table table;
  svm_result r = test(training, &table);
  r.pred_loss = r.loss;
  r.pred_accuracy = r.accuracy;
  r.number_svs = static_cast<int>(support.size());
  r.number_bsv = bounded_count;
  if (verbosity > 1) print_statistics(training, table, r.number_svs);
  last_statistics_ = r;
  return r;
}

int svm_multiclass::winner(const std::vector<double>& values, std::vector<int>& votes) const {
  std::fill(votes.begin(), votes.end(), 0);
  for (const auto& pair : pairs) {
    int vote = pair->fixed_vote;
    if (vote == 0) {
      double s = 0;
      for (const auto& [i, a] : pair->terms) s += a * values[i];
      vote = pair->machine->prediction_from_sum(s) > 0 ? 1 : -1;
    }
    ++votes[vote > 0 ? pair->first : pair->second];
  }
  return vote_winner(votes);
}

std::vector<int> svm_multiclass::classify(const example_set& set) {
  std::vector<int> predicted(set.size(), 0);
  if (!trained_on || labels.empty()) return predicted;
  if (classify_in_blocks(set, predicted)) return predicted;
  std::vector<double> values(trained_on->size(), 0.0);
  std::vector<int> votes(labels.size(), 0);
  for (int e = 0; e < set.size(); ++e) {
    the_kernel.cache().values_against(*trained_on, set.get_example(e), support, values.data());
    predicted[e] = winner(values, votes);
  }
  return predicted;
}

// With threads the examples are classified in blocks side by side, each
// value the one values_against would give (calc_many, or calc(training
// example, x) for kernels whose values are not symmetric). Values the
// store kept from the pairs are computed again then: for the training set
// most of its values (those against the support vectors of pairs without
// its class) are new anyway, and the blocks gain more than the store.
bool svm_multiclass::classify_in_blocks(const example_set& set, std::vector<int>& predicted) {
  thread_pool* pool = the_kernel.cache().pool();
  const int n = set.size();
  const bool parallel =
      pool && pool->size() >= 2 && the_kernel.rows_in_parallel() && n >= 2 &&
      static_cast<long long>(n) * static_cast<long long>(support.size()) >= 1 << 15;
  // On one thread only the training set goes through the store: another
  // set's examples would only fill it with values never asked for again.
  if (!parallel && &set == trained_on) return false;
  const int blocks = parallel ? std::min(n, 4 * pool->size()) : 1;
  const bool symmetric = the_kernel.has_symmetric_values();
  const auto block = [&](int b) {
    const int from = static_cast<int>(static_cast<long long>(n) * b / blocks);
    const int until = static_cast<int>(static_cast<long long>(n) * (b + 1) / blocks);
    std::vector<double> values(trained_on->size(), 0.0);
    std::vector<int> votes(labels.size(), 0);
    for (int e = from; e < until; ++e) {
      const svm_example x = set.get_example(e);
      if (symmetric) {
        the_kernel.calc_many(x, *trained_on, support.data(), static_cast<int>(support.size()),
                             values.data());
      } else {
        for (const int i : support) values[i] = the_kernel.calc(trained_on->get_example(i), x);
      }
      predicted[e] = winner(values, votes);
    }
  };
  if (parallel)
    pool->run(blocks, block);
  else
    block(0);
  return true;
}

confusion_table svm_multiclass::tally(const example_set& set,
                                      const std::vector<int>& predicted) const {
  confusion_table table;
  table.classes = static_cast<int>(labels.size());
  table.counts.assign(static_cast<std::size_t>(table.classes) * table.classes, 0);
  for (int e = 0; e < set.size(); ++e) {
    const double y = trained_on ? trained_on->unscale_y(set.get_y(e)) : set.get_y(e);
    const int truth = class_of(labels, y);
    if (truth < 0)
      ++table.others;
    else
      ++table.counts[static_cast<std::size_t>(truth) * table.classes + predicted[e]];
  }
  return table;
}

svm_result svm_multiclass::test(const example_set& set, confusion_table* table) {
  const confusion_table t = tally(set, classify(set));
  svm_result r;
  r.accuracy = t.accuracy();
  r.loss = r.MAE = r.MSE = 1 - r.accuracy;
  // Precision and recall belong to two classes; none here.
  r.precision = r.recall = r.pred_precision = r.pred_recall = -1;
  if (table) *table = t;
  return r;
}

void svm_multiclass::predict(example_set& set) {
  const std::vector<int> predicted = classify(set);
  for (int e = 0; e < set.size(); ++e) set.set_y(e, labels[predicted[e]]);
  set.set_has_y();
  set.set_exact_targets();
}

scored_examples svm_multiclass::score(const example_set& set) {
  scored_examples s;
  s.labels = true;
  const std::vector<int> predicted = classify(set);
  for (int e = 0; e < set.size(); ++e) {
    s.decisions.push_back(labels.empty() ? 0 : labels[predicted[e]]);
    s.targets.push_back(trained_on ? trained_on->unscale_y(set.get_y(e)) : set.get_y(e));
  }
  return s;
}

std::vector<std::vector<double>> svm_multiclass::decision_values(const example_set& set) {
  std::vector<std::vector<double>> decisions(set.size());
  if (!trained_on) return decisions;
  std::vector<double> values(trained_on->size(), 0.0);
  for (int e = 0; e < set.size(); ++e) {
    the_kernel.cache().values_against(*trained_on, set.get_example(e), support, values.data());
    for (const auto& pair : pairs) {
      double s = 0;
      for (const auto& [i, a] : pair->terms) s += a * values[i];
      decisions[e].push_back(pair->fixed_vote != 0 ? pair->fixed_vote
                                                   : pair->machine->prediction_from_sum(s));
    }
  }
  return decisions;
}

void svm_multiclass::print_test(const example_set& tested, const svm_result& r) const {
  console() << "Test examples : " << tested.size() << std::endl;
  if (tested.size() == 0) return;
  console() << "Accuracy  : " << r.accuracy << std::endl;
  print_confusion(last_table, labels);
}

void svm_multiclass::print_confusion(const confusion_table& table,
                                     const std::vector<double>& classes) {
  std::size_t width = 4;
  for (const double c : classes) width = std::max(width, exact_text(c).size());
  for (const int n : table.counts) width = std::max(width, std::to_string(n).size());
  std::ostream& out = console();
  out << "Predicted classes (rows: true class, columns: predicted class):" << std::endl;
  out << std::setw(static_cast<int>(width)) << ""
      << " |";
  for (const double c : classes) out << ' ' << std::setw(static_cast<int>(width)) << exact_text(c);
  out << std::endl;
  out << std::string(width + 1, '-') << '+' << std::string((width + 1) * classes.size(), '-')
      << std::endl;
  for (int row = 0; row < table.classes; ++row) {
    out << std::setw(static_cast<int>(width)) << exact_text(classes[row]) << " |";
    for (int col = 0; col < table.classes; ++col)
      out << ' ' << std::setw(static_cast<int>(width))
          << table.counts[static_cast<std::size_t>(row) * table.classes + col];
    out << std::endl;
  }
  if (table.others > 0) out << "Examples of no training class: " << table.others << std::endl;
}

void svm_multiclass::print_statistics(const example_set&, const confusion_table& table,
                                      int distinct_svs) const {
  std::ostream& out = console();
  out << "----------------------------------------" << std::endl;
  for (const pair_report& p : pair_reports) {
    out << "Pair " << exact_text(labels[p.first]) << " vs " << exact_text(labels[p.second]) << ": "
        << p.svs << " SVs, " << p.bsv << " bounded SVs, " << p.iterations
        << " iterations, target function " << p.target << std::endl;
  }
  out << "Classes : " << labels.size() << ", pairs : " << pair_reports.size() << std::endl;
  out << "Support Vectors (distinct) : " << distinct_svs << std::endl;
  out << "Accuracy  : " << table.accuracy() << std::endl;
  out << std::endl;
  print_confusion(table, labels);
  out << std::endl;
}

}  // namespace marlin
