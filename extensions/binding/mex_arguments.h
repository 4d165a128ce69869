#ifndef MARLIN_EXT_BINDING_MEX_ARGUMENTS_H
#define MARLIN_EXT_BINDING_MEX_ARGUMENTS_H

// A mexFunction's inputs as the shared argument checks read them.

#include <cstddef>

#include "binding/host_classes.h"
#include "common/face_arguments.h"
#include "mex.h"

namespace marlin::ext::binding {

// The core class of any host array, cell, struct and char included. Asked
// through the class tests, common classes first: a host may find a class
// id dearer than a test (GNU Octave compares class names for it).
inline class_id class_of(const mxArray* a) {
  if (mxIsDouble(a)) return class_id::float64;
  if (mxIsChar(a)) return class_id::text;
  if (mxIsLogical(a)) return class_id::logical;
  if (mxIsCell(a)) return class_id::cell;
  if (mxIsSingle(a)) return class_id::float32;
  if (mxIsStruct(a)) return class_id::structure;
  return to_core_class(mxGetClassID(a));
}

inline argument_facts facts_of(const mxArray* a) {
  argument_facts f;
  f.cls = class_of(a);
  f.complex = mxIsComplex(a);
  f.sparse = mxIsSparse(a);
  f.ndims = static_cast<std::size_t>(mxGetNumberOfDimensions(a));
  f.count = mxGetNumberOfElements(a);
  f.columns = mxGetN(a);
  return f;
}

class mex_arguments final : public text_arguments<mxChar> {
 public:
  mex_arguments(int nrhs, const mxArray* prhs[]) : n_(nrhs), in_(prhs) {}
  int size() const noexcept override { return n_; }
  argument_facts facts(int i) const override { return facts_of(in_[i]); }
  double number(int i) const override {
    const double* p = mxGetPr(in_[i]);
    return p != nullptr ? *p : mxGetNaN();
  }
  bool logical(int i, bool& unreadable) const override {
    const mxLogical* v = mxGetLogicals(in_[i]);
    unreadable = unreadable || v == nullptr;
    return v != nullptr && *v != 0;
  }
  bool name(int i, char* text, std::size_t size) const override {
    return mxGetString(in_[i], text, static_cast<mwSize>(size)) == 0;
  }
  basic_text_span<mxChar> text(int i) const override {
    basic_text_span<mxChar> t;
    t.size = mxGetNumberOfElements(in_[i]);
    if (t.size != 0) t.data = mxGetChars(in_[i]);
    return t;
  }

 private:
  int n_;
  const mxArray** in_;
};

}  // namespace marlin::ext::binding

#endif
