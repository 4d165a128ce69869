// A fault sweep over every extension module: one successful call per row,
// repeated with the k-th host creation, allocation or data access failing,
// for k = 1, 2, ... until the call succeeds again. Each failed call must end
// with one of the function's own messages (or the host's "Out of memory."
// when the host raises the failure itself), deliver no output and leave
// nothing behind.

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "extensions/support/host_arrays.h"
#include "host/module_loader.h"

namespace {

using marlin::test::array_ptr;
using marlin::test::make_array;
using marlin::test::make_scalar;

struct sweep_case {
  std::string name;    // row name: letters, digits, underscores
  std::string module;  // NAME of NAME.so
  std::function<std::vector<array_ptr>()> inputs;
  int nlhs;
  // Every message a failing host may lead this call to; when empty, any
  // message of the "Error ..." or "Cannot ..." forms (some carry a number).
  std::set<std::string> messages;
  // Whether a failed allocation may end in a result: matrix_factor falls
  // back to a small queue of rotations with the same result, or delivers
  // the zero factors with a warning when its working vector is missing.
  bool survives_allocation = false;
};

std::vector<array_ptr> volume_and_kernel(double special) {
  std::vector<array_ptr> in;
  std::vector<double> v(4 * 3 * 2);
  for (std::size_t i = 0; i < v.size(); ++i) v[i] = static_cast<double>(i % 5);
  in.push_back(make_array(mxDOUBLE_CLASS, {4, 3, 2}, v));
  if (special == 0)
    in.push_back(make_array(mxDOUBLE_CLASS, {3, 1, 1}, {0.25, 0.5, 0.25}));
  else
    in.push_back(make_scalar(special));
  in.push_back(make_scalar(0));
  in.push_back(make_scalar(2));
  return in;
}

// The padded copy and the masks come from the host function "flexmask", whose
// own failure ends the call with its message.
const std::set<std::string> volume_filter_messages = {
    "Error creating array.", "Error creating temporary array.", "Error getting pointer to array.",
    "flexmask: out of memory."};

array_ptr text(const std::string& t) { return array_ptr(mxCreateString(t.c_str())); }

// A 1x4 cell: a text, an empty slot, a scalar and a 2x2 double.
array_ptr mixed_cell() {
  array_ptr c(mxCreateCellMatrix(1, 4));
  mxSetCell(c.get(), 0, mxCreateString("ab"));
  mxSetCell(c.get(), 2, mxCreateDoubleScalar(3));
  mxSetCell(c.get(), 3, mxCreateDoubleMatrix(2, 2, mxREAL));
  return c;
}

array_ptr text_cell(std::initializer_list<const char*> texts) {
  array_ptr c(mxCreateCellMatrix(1, static_cast<mwSize>(texts.size())));
  mwIndex i = 0;
  for (const char* t : texts) mxSetCell(c.get(), i++, mxCreateString(t));
  return c;
}

template <class... A>
std::vector<array_ptr> list(A&&... a) {
  std::vector<array_ptr> v;
  (v.push_back(std::forward<A>(a)), ...);
  return v;
}

// A regular octahedron: 6 vertices on the unit sphere, 8 outward triangles.
array_ptr octahedron_vertices() {
  return make_array(mxDOUBLE_CLASS, {6, 3},
                    {1, -1, 0, 0, 0, 0, 0, 0, 1, -1, 0, 0, 0, 0, 0, 0, 1, -1});
}

array_ptr octahedron_triangles() {
  const double t[8][3] = {{1, 3, 5}, {3, 2, 5}, {2, 4, 5}, {4, 1, 5},
                          {3, 1, 6}, {2, 3, 6}, {4, 2, 6}, {1, 4, 6}};
  std::vector<double> v;
  for (int c = 0; c < 3; ++c)
    for (int r = 0; r < 8; ++r) v.push_back(t[r][c]);
  return make_array(mxDOUBLE_CLASS, {8, 3}, v);
}

// Per vertex, the triangles it is a corner of.
array_ptr octahedron_references() {
  const std::vector<std::vector<double>> rows = {{1, 4, 5, 8}, {2, 3, 6, 7}, {1, 2, 5, 6},
                                                 {3, 4, 7, 8}, {1, 2, 3, 4}, {5, 6, 7, 8}};
  array_ptr c(mxCreateCellMatrix(6, 1));
  for (mwIndex i = 0; i < 6; ++i)
    mxSetCell(c.get(), i, make_array(mxDOUBLE_CLASS, {1, 4}, rows[i]).release());
  return c;
}

// The neighbour cell array of a square's four corners.
array_ptr ring_cell() {
  array_ptr c(mxCreateCellMatrix(4, 2));
  const std::vector<std::vector<double>> rows = {{2, 4}, {3, 1}, {4, 2}, {1, 3}};
  for (mwIndex i = 0; i < 4; ++i) {
    mxSetCell(c.get(), i, mxCreateDoubleScalar(2));
    mxSetCell(c.get(), 4 + i, make_array(mxDOUBLE_CLASS, {1, 2}, rows[i]).release());
  }
  return c;
}

// A triangle's neighbour stream, padded to the 4 words per vertex a
// reader needs.
array_ptr ring_stream() {
  return make_array(mxUINT32_CLASS, {1, 12}, {2, 1, 2, 2, 2, 0, 2, 0, 1, 0, 0, 0});
}

// An R x C double matrix of distinct values with a zero in front.
array_ptr small_matrix(mwSize r, mwSize c) {
  std::vector<double> v(static_cast<std::size_t>(r * c));
  for (std::size_t i = 1; i < v.size(); ++i) v[i] = static_cast<double>((i * 7) % 11) - 4.5;
  return make_array(mxDOUBLE_CLASS, {r, c}, v);
}

// A 4x4x2 logical volume with a few blobs.
array_ptr blobs() {
  std::vector<double> v(32, 0);
  for (int i : {0, 1, 4, 5, 10, 15, 16, 17, 27, 31}) v[i] = 1;
  return make_array(mxLOGICAL_CLASS, {4, 4, 2}, v);
}

// A 3x2 scene on a grey background with one grey layer of half opacity.
array_ptr scene() {
  const char* scene_fields[] = {"Width", "Height", "Background", "Layer"};
  array_ptr s(mxCreateStructMatrix(1, 1, 4, scene_fields));
  mxSetField(s.get(), 0, "Width", mxCreateDoubleScalar(3));
  mxSetField(s.get(), 0, "Height", mxCreateDoubleScalar(2));
  mxSetField(s.get(), 0, "Background", make_array(mxUINT8_CLASS, {1, 3}, {10, 20, 30}).release());
  const char* layer_fields[] = {"Pixel", "Alpha"};
  mxArray* layer = mxCreateStructMatrix(1, 1, 2, layer_fields);
  mxSetField(layer, 0, "Pixel", make_array(mxUINT8_CLASS, {2, 3}, {1, 2, 3, 4, 5, 6}).release());
  mxSetField(layer, 0, "Alpha", mxCreateDoubleScalar(0.5));
  mxSetField(s.get(), 0, "Layer", layer);
  return s;
}

const std::set<std::string> numeric_messages = {"Error creating output argument.",
                                                "Invalid data pointer in output argument.",
                                                "Error allocating 1x1 output argument.",
                                                "Error addressing 1x1 output argument.",
                                                "Error allocating 1xN output argument.",
                                                "Error addressing 1xN output argument.",
                                                "Error allocating space for matrix transpose."};

const std::set<std::string> cell_messages = {"Couldn't allocate memory for output.",
                                             "Invalid pointer of output data.",
                                             "Error allocating temporary array."};

std::vector<sweep_case> cases() {
  return {
      {"volume_filter_general", "volume_filter", [] { return volume_and_kernel(0); }, 1,
       volume_filter_messages},
      {"volume_filter_mask", "volume_filter", [] { return volume_and_kernel(1); }, 1,
       volume_filter_messages},
      {"volume_filter_dilation", "volume_filter", [] { return volume_and_kernel(4); }, 1,
       volume_filter_messages},
      {"item_blank_flags", "item_blank_flags", [] { return list(mixed_cell()); }, 1, cell_messages},
      {"item_unit_flags", "item_unit_flags",
       [] { return list(mixed_cell(), text("double"), make_scalar(1)); }, 1, cell_messages},
      {"string_explode", "string_explode",
       [] { return list(text("a,\"b,c\",,d"), text(","), make_scalar(0)); }, 2, cell_messages},
      {"text_join", "text_join",
       [] {
         return list(text_cell({"x", "yz", ""}), text("--"));
       },
       1, cell_messages},
      {"value_grid_chars", "value_grid_chars",
       [] {
         return list(make_array(mxDOUBLE_CLASS, {2, 3}, {1.5, -2, 0.05, 0, 1e300, 7}));
       },
       1, cell_messages},
      {"vertex_adjacency",
       "vertex_adjacency",
       [] { return list(make_scalar(6), octahedron_triangles()); },
       3,
       {}},
      {"adjacency_pack", "adjacency_pack", [] { return list(ring_cell()); }, 1, {}},
      {"adjacency_unpack",
       "adjacency_unpack",
       [] { return list(ring_stream(), make_scalar(3)); },
       2,
       {}},
      {"vertex_locate",
       "vertex_locate",
       [] {
         return list(octahedron_vertices(), octahedron_vertices(), octahedron_triangles(),
                     octahedron_references());
       },
       2,
       {}},
      {"matrix_factor", "matrix_factor", [] { return list(small_matrix(4, 3)); }, 3,
       numeric_messages, true},
      {"matrix_factor_wide", "matrix_factor", [] { return list(small_matrix(2, 5)); }, 3,
       numeric_messages, true},
      {"gram_product", "gram_product", [] { return list(small_matrix(5, 3)); }, 1,
       numeric_messages},
      {"range_stats", "range_stats", [] { return list(small_matrix(6, 2)); }, 1, numeric_messages},
      {"leading_index", "leading_index", [] { return list(small_matrix(3, 3)); }, 2,
       numeric_messages},
      {"rank_concordance", "rank_concordance",
       [] { return list(small_matrix(5, 2), make_scalar(1)); }, 1, numeric_messages},
      {"blob_label",
       "blob_label",
       [] { return list(blobs(), make_scalar(1), make_scalar(1)); },
       4,
       {}},
      {"blob_label_sizes", "blob_label", [] { return list(blobs(), make_scalar(3)); }, 1, {}},
      {"region_grow",
       "region_grow",
       [] {
         return list(blobs(), make_array(mxDOUBLE_CLASS, {1, 3}, {1, 1, 1}), make_scalar(1));
       },
       2,
       {}},
      {"band_scale",
       "band_scale",
       [] { return list(small_matrix(4, 4), make_scalar(1), make_scalar(3)); },
       1,
       {}},
      {"band_palette",
       "band_palette",
       [] {
         return list(small_matrix(3, 3),
                     make_array(mxDOUBLE_CLASS, {4, 3}, std::vector<double>(12, 200)));
       },
       1,
       {}},
      {"layer_composite", "layer_composite", [] { return list(scene()); }, 1, {}},
  };
}

enum class fault_kind { creation, allocation, data_access };

marlin::host::fault_plan plan_for(fault_kind kind, std::size_t k, bool by_error) {
  marlin::host::fault_plan plan;
  if (kind == fault_kind::creation) plan.fail_creation = k;
  if (kind == fault_kind::allocation) plan.fail_allocation = k;
  if (kind == fault_kind::data_access) plan.fail_data_access = k;
  plan.by_error = by_error;
  return plan;
}

bool own_message(const sweep_case& c, const std::string& m) {
  if (!c.messages.empty()) return c.messages.count(m) > 0;
  return m.rfind("Error ", 0) == 0 || m.rfind("Cannot ", 0) == 0 || m == "Error allocating memory.";
}

void PrintTo(const sweep_case& c, std::ostream* out) { *out << c.name; }

class FaultSweep : public ::testing::TestWithParam<sweep_case> {};

TEST_P(FaultSweep, EveryFailureEndsWithItsOwnMessageAndNoLeak) {
  const sweep_case& c = GetParam();
  marlin::host::module m(std::string(MARLIN_MODULE_DIR) + "/" + c.module + ".so");
  ASSERT_TRUE(m.loaded()) << m.error();
  std::vector<array_ptr> owned = c.inputs();
  std::vector<const mxArray*> in;
  for (const array_ptr& a : owned) in.push_back(a.get());
  const std::size_t arrays_before = marlin::host::live_arrays();

  for (fault_kind kind : {fault_kind::creation, fault_kind::allocation, fault_kind::data_access})
    for (bool by_error : {false, true}) {
      if (by_error && kind == fault_kind::data_access) continue;  // accesses never raise
      std::size_t failures = 0;
      for (std::size_t k = 1;; ++k) {
        ASSERT_LT(k, 100000u) << "the call never succeeded";
        std::vector<mxArray*> out(std::max(c.nlhs, 1), nullptr);
        marlin::host::set_faults(plan_for(kind, k, by_error));
        const marlin::host::call_result r = marlin::host::host_call(
            m.entry(), c.nlhs, out.data(), static_cast<int>(in.size()), in.data());
        const marlin::host::attempt_counts tried = marlin::host::attempts();
        const bool injected = (kind == fault_kind::creation     ? tried.creations
                               : kind == fault_kind::allocation ? tried.allocations
                                                                : tried.data_accesses) >= k;
        marlin::host::clear_faults();
        EXPECT_EQ(r.leaked_arrays, 0u) << "k=" << k;
        EXPECT_EQ(r.leaked_blocks, 0u) << "k=" << k;
        EXPECT_EQ(r.input_destroys, 0u) << "k=" << k;
        for (mxArray* a : out)
          if (a != nullptr) mxDestroyArray(a);
        if (r.ok) {
          // A failed data access may be survivable (an optional count from a
          // host function); a failed creation or allocation never is.
          if (kind == fault_kind::creation ||
              (kind == fault_kind::allocation && !c.survives_allocation)) {
            EXPECT_FALSE(injected) << "k=" << k << " (" << static_cast<int>(kind) << by_error
                                   << "): a failed host call went unnoticed";
          }
          if (!injected) break;
          continue;
        }
        ++failures;
        if (!injected) {
          ADD_FAILURE() << "k=" << k << " failed without a fault: " << r.message;
          break;
        }
        // Only our host fails a data access, also on an input, where a
        // binding may see it as a bad argument: any message will do there.
        if (kind == fault_kind::data_access)
          EXPECT_FALSE(r.message.empty()) << "k=" << k;
        else
          EXPECT_TRUE((by_error && r.message == "Out of memory.") || own_message(c, r.message))
              << "k=" << k << ": " << r.message;
        EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](mxArray* a) { return !a; }));
      }
      EXPECT_EQ(marlin::host::live_arrays(), arrays_before);
      EXPECT_EQ(marlin::host::live_blocks(), 0u);
      if (kind == fault_kind::creation) {
        EXPECT_GT(failures, 0u) << "no creation to fail";
      }
    }
}

INSTANTIATE_TEST_SUITE_P(EveryModule, FaultSweep, ::testing::ValuesIn(cases()),
                         [](const ::testing::TestParamInfo<sweep_case>& i) {
                           return i.param.name;
                         });

}  // namespace
