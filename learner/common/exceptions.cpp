#include "common/exceptions.h"

#include <deque>
#include <string>

namespace marlin {

const char* keep_message(const char* prefix, const char* text) {
  // A deque never moves its elements, so the returned pointers stay valid.
  // Only a handful of messages are ever composed in one run: reading ends
  // at the first error.
  static std::deque<std::string> store;
  store.emplace_back(std::string(prefix ? prefix : "") + (text ? text : ""));
  return store.back().c_str();
}

}  // namespace marlin
