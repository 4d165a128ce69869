#ifndef MARLIN_COMMON_RESULT_FILE_H
#define MARLIN_COMMON_RESULT_FILE_H

#include <fstream>
#include <string>

// A result file written whole or not at all. The text goes to a temporary
// file in the same folder; commit() flushes it to the disk and renames it
// over `name`, so an earlier result survives a full disk, a failed write or
// a killed run. Without a successful commit the temporary file is removed
// and `name` is left as it was.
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

#endif
