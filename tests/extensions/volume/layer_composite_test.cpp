// layer_composite through our host: the struct checks in order, blending
// against a plain per-pixel single-precision computation, the truncation
// without clamping, and the release of everything on a failing layer.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

#include "volume_test_support.h"

namespace {

using marlin::test::array_ptr;
using marlin::test::dims_of;
using marlin::test::make_array;
using marlin::test::make_scalar;
using marlin::test::values_of;
using marlin::test::volume::call;
using marlin::test::volume::message_of;
using marlin::test::volume::messages_under_faults;
using marlin::test::volume::outcome;

// Builds scene structs by hand, passes them to layer_composite through the test host, and checks
// the message or the uint8 image that comes back. A test describes its layers as layer_spec
// values, scene() turns them into an mxArray struct that owns its fields, and composite_message(),
// composite() or call() runs the function. Expected pixels come from small worked rows or from
// reference_blend(), which repeats the blend one pixel at a time. Pixel lists are planar and
// column-major: the whole first channel, then the second, then the third.
class LayerComposite : public marlin::test::volume::host_test {};

// Values are written as doubles whatever class the array will have; make_array receives the class
// separately. The classes come last and default to the accepted pair, so {{2, 2}, {1, 2, 3, 4},
// {1, 1}, {0.5}} is a valid grey layer for a 2x2 image with one opacity for all its pixels.
struct layer_spec {
  std::vector<mwSize> pixel_dims;
  std::vector<double> pixel;
  std::vector<mwSize> alpha_dims;
  std::vector<double> alpha;
  mxClassID pixel_class = mxUINT8_CLASS, alpha_class = mxDOUBLE_CLASS;
};

// A scene struct; fields named in `leave_out` are not created.
array_ptr scene(double width, double height, std::vector<double> background,
                const std::vector<layer_spec>& layers, const std::string& leave_out = "") {
  // The struct is created with just the wanted names, because a test for a missing field needs the
  // field itself to be absent, not merely empty.
  std::vector<const char*> names;
  for (const char* n : {"Width", "Height", "Background", "Layer"})
    if (leave_out != n) names.push_back(n);
  array_ptr s{mxCreateStructMatrix(1, 1, static_cast<int>(names.size()), names.data())};
  // release() passes ownership to the struct, whose destruction then frees its fields. The guard
  // matters: with no such field to take it, the released array would have no owner.
  if (leave_out != "Width") mxSetField(s.get(), 0, "Width", make_scalar(width).release());
  if (leave_out != "Height") mxSetField(s.get(), 0, "Height", make_scalar(height).release());
  if (leave_out != "Background")
    mxSetField(s.get(), 0, "Background",
               make_array(mxUINT8_CLASS, {1, static_cast<mwSize>(background.size())}, background)
                   .release());
  const char* layer_fields[] = {"Pixel", "Alpha"};
  // A raw pointer, built even when the field is left out, so the end of the function must either
  // store it in the scene or destroy it.
  mxArray* l = mxCreateStructMatrix(1, static_cast<mwSize>(layers.size()), 2, layer_fields);
  for (std::size_t i = 0; i < layers.size(); ++i) {
    const layer_spec& ls = layers[i];
    mxSetField(l, static_cast<mwIndex>(i), "Pixel",
               make_array(ls.pixel_class, ls.pixel_dims, ls.pixel).release());
    mxSetField(l, static_cast<mwIndex>(i), "Alpha",
               make_array(ls.alpha_class, ls.alpha_dims, ls.alpha).release());
  }
  if (leave_out != "Layer") mxSetField(s.get(), 0, "Layer", l);
  else mxDestroyArray(l);
  return s;
}

// An empty string stands for success, as the "valid" row of the message table shows.
std::string composite_message(const mxArray* s) { return message_of("layer_composite", {s}); }

// EXPECT does not stop the function, so a failed call is recorded and an empty vector returned
// without touching o.out[0].
std::vector<double> composite(const mxArray* s) {
  outcome o = call("layer_composite", {s}, 1);
  EXPECT_TRUE(o.result.ok) << o.result.message;
  EXPECT_EQ(o.result.leaked_arrays + o.result.leaked_blocks, 0u);
  return o.result.ok ? values_of(o.out[0].get()) : std::vector<double>{};
}

void replace_field(mxArray* s, const char* name, mxArray* value) { mxSetField(s, 0, name, value); }

// Apart from the non-struct and the valid row, each row breaks one thing in a scene that would
// otherwise pass, which ties the message to that check. The 3-D alpha has four elements for four
// pixels and the 4-D pixel has three for a 1x1 image, so both are refused for their number of
// dimensions and not for their size.
TEST_F(LayerComposite, SceneMessagesInOrder) {
  const layer_spec grey{{2, 2}, {1, 2, 3, 4}, {1, 1}, {0.5}};
  struct row {
    const char* name;
    // A factory, not an array: the scene is built when its row runs and freed at the end of that
    // iteration.
    std::function<array_ptr()> make;
    const char* message;
  };
  const row rows[] = {
      {"not a struct", [] { return make_scalar(1); }, "Input must be of type struct."},
      {"no Width", [&] { return scene(2, 2, {1, 2, 3}, {grey}, "Width"); }, "Required field missing."},
      {"no Layer", [&] { return scene(2, 2, {1, 2, 3}, {grey}, "Layer"); }, "Required field missing."},
      {"no Background", [&] { return scene(2, 2, {1, 2, 3}, {grey}, "Background"); },
       "Required field missing."},
      {"Layer a double",
       [&] {
         array_ptr s = scene(2, 2, {1, 2, 3}, {grey});
         replace_field(s.get(), "Layer", make_scalar(1).release());
         return s;
       },
       ".Layer field must be of type struct."},
      {"Layer without Alpha",
       [&] {
         array_ptr s = scene(2, 2, {1, 2, 3}, {grey});
         const char* only[] = {"Pixel"};
         replace_field(s.get(), "Layer", mxCreateStructMatrix(1, 1, 1, only));
         return s;
       },
       ".Layer field must have subfields .Pixel and .Alpha."},
      {"two background values", [&] { return scene(2, 2, {1, 2}, {grey}); },
       "Invalid .Background field."},
      {"double background",
       [&] {
         // Three values is the right count, so the class alone is refused.
         array_ptr s = scene(2, 2, {1, 2, 3}, {grey});
         replace_field(s.get(), "Background", make_array(mxDOUBLE_CLASS, {1, 3}, {1, 2, 3}).release());
         return s;
       },
       "Invalid .Background field datatype."},
      {"two heights",
       [&] {
         array_ptr s = scene(2, 2, {1, 2, 3}, {grey});
         replace_field(s.get(), "Height", make_array(mxDOUBLE_CLASS, {1, 2}, {2, 2}).release());
         return s;
       },
       "Invalid .Height field."},
      {"single height",
       [&] {
         // One element with a usable value; only the single class is wrong.
         array_ptr s = scene(2, 2, {1, 2, 3}, {grey});
         replace_field(s.get(), "Height", make_array(mxSINGLE_CLASS, {1, 1}, {2}).release());
         return s;
       },
       "Invalid .Height field datatype."},
      {"empty width",
       [&] {
         array_ptr s = scene(2, 2, {1, 2, 3}, {grey});
         replace_field(s.get(), "Width", make_array(mxDOUBLE_CLASS, {0, 0}).release());
         return s;
       },
       "Invalid .Width field."},
      {"int32 width",
       [&] {
         array_ptr s = scene(2, 2, {1, 2, 3}, {grey});
         replace_field(s.get(), "Width", make_array(mxINT32_CLASS, {1, 1}, {2}).release());
         return s;
       },
       "Invalid .Width field datatype."},
      {"NaN width", [&] { return scene(std::nan(""), 2, {1, 2, 3}, {grey}); }, "Invalid .Width field."},
      {"negative height", [&] { return scene(2, -1, {1, 2, 3}, {grey}); }, "Invalid .Height field."},
      {"huge width", [&] { return scene(3e9, 2, {1, 2, 3}, {grey}); }, "Invalid .Width field."},
      {"double pixel",
       [&] { return scene(2, 2, {1, 2, 3}, {{{2, 2}, {1, 2, 3, 4}, {1, 1}, {0.5}, mxDOUBLE_CLASS}}); },
       "Invalid .Pixel/.Alpha field types/dims."},
      {"uint8 alpha",
       [&] {
         // Brace initialisation is positional, so the pixel class has to be repeated before the
         // alpha class can be changed.
         return scene(2, 2, {1, 2, 3},
                      {{{2, 2}, {1, 2, 3, 4}, {1, 1}, {0}, mxUINT8_CLASS, mxUINT8_CLASS}});
       },
       "Invalid .Pixel/.Alpha field types/dims."},
      {"3-D alpha", [&] { return scene(2, 2, {1, 2, 3}, {{{2, 2}, {1, 2, 3, 4}, {1, 2, 2}, {0}}}); },
       "Invalid .Pixel/.Alpha field types/dims."},
      {"4-D pixel",
       [&] { return scene(1, 1, {1, 2, 3}, {{{1, 1, 1, 3}, {1, 2, 3}, {1, 1}, {0}}}); },
       "Invalid .Pixel/.Alpha field types/dims."},
      {"H*W + 1 pixels", [&] { return scene(2, 2, {1, 2, 3}, {{{5, 1}, {1, 2, 3, 4, 5}, {1, 1}, {0}}}); },
       "Invalid .Pixel/.Alpha field sizes."},
      {"two alphas", [&] { return scene(2, 2, {1, 2, 3}, {{{2, 2}, {1, 2, 3, 4}, {1, 2}, {0, 0}}}); },
       "Invalid .Pixel/.Alpha field sizes."},
      {"second layer fails", [&] { return scene(2, 2, {1, 2, 3}, {grey, {{2, 3}, {}, {1, 1}, {0}}}); },
       "Invalid .Pixel/.Alpha field sizes."},
      {"valid", [&] { return scene(2, 2, {1, 2, 3}, {grey}); }, ""},
  };
  for (const row& r : rows) {
    array_ptr s = r.make();
    EXPECT_EQ(composite_message(s.get()), r.message) << r.name;
  }
  // The scene is valid here, so the extra input or the extra output is the only reason to refuse
  // the call.
  array_ptr s = scene(2, 2, {1, 2, 3}, {grey});
  EXPECT_EQ(message_of("layer_composite", {s.get(), s.get()}), "Bad number of input/output arguments.");
  EXPECT_EQ(message_of("layer_composite", {}), "Bad number of input/output arguments.");
  EXPECT_EQ(message_of("layer_composite", {s.get()}, 2), "Bad number of input/output arguments.");
}

// Each step is (1 - alpha) * below + alpha * pixel, and the final value gets 0.5 added and its
// fraction dropped. Alpha 0.5 of 255 over 0 gives 127.5, then 128. Alpha 2 of 0 over 100 gives
// -100, then -99.5, cut to -99, whose low byte is 157. In the two-layer row the first pixel goes
// 0, 100, 150; applying the layers in the other order would leave it at 100.
TEST_F(LayerComposite, HandWorkedBlends) {
  struct row {
    const char* name;
    double width, height;
    std::vector<double> background;
    std::vector<layer_spec> layers;
    // Height comes first: width 2 and height 1 give {1, 2, 3}. Fractions are dropped, so width 3.7
    // and height 2.2 give {2, 3, 3}.
    std::vector<mwSize> dims;
    std::vector<double> expected;
  };
  const row rows[] = {
      {"no layers: background", 2, 1, {10, 20, 30}, {}, {1, 2, 3}, {10, 10, 20, 20, 30, 30}},
      {"alpha 1 replaces", 1, 1, {10, 20, 30}, {{{1, 1, 3}, {7, 8, 9}, {1, 1}, {1}}}, {1, 1, 3}, {7, 8, 9}},
      {"alpha 0 keeps", 1, 1, {10, 20, 30}, {{{1, 1, 3}, {7, 8, 9}, {1, 1}, {0}}}, {1, 1, 3}, {10, 20, 30}},
      {"alpha 0.5 of 255 over 0 rounds up", 1, 1, {0, 0, 0}, {{{1, 1}, {255}, {1, 1}, {0.5}}}, {1, 1, 3},
       {128, 128, 128}},
      {"grey paints every channel", 2, 1, {0, 50, 100}, {{{1, 2}, {200, 40}, {1, 1}, {1}}}, {1, 2, 3},
       {200, 40, 200, 40, 200, 40}},
      {"alpha 2: no clamping", 1, 1, {100, 100, 100}, {{{1, 1}, {0}, {1, 1}, {2}}}, {1, 1, 3},
       {157, 157, 157}},
      {"width 3.7, height 2.2", 3.7, 2.2, {1, 2, 3}, {}, {2, 3, 3},
       {1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 2, 2, 3, 3, 3, 3, 3, 3}},
      {"per-pixel alpha, in list order", 2, 1, {0, 0, 0},
       {{{1, 2}, {100, 100}, {1, 2}, {1, 0}}, {{1, 2}, {200, 200}, {1, 2}, {0.5, 1}}}, {1, 2, 3},
       {150, 200, 150, 200, 150, 200}},
      {"empty image", 0, 3, {1, 2, 3}, {{{0, 0}, {}, {1, 1}, {1}}}, {3, 0, 3}, {}},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.name);
    array_ptr s = scene(r.width, r.height, r.background, r.layers);
    outcome o = call("layer_composite", {s.get()}, 1);
    // ASSERT leaves the test here on failure, before the checks below read o.out[0].
    ASSERT_TRUE(o.result.ok) << o.result.message;
    EXPECT_EQ(mxGetClassID(o.out[0].get()), mxUINT8_CLASS);
    EXPECT_EQ(dims_of(o.out[0].get()), r.dims);
    EXPECT_EQ(values_of(o.out[0].get()), r.expected);
  }
}

// Per pixel, layer after layer, in single precision.
std::vector<double> reference_blend(std::size_t pixels, const std::vector<double>& background,
                                    const std::vector<layer_spec>& layers) {
  // One plane of `pixels` values per channel, so channel c of pixel k sits at c * pixels + k.
  std::vector<double> out(3 * pixels);
  for (std::size_t k = 0; k < pixels; ++k) {
    for (std::size_t c = 0; c < 3; ++c) {
      float acc = static_cast<float>(background[c]);
      for (const layer_spec& l : layers) {
        // A single alpha serves the whole layer; otherwise there must be one per pixel, shared by
        // the three channels.
        const float a = static_cast<float>(l.alpha.size() == 1 ? l.alpha[0] : l.alpha[k]);
        const float b = 1.0f - a;
        // A list of exactly `pixels` values is grey and feeds each channel the same value; a
        // longer one is read plane by plane.
        const float p = static_cast<float>(l.pixel.size() == pixels ? l.pixel[k] : l.pixel[c * pixels + k]);
        // Each product is stored as a float before the sum. The test compares for exact equality,
        // so another precision or order of operations could change a byte.
        const float left = b * acc, right = a * p;
        acc = left + right;
      }
      // Truncation is toward zero, so this rounds halves up only for values that are not negative:
      // -100 becomes -99.5 and then -99.
      const double v = std::trunc(static_cast<double>(acc) + 0.5);
      // Going through a signed integer and keeping the low byte wraps out-of-range values instead
      // of clamping them: 306 gives 50 and -99 gives 157.
      out[c * pixels + k] = static_cast<double>(static_cast<std::uint8_t>(static_cast<long long>(v) & 255));
    }
  }
  return out;
}

TEST_F(LayerComposite, RandomScenesMatchPlainBlending) {
  std::mt19937 gen(8);
  std::uniform_int_distribution<int> byte(0, 255);
  // Opacities outside 0 to 1 push some results below 0 or above 255, so the wrapping is exercised
  // too. Alpha 1.2 of 255 over 0 is already 306.
  std::uniform_real_distribution<double> opacity(-0.2, 1.2);
  // More pixels than one tile, and a few.
  for (const auto& [h, w] : {std::pair<mwSize, mwSize>{67, 71}, {3, 5}, {1, 4100}}) {
    const std::size_t pixels = static_cast<std::size_t>(h) * static_cast<std::size_t>(w);
    std::vector<layer_spec> layers;
    // The five layers mix the accepted shapes: 0, 2 and 4 are RGB, 1 and 3 are grey, and 3 has one
    // alpha for the whole layer while the others have one per pixel.
    for (int i = 0; i < 5; ++i) {
      layer_spec l;
      const bool rgb = i % 2 == 0, constant = i == 3;
      l.pixel_dims = rgb ? std::vector<mwSize>{h, w, 3} : std::vector<mwSize>{h, w};
      l.pixel.resize(rgb ? 3 * pixels : pixels);
      for (double& p : l.pixel) p = byte(gen);
      l.alpha_dims = constant ? std::vector<mwSize>{1, 1} : std::vector<mwSize>{h, w};
      l.alpha.resize(constant ? 1 : pixels);
      for (double& a : l.alpha) a = opacity(gen);
      layers.push_back(l);
    }
    const std::vector<double> background = {12, 140, 250};
    // scene() takes width before height, the reverse of the loop's pair and of the array
    // dimensions.
    array_ptr s = scene(static_cast<double>(w), static_cast<double>(h), background, layers);
    EXPECT_EQ(composite(s.get()), reference_blend(pixels, background, layers)) << h << "x" << w;
  }
}

TEST_F(LayerComposite, FailuresWithoutLeaks) {
  array_ptr s = scene(3, 2, {1, 2, 3}, {{{2, 3}, {1, 2, 3, 4, 5, 6}, {2, 3}, {0.5, 0.5, 0.5, 0.5, 0.5, 0.5}}});
  const std::set<std::string> seen = messages_under_faults("layer_composite", {s.get()}, 1);
  // Each of these messages must turn up at least once among the failed runs; other messages in the
  // set are not an error.
  for (const char* m : {"Error creating output mxArray.", "Error getting data pointer to output mxArray.",
                        "Error allocating temp buffer."})
    EXPECT_TRUE(seen.count(m)) << m;
  // A failing second layer releases the output and the accumulator.
  array_ptr bad = scene(3, 2, {1, 2, 3}, {{{2, 3}, {1, 2, 3, 4, 5, 6}, {1, 1}, {1}}, {{2, 2}, {}, {1, 1}, {1}}});
  // The first layer fits the 2x3 image, so the call is refused only on reaching the second, whose
  // four pixels match neither 6 nor 18.
  outcome o = call("layer_composite", {bad.get()}, 1);
  EXPECT_FALSE(o.result.ok);
  EXPECT_EQ(o.result.message, "Invalid .Pixel/.Alpha field sizes.");
}

}  // namespace
