/*
 * Opens a shared library and looks up its mexFunction. Success shows as a non-null entry_; a
 * failure leaves its reason in error_ instead of throwing.
 */
#include "host/module_loader.h"

#include <dlfcn.h>

namespace marlin::host {

module::module(const std::string& path) {
  // RTLD_LOCAL: a module's own symbols never satisfy another module.
  handle_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle_ == nullptr) {
    const char* why = dlerror();
    error_ = why != nullptr ? why : "cannot load " + path;
    return;
  }
  void* symbol = dlsym(handle_, "mexFunction");
  if (symbol == nullptr) {
    // handle_ stays set, so the destructor still closes the library.
    error_ = "no mexFunction in " + path;
    return;
  }
  entry_ = reinterpret_cast<mex_entry>(symbol);
}

module::~module() {
  if (handle_ != nullptr) dlclose(handle_);
}

}  // namespace marlin::host
