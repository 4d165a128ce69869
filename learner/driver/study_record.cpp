/*
 * Writes and reads shard files as text, divides units among shards, and turns a full list of units
 * into the printed summary and the permutations file. The two stream operators mirror each other
 * field by field, so a change to one needs the same change in the other. A reader learns of a
 * malformed file from the failed state of the stream.
 */
#include "driver/study_record.h"

#include <cstdlib>
#include <iostream>
#include <string>

#include "driver/permutation_test.h"
#include "parameters/parameter_set.h"

namespace marlin {

// The shard number is left out, as it is the one header field that differs between the files of
// one run.
bool study_header::same_run(const study_header& o) const {
  return input == o.input && seed == o.seed && shards == o.shards && units == o.units &&
         outer_cv == o.outer_cv && permutations == o.permutations &&
         verbosity == o.verbosity && search_by == o.search_by;
}

namespace {

const char* const shard_mark = "marlin-shard 1";

// Doubles travel in hexadecimal, so that the merge sees the very bits.
void put(std::ostream& out, double v) { out << ' ' << std::hexfloat << v << std::defaultfloat; }

// Reads a whole word and lets strtod parse it, since stream extraction does not dependably take
// hexadecimal doubles. "0x1.8p+1" gives 3; a word with anything left over, such as "1.5x", fails
// the stream.
bool get(std::istream& in, double& v) {
  std::string word;
  if (!(in >> word)) return false;
  char* end = nullptr;
  v = std::strtod(word.c_str(), &end);
  if (*end == '\0') return true;
  in.setstate(std::ios::failbit);
  return false;
}

void put_fold(std::ostream& out, const outer_fold_result& f) {
  out << "fold";
  put(out, f.C);
  out << ' ' << f.has_gamma;
  put(out, f.gamma);
  put(out, f.accuracy);
  put(out, f.measure);
  out << ' ' << f.size << ' ' << f.correct << ' ' << f.scores.labels << ' '
      << f.scores.decisions.size();
  // Decisions and targets are written in pairs, so the one count before them serves both lists.
  for (std::size_t k = 0; k < f.scores.decisions.size(); ++k) {
    put(out, f.scores.decisions[k]);
    put(out, f.scores.targets[k]);
  }
  out << '\n';
}

bool get_fold(std::istream& in, outer_fold_result& f) {
  std::string word;
  std::size_t n = 0;
  if (!(in >> word) || word != "fold" || !get(in, f.C) || !(in >> f.has_gamma) ||
      !get(in, f.gamma) || !get(in, f.accuracy) || !get(in, f.measure) ||
      !(in >> f.size >> f.correct >> f.scores.labels >> n))
    return false;
  f.scores.decisions.resize(n);
  f.scores.targets.resize(n);
  for (std::size_t k = 0; k < n; ++k)
    if (!get(in, f.scores.decisions[k]) || !get(in, f.scores.targets[k])) return false;
  return true;
}

}  // namespace

std::ostream& operator<<(std::ostream& out, const study_shard& s) {
  const study_header& h = s.header;
  out << shard_mark << '\n'
      << "input " << std::hex << h.input << std::dec << '\n'
      << "seed " << h.seed << '\n'
      << "shard " << h.shard << " of " << h.shards << '\n'
      << "study " << h.units << ' ' << h.outer_cv << ' ' << h.permutations << ' ' << h.verbosity
      << ' ' << h.search_by << '\n';
  for (const unit_record& u : s.units) {
    out << "unit " << u.unit;
    put(out, u.measure);
    out << ' ' << u.folds.size() << '\n';
    for (const outer_fold_result& f : u.folds) put_fold(out, f);
  }
  return out << "end\n";
}

// Once the stream has failed, the extractions that follow do nothing, so the header is read
// without a check at each step. Its label words are skipped, not compared.
std::istream& operator>>(std::istream& in, study_shard& s) {
  study_header& h = s.header;
  std::string mark, word, of;
  std::getline(in, mark);
  if (mark != shard_mark) in.setstate(std::ios::failbit);
  in >> word >> std::hex >> h.input >> std::dec;
  in >> word >> h.seed >> word >> h.shard >> of >> h.shards;
  in >> word >> h.units >> h.outer_cv >> h.permutations >> h.verbosity >> h.search_by;
  s.units.clear();
  while (in >> word && word == "unit") {
    unit_record u;
    std::size_t folds = 0;
    if (!(in >> u.unit) || !get(in, u.measure) || !(in >> folds)) return in;
    u.folds.resize(folds);
    for (outer_fold_result& f : u.folds)
      if (!get_fold(in, f)) return in;
    s.units.push_back(u);
  }
  // The closing word tells a complete file from one cut off between units.
  if (word != "end") in.setstate(std::ios::failbit);
  return in;
}

// Rounds down, which spreads the remainder: 7 units over 3 shards start at 0, 2 and 4, and shard
// 3, one past the last, gives 7 as the end. The product is taken in long long so that it cannot
// overflow an int.
int shard_begin(int shard, int shards, int units) {
  return static_cast<int>(static_cast<long long>(shard) * units / shards);
}

// Takes everything from the header and the units, so a merge prints what a whole run would. Needs
// the units in order, with the real run first when there are permutations.
int finish_study(const study_header& h, const std::vector<unit_record>& units) {
  parameter_set p;
  p.verbosity = h.verbosity;
  p.search_by = h.search_by;
  if (h.permutations == 0) {
    std::vector<outer_fold_result> folds;
    for (const unit_record& u : units) folds.insert(folds.end(), u.folds.begin(), u.folds.end());
    print_nested_summary(p, folds);
    return 0;
  }
  if (h.outer_cv > 0) print_nested_summary(p, units.front().folds);
  std::vector<double> permuted;
  // Starts at 1 because unit 0 is the real run, whose measure is the one tested against these.
  for (std::size_t k = 1; k < units.size(); ++k) permuted.push_back(units[k].measure);
  if (p.verbosity >= 1) print_permutation_test(test_permutations(units.front().measure, permuted));
  return write_permutations_file(permuted) ? 0 : 1;
}

}  // namespace marlin
