// [t, uv] = vertex_locate(target, source, triangles, references): host
// binding of locate_vertices, sorting through the host function "sort".

#include "binding/arguments.h"
#include "binding/call_arrays.h"
#include "binding/host_memory.h"
#include "mesh/mesh_binding.h"
#include "mesh/vertex_locate.h"
#include "mex.h"

namespace {

using namespace marlin::ext::binding;
using marlin::ext::quad_sort_result;
using marlin::ext::typed_array;

// "sort" called by name on the quad list; its two outputs live until the
// core has built its grid from them.
class host_sort final : public marlin::ext::quad_sorter {
 public:
  explicit host_sort(const call_arrays& arrays) : arrays_(arrays) {}
  // The core's release guard exists only once sort has returned, so a throw inside sort leaves the
  // cleanup to this destructor.
  ~host_sort() override { release(); }

  quad_sort_result sort(const typed_array& quads) override {
    release();
    // The core passes a plain view, but the host needs the mxArray, which is looked up by its data
    // pointer.
    mxArray* in = arrays_.find(quads.data);
    if (in == nullptr) return {};
    // Quads 5, 2, 5 come back as values 2, 5, 5 and 1-based positions 2, 1, 3; equal values keep
    // their input order.
    mexCallMATLAB(2, out_, 1, &in, "sort");
    quad_sort_result r;
    // These views borrow the memory of out_, so they are valid only until release() runs.
    if (out_[0] != nullptr) r.values = view_of(out_[0], mxGetData(out_[0]));
    if (out_[1] != nullptr) r.positions = view_of(out_[1], mxGetData(out_[1]));
    return r;
  }
  // Clearing each pointer makes repeated calls harmless: sort, the core's guard and the destructor
  // all come through here.
  void release() noexcept override {
    for (mxArray*& a : out_) {
      if (a != nullptr) mxDestroyArray(a);
      a = nullptr;
    }
  }

 private:
  const call_arrays& arrays_;
  mxArray* out_[2] = {nullptr, nullptr};
};

bool is_double(const mxArray* a) { return mxIsDouble(a) && is_real_full(a); }

}  // namespace

void mexFunction(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 4 || nlhs > 2) {
    mexErrMsgTxt("Bad number of input/output arguments.");
    return;
  }
  if (!is_double(prhs[0]) || !is_double(prhs[1]) || !is_double(prhs[2]) || !mxIsCell(prhs[3])) {
    mexErrMsgTxt("Bad argument type. Must be (double, double, double, cell).");
    return;
  }
  // This must accompany the column test below, since mxGetN folds higher dimensions together and
  // would report 3 for a C x 1 x 3 array.
  for (int i = 0; i < 3; ++i)
    if (mxGetNumberOfDimensions(prhs[i]) != 2) {
      mexErrMsgTxt("Bad number of dims on coordinate/triangle lists.");
      return;
    }
  const char* shape_messages[3] = {"Target coordinates must be Cx3 matrix.",
                                   "Source coordinates must be Cx3 matrix.",
                                   "Triangles must be a Tx3 matrix."};
  for (int i = 0; i < 3; ++i)
    if (mxGetN(prhs[i]) != 3) {
      mexErrMsgTxt(shape_messages[i]);
      return;
    }
  // There is one reference list per source vertex, and the core sizes its reference table by the
  // source rows.
  if (mxGetNumberOfElements(prhs[3]) != mxGetM(prhs[1])) {
    mexErrMsgTxt("Number of triangle reference lists must match with coordinates.");
    return;
  }
  typed_array inputs[3];
  for (int i = 0; i < 3; ++i) {
    // An empty matrix is passed on with null data; null is refused only when there are elements to
    // read.
    void* data = mxGetNumberOfElements(prhs[i]) == 0 ? nullptr : mxGetData(prhs[i]);
    if (data == nullptr && mxGetNumberOfElements(prhs[i]) > 0) {
      mexErrMsgTxt("Bad argument type. Must be (double, double, double, cell).");
      return;
    }
    inputs[i] = view_of(prhs[i], data);
  }

  // Destruction runs in reverse, so sorter frees its sort outputs while arrays, which it refers
  // to, still exists.
  call_arrays arrays;
  held_host_error held;
  host_memory memory(held);
  recorded_outputs outputs(arrays, held);
  const host_cell_source references(prhs[3]);
  host_sort sorter(arrays);
  const marlin::ext::vertex_locate_result result = marlin::ext::locate_vertices(
      inputs[0], inputs[1], inputs[2], references, sorter, memory, outputs, warn_host);
  held.rethrow();
  if (!result.error.empty()) {
    mexErrMsgTxt(result.error.c_str());
    return;
  }
  // Indexes follow the core's creation order: t, then uv, then the quad list if a grid was built.
  mxArray* t = outputs.at(0);
  mxArray* uv = outputs.at(1);
  // The quad list, needed only for binning, is freed here.
  arrays.destroy_all_but({t, uv});
  plhs[0] = t;
  // The core creates uv whatever nlhs is, and it was just exempted from the cleanup, so an
  // unrequested one is destroyed by hand.
  if (nlhs >= 2)
    plhs[1] = uv;
  else
    mxDestroyArray(uv);
}
