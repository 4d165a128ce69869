#pragma once
// Loads an extension module by path and finds its entry, as a host does.

#include <string>

#include "host/host.h"

namespace marlin::host {

class module {
 public:
  explicit module(const std::string& path);
  ~module();
  module(const module&) = delete;
  module& operator=(const module&) = delete;

  bool loaded() const noexcept { return entry_ != nullptr; }
  mex_entry entry() const noexcept { return entry_; }
  const std::string& error() const noexcept { return error_; }

 private:
  void* handle_ = nullptr;
  mex_entry entry_ = nullptr;
  std::string error_;
};

}  // namespace marlin::host
