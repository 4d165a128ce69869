// The word bound of the learner's inputs: text passes through unchanged,
// with unget across chunk boundaries; a word over the bound is refused
// wherever it stands, also through an istream.

#include "common/bounded_input.h"

#include <gtest/gtest.h>

#include <istream>
#include <sstream>
#include <string>

#include "common/exceptions.h"

namespace marlin {

namespace {

std::string through(const std::string& text, std::size_t max_word) {
  std::stringbuf source(text);
  bounded_input view(&source, max_word);
  std::istream in(&view);
  in.exceptions(std::ios::badbit);
  std::string out;
  for (char c; in.get(c);) out.push_back(c);
  return out;
}

TEST(BoundedInput, PassesTextUpToTheBoundUnchanged) {
  std::string text;
  for (int i = 0; i < 30000; ++i) text += "word" + std::to_string(i % 97) + (i % 7 ? " " : "\n");
  EXPECT_EQ(through(text, 8), text);
  const std::string exact = std::string(100000, 'x') + " " + std::string(100000, 'y');
  EXPECT_EQ(through(exact, 100000), exact);
}

TEST(BoundedInput, RefusesALongerWordWhereverItStands) {
  struct row {
    std::string text;
    std::size_t max_word;
  };
  const row rows[] = {
      {std::string(100001, 'x'), 100000},                          // whole input one word
      {"a b\n" + std::string(200000, '0') + " c", 100000},         // after a few words
      {std::string(70000, ' ') + std::string(65537, 'z'), 65536},  // across a chunk boundary
  };
  for (const row& r : rows) {
    try {
      through(r.text, r.max_word);
      ADD_FAILURE() << "accepted a word longer than " << r.max_word;
    } catch (const read_exception& e) {
      EXPECT_STREQ(e.message, bounded_input::too_long_word);
    }
  }
}

TEST(BoundedInput, UngetWorksAcrossChunks) {
  const std::string text = std::string(65535, 'a') + "bc" + std::string(10, 'd');
  std::stringbuf source(text);
  bounded_input view(&source, 1 << 20);
  std::istream in(&view);
  in.ignore(65536);  // ends just past the chunk's last character, 'b'
  EXPECT_EQ(in.get(), 'c');
  EXPECT_TRUE(in.unget());
  EXPECT_TRUE(in.unget());
  EXPECT_EQ(in.get(), 'b');
  EXPECT_EQ(in.get(), 'c');
  std::string rest;
  in >> rest;
  EXPECT_EQ(rest, std::string(10, 'd'));
}

}  // namespace

}  // namespace marlin
