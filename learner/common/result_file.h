#ifndef MARLIN_COMMON_RESULT_FILE_H
#define MARLIN_COMMON_RESULT_FILE_H

#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace marlin {

// A result file written whole or not at all. The text goes to a temporary
// file in the same folder; commit() flushes it to the disk and renames it
// over `name`, so an earlier result survives a full disk, a failed write or
// a killed run. Without a successful commit the temporary file is removed
// and `name` is left as it was. A new file gets the mode a plain create
// gives (0666 less the umask); a file replaced keeps its own.
class result_file {
 public:
  explicit result_file(std::string name);
  ~result_file();
  result_file(const result_file&) = delete;
  result_file& operator=(const result_file&) = delete;

  // False when the temporary file could not be created.
  bool is_open() const { return out_.is_open(); }
  std::ostream& stream() { return out_; }
  // True when every write succeeded and the file now stands under its name.
  bool commit();

 private:
  void discard();

  std::string name_;
  std::string temporary_;
  std::ofstream out_;
  bool committed_ = false;
};

// Result files committed while their names are held back: each is written
// and synced in full, but stays under its temporary name until finish()
// renames them all in the order they were committed. Trainings that run
// side by side hold theirs back, so that the files end with what one
// thread leaves; the files of a training whose result is thrown away are
// removed with the holder.
class held_results {
 public:
  held_results() = default;
  held_results(const held_results&) = delete;
  held_results& operator=(const held_results&) = delete;
  ~held_results();

  // Puts every file under its name; returns how many could not be.
  int finish();

 private:
  friend class result_file;
  // Temporary name and final name, in commit order.
  std::vector<std::pair<std::string, std::string>> files;
};

// While it lives, the calling thread's result files are held in `holder`.
class holding_results {
 public:
  explicit holding_results(held_results* holder);
  holding_results(const holding_results&) = delete;
  holding_results& operator=(const holding_results&) = delete;
  ~holding_results();

 private:
  held_results* before;
};

}  // namespace marlin

#endif
