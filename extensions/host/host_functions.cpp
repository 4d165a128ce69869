// Host functions reachable by name through mexCallMATLAB: "sort" and
// "flexmask" (see FLEXMASK.md for what the mask selectors mean).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <exception>
#include <limits>
#include <numeric>
#include <vector>

#include "common/class_dispatch.h"
#include "host/flexmask.h"
#include "host/host_internal.h"

namespace marlin::host::detail {
namespace {

using ext::class_id;

[[noreturn]] void fail(const char* message) { throw call_error{message}; }

// Element values as doubles, or false for a class without plain values.
bool values_of(const mxArray* a, std::vector<double>& out) {
  out.resize(a->numel);
  if (a->cls == mxCHAR_CLASS) {
    const auto* p = static_cast<const mxChar*>(a->data);
    for (std::size_t i = 0; i < a->numel; ++i) out[i] = p[i];
    return true;
  }
  return ext::dispatch_numeric_or_logical(static_cast<class_id>(a->cls), [&](auto tag) {
    using T = typename decltype(tag)::type;
    const T* p = static_cast<const T*>(a->data);
    for (std::size_t i = 0; i < a->numel; ++i) out[i] = static_cast<double>(p[i]);
  });
}

// Ascending, stable, NaN last; along the first non-singleton dimension.
void host_sort(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs != 1 || nlhs > 2) fail("sort: bad number of arguments.");
  const mxArray* in = prhs[0];
  std::vector<double> keys;
  if (!is_live(in) || !values_of(in, keys)) fail("sort: unsupported input.");

  const std::vector<mwSize>& dims = in->dims;
  std::size_t axis = 0;
  while (axis < dims.size() && dims[axis] == 1) ++axis;
  if (axis == dims.size()) axis = 0;
  std::size_t stride = 1;
  for (std::size_t i = 0; i < axis; ++i) stride *= static_cast<std::size_t>(dims[i]);
  const auto length = static_cast<std::size_t>(dims[axis]);
  const std::size_t runs = length == 0 ? 0 : in->numel / length;

  mxArray* sorted =
      mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), in->cls, mxREAL);
  if (in->cls == mxCHAR_CLASS && sorted == nullptr)
    sorted = mxCreateCharArray(static_cast<mwSize>(dims.size()), dims.data());
  mxArray* positions = nullptr;
  if (nlhs > 1)
    positions =
        mxCreateNumericArray(static_cast<mwSize>(dims.size()), dims.data(), mxDOUBLE_CLASS, mxREAL);
  if (sorted == nullptr || (nlhs > 1 && positions == nullptr)) fail("sort: out of memory.");

  const std::size_t size = mxGetElementSize(in);
  const auto* src = static_cast<const unsigned char*>(in->data);
  auto* dst = static_cast<unsigned char*>(sorted->data);
  std::vector<std::size_t> order(length);
  for (std::size_t run = 0; run < runs; ++run) {
    const std::size_t base = (run / stride) * stride * length + run % stride;
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
      const double ka = keys[base + a * stride], kb = keys[base + b * stride];
      if (std::isnan(kb)) return !std::isnan(ka);
      return ka < kb;
    });
    for (std::size_t j = 0; j < length; ++j) {
      std::memcpy(dst + (base + j * stride) * size, src + (base + order[j] * stride) * size, size);
      if (positions != nullptr)
        static_cast<double*>(positions->data)[base + j * stride] =
            static_cast<double>(order[j] + 1);
    }
  }
  plhs[0] = sorted;
  if (nlhs > 1) plhs[1] = positions;
}

// Arrays of the host itself for the flexmask core. A failed creation is
// the core's "out of memory", or, when the host fails by raising its own
// error, that error once the core is done.
class own_arrays final : public ext::array_factory {
 public:
  ext::typed_array create(class_id cls, const std::vector<std::size_t>& dims) noexcept override {
    try {
      std::vector<mwSize> extents;
      for (std::size_t d : dims) {
        if (d > static_cast<std::size_t>(std::numeric_limits<mwSize>::max())) return {};
        extents.push_back(static_cast<mwSize>(d));
      }
      array = mxCreateNumericArray(static_cast<mwSize>(extents.size()), extents.data(),
                                   static_cast<mxClassID>(cls), mxREAL);
    } catch (...) {
      raised = std::current_exception();
    }
    if (array == nullptr) return {};
    return ext::typed_array{cls, dims, array->data};
  }
  mxArray* array = nullptr;
  std::exception_ptr raised;
};

ext::typed_array view_of(const mxArray* a) {
  ext::typed_array v;
  if (!is_live(a)) return v;
  v.cls = static_cast<class_id>(a->cls);
  v.dims.assign(a->dims.begin(), a->dims.end());
  v.data = a->data;
  return v;
}

// A mask (form 1) or values (form 2) of a volume, optionally inside a
// zero frame of a given size, with the number of nonzero elements.
void host_flexmask(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  std::vector<ext::typed_array> views;
  std::vector<const ext::typed_array*> inputs;
  for (int i = 0; i < nrhs && i < 5; ++i) views.push_back(view_of(prhs[i]));
  for (const ext::typed_array& v : views) inputs.push_back(&v);
  own_arrays arrays;
  const ext::flexmask_result r = ext::run_flexmask(nlhs, nrhs, inputs.data(), arrays);
  if (arrays.raised) std::rethrow_exception(arrays.raised);
  if (r.error != nullptr) fail(r.error);
  if (nlhs > 1) {
    mxArray* n = mxCreateDoubleScalar(r.count);
    if (n == nullptr) fail(ext::flexmask_message::out_of_memory);
    plhs[1] = n;
  }
  plhs[0] = arrays.array;
}

}  // namespace

void register_builtins(std::map<std::string, host_function>& registry) {
  registry["sort"] = host_sort;
  registry["flexmask"] = host_flexmask;
}

}  // namespace marlin::host::detail
