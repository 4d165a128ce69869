// Host functions reachable by name through mexCallMATLAB: "sort" and
// "flexmask" (see FLEXMASK.md for what the mask selectors mean).

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>
#include <vector>

#include "common/class_dispatch.h"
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

bool is_scalar_double(const mxArray* a) {
  return is_live(a) && a->cls == mxDOUBLE_CLASS && a->numel == 1;
}
double scalar(const mxArray* a) { return *static_cast<const double*>(a->data); }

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

struct mask_request {
  double threshold = 0.0;
  int selector = 0;
  int form = 1;
  std::size_t padded[3] = {0, 0, 0};
  bool has_size = false;
};

bool selected(double v, const mask_request& r) {
  switch (r.selector) {
    case 1:
      return v >= r.threshold;
    case -1:
      return v <= -r.threshold;
    case 0:
      return v >= r.threshold || v <= -r.threshold;
    default:
      return v != 0.0 && !std::isnan(v);
  }
}

mask_request read_mask_request(int nrhs, const mxArray* prhs[], const std::size_t extent[3]) {
  mask_request r;
  if (!is_scalar_double(prhs[1]) || std::isnan(scalar(prhs[1]))) fail("flexmask: bad threshold.");
  r.threshold = scalar(prhs[1]);
  const double sel = is_scalar_double(prhs[2]) ? scalar(prhs[2]) : 0.5;
  if (sel != -1.0 && sel != 0.0 && sel != 1.0 && sel != 2.0) fail("flexmask: bad selector.");
  r.selector = static_cast<int>(sel);
  const double form = is_scalar_double(prhs[3]) ? scalar(prhs[3]) : 0.0;
  if (form != 1.0 && form != 2.0) fail("flexmask: bad form.");
  r.form = static_cast<int>(form);
  if (nrhs == 5) {
    const mxArray* size = prhs[4];
    if (!is_live(size) || size->cls != mxDOUBLE_CLASS || size->numel != 3)
      fail("flexmask: bad size.");
    for (int i = 0; i < 3; ++i) {
      const double p = static_cast<const double*>(size->data)[i];
      if (!(p >= static_cast<double>(extent[i]) && p <= 2147483647.0 && p == std::floor(p)))
        fail("flexmask: bad size.");
      r.padded[i] = static_cast<std::size_t>(p);
    }
    r.has_size = true;
  }
  return r;
}

// A mask (form 1) or values (form 2) of a volume, optionally inside a
// zero frame of a given size, with the number of nonzero elements.
void host_flexmask(int nlhs, mxArray* plhs[], int nrhs, const mxArray* prhs[]) {
  if (nrhs < 4 || nrhs > 5 || nlhs > 2) fail("flexmask: bad number of arguments.");
  const mxArray* volume = prhs[0];
  std::vector<double> values;
  if (!is_live(volume) || volume->cls == mxCHAR_CLASS || volume->dims.size() > 3 ||
      !values_of(volume, values))
    fail("flexmask: bad volume.");
  std::size_t extent[3] = {1, 1, 1};
  for (std::size_t i = 0; i < volume->dims.size(); ++i)
    extent[i] = static_cast<std::size_t>(volume->dims[i]);
  const mask_request r = read_mask_request(nrhs, prhs, extent);

  std::vector<mwSize> out_dims = volume->dims;
  std::size_t px = extent[0], py = extent[1], offset[3] = {0, 0, 0};
  if (r.has_size) {
    out_dims.assign({static_cast<mwSize>(r.padded[0]), static_cast<mwSize>(r.padded[1]),
                     static_cast<mwSize>(r.padded[2])});
    px = r.padded[0];
    py = r.padded[1];
    for (int i = 0; i < 3; ++i) offset[i] = (r.padded[i] - extent[i]) / 2;
  }
  mxArray* out = mxCreateNumericArray(static_cast<mwSize>(out_dims.size()), out_dims.data(),
                                      r.form == 1 ? mxLOGICAL_CLASS : mxDOUBLE_CLASS, mxREAL);
  if (out == nullptr) fail("flexmask: out of memory.");

  double count = 0.0;
  std::size_t i = 0;
  for (std::size_t z = 0; z < extent[2]; ++z)
    for (std::size_t y = 0; y < extent[1]; ++y)
      for (std::size_t x = 0; x < extent[0]; ++x, ++i) {
        const double v = values[i];
        const bool on = selected(v, r);
        const std::size_t at = (x + offset[0]) + px * ((y + offset[1]) + py * (z + offset[2]));
        if (r.form == 1) {
          static_cast<mxLogical*>(out->data)[at] = on ? 1 : 0;
          count += on ? 1.0 : 0.0;
        } else {
          const double stored = r.selector == 2 ? v : (on ? v : 0.0);
          static_cast<double*>(out->data)[at] = stored;
          count += stored != 0.0 ? 1.0 : 0.0;
        }
      }
  if (nlhs > 1) {
    mxArray* n = mxCreateDoubleScalar(count);
    if (n == nullptr) fail("flexmask: out of memory.");
    plhs[1] = n;
  }
  plhs[0] = out;
}

}  // namespace

void register_builtins(std::map<std::string, host_function>& registry) {
  registry["sort"] = host_sort;
  registry["flexmask"] = host_flexmask;
}

}  // namespace marlin::host::detail
