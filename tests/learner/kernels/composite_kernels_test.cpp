/*
 * Checks the kernels that are built from other kernels: sums and products over ranges of
 * positions, linear transforms and normalisation. Definitions are read from text, bound to a small
 * example set and compared with formulas worked out on dense vectors. The same list of cases
 * serves the single values, the cached rows and the copies, so a case added there is tried in each
 * of these ways. Further tests cover copying, the widths handed down to parts, swaps of examples,
 * faulty text and the written form.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kernel_test_support.h"
#include "kernels/kernel_aggregation.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_holder.h"
#include "kernels/kernel_lintransform.h"
#include "kernels/kernel_radial.h"
#include "kernels/kernel_regularized.h"

namespace marlin {

using namespace kernel_testing;

namespace {

using dense = std::vector<double>;

const int set_dim = 9;
// The third sample has no attributes. It makes the normalised dot meet a norm of 0 and gives the
// other kernels a pair without any stored value.
const std::vector<sparse> samples = {
    {{0, 1.5}, {2, -0.5}, {3, 2.0}, {5, 0.25}, {7, 1.0}},
    {{1, 0.75}, {2, 1.0}, {4, -2.0}, {5, -1.5}, {6, 3.0}},
    {},
    {{0, -1.0}, {3, 2.0}, {4, 0.5}, {8, -0.5}},
};

// Sums over from <= k < to, counted from 0, while ranges in kernel text count from 1 and include
// both ends. So "range 4 6" corresponds to the arguments 3, 6.
double dense_dot(const dense& x, const dense& y, int from, int to) {
  double s = 0;
  for (int k = from; k < to; ++k) s += x[k] * y[k];
  return s;
}

// The tolerance is relative for expected values above 1 in size and absolute below that, so an
// expected 0 can still be compared.
void expect_close(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// Pairs a definition, without the line feed that ends the heading line, with a formula for its
// value. The formula takes dense vectors of length set_dim and shares no code with the kernels
// under test.
struct composite_case {
  std::string body;
  std::function<double(const dense&, const dense&)> expected;
};

// Begins after the type line, so the same two parts can be put under a sum and under a product.
const std::string two_dot_parts =
    "number_parts 2\nrange 1 3\nrange 4 6\n@kernel\ntype dot\n@kernel\n# second\ntype dot\n";

std::vector<composite_case> composite_cases() {
  return {
      {"type aggregation\n" + two_dot_parts,
       [](const dense& x, const dense& y) {
         return dense_dot(x, y, 0, 3) + dense_dot(x, y, 3, 6);
       }},
      {"type prod_aggregation\n" + two_dot_parts,
       [](const dense& x, const dense& y) {
         return dense_dot(x, y, 0, 3) * dense_dot(x, y, 3, 6);
       }},
      // The anova part counts over the width of its range (3), not dim.
      {"type sum_aggregation\nnumber_parts 1\nrange 2 4\n@kernel\ntype anova\ngamma 0.5\ndegree "
       "2\n",
       [](const dense& x, const dense& y) {
         // A position that neither example stores still adds exp(0) = 1, which is why the width
         // counts: two empty examples give (1 + 1 + 1)^2 = 9.
         double s = 0;
         for (int k = 1; k < 4; ++k) s += std::exp(-0.5 * (x[k] - y[k]) * (x[k] - y[k]));
         return s * s;
       }},
      {"type aggregation\nnumber_parts 2\nrange 7 9\nrange 1 9\n@kernel\ntype radial\ngamma 0.1\n"
       "@kernel\ntype lin_dot\na 3\n",
       [](const dense& x, const dense& y) {
         // The ranges overlap: positions 7 to 9 enter both the radial part and the lin_dot part,
         // which covers the full width.
         double d2 = 0;
         for (int k = 6; k < 9; ++k) d2 += (x[k] - y[k]) * (x[k] - y[k]);
         return std::exp(-0.1 * d2) + 3 * dense_dot(x, y, 0, 9);
       }},
      {"type lintransform\na 2\nb 1\n@kernel\ntype dot\n",
       [](const dense& x, const dense& y) { return 2 * dense_dot(x, y, 0, 9) + 1; }},
      {"type lintransform\n@kernel\ntype polynomial\ndegree 2\n",
       [](const dense& x, const dense& y) { return std::pow(dense_dot(x, y, 0, 9) + 1, 2); }},
      {"type regularized\n# cosine\n@kernel\ntype dot\n",
       [](const dense& x, const dense& y) {
         // A product of norms that is 0 gives the value 0 instead of a division by zero. The empty
         // sample reaches this branch.
         const double p = dense_dot(x, x, 0, 9) * dense_dot(y, y, 0, 9);
         return p > 0 ? dense_dot(x, y, 0, 9) / std::sqrt(p) : 0.0;
       }},
      {"type comp\n@kernel\ntype polynomial\ndegree 3\n",
       [](const dense& x, const dense& y) {
         const double kxy = std::pow(dense_dot(x, y, 0, 9) + 1, 3);
         const double kxx = std::pow(dense_dot(x, x, 0, 9) + 1, 3);
         const double kyy = std::pow(dense_dot(y, y, 0, 9) + 1, 3);
         return kxy / std::sqrt(kxx * kyy);
       }},
      // Nested composites: a sum whose parts are a scaled dot and a
      // normalised product of two dot parts.
      {"type aggregation\nnumber_parts 2\nrange 1 4\nrange 5 9\n"
       "@kernel\ntype lintransform\na 0.5\nb -1\n@kernel\ntype dot\n"
       "@kernel\ntype reg\n@kernel\ntype prod_aggregation\nnumber_parts 2\nrange 1 2\nrange 3 5\n"
       "@kernel\ntype dot\n@kernel\ntype dot\n",
       [](const dense& x, const dense& y) {
         const double first = 0.5 * dense_dot(x, y, 0, 4) - 1;
         auto inner = [](const dense& u, const dense& v) {
           // Ranges of a nested aggregation count from the start of the outer range. Inside "range
           // 5 9", the inner "range 1 2" means positions 5 and 6 of the example (indices 4 and 5),
           // and "range 3 5" means 7 to 9 (indices 6 to 8).
           return dense_dot(u, v, 4, 6) * dense_dot(u, v, 6, 9);
         };
         const double p = inner(x, x) * inner(y, y);
         return first + (p > 0 ? inner(x, y) / std::sqrt(p) : 0.0);
       }},
  };
}

TEST(CompositeKernels, ValuesMatchIndependentFormulas) {
  auto set = make_sparse_set(samples, set_dim);
  for (const auto& c : composite_cases()) {
    // The reader starts right behind the word "@kernel", so the leading line feed closes that
    // heading line before the type line comes.
    const auto k = bound_copy(*read_kernel("\n" + c.body));
    k->init(1, set.get());
    for (std::size_t i = 0; i < samples.size(); ++i) {
      for (std::size_t j = 0; j < samples.size(); ++j) {
        const double expected =
            c.expected(to_dense(samples[i], set_dim), to_dense(samples[j], set_dim));
        const double value = k->calculate_K(static_cast<int>(i), static_cast<int>(j));
        expect_close(value, expected,
                     c.body + " pair " + std::to_string(i) + "," + std::to_string(j));
      }
    }
  }
}

// Steps trained side by side each bind a copy: it must give the original's
// every value to the bit, numbers that print short included.
TEST(KernelCopy, ACopyComputesTheOriginalsValuesOnItsOwnCache) {
  std::vector<std::string> definitions;
  for (const composite_case& c : composite_cases()) definitions.push_back(c.body);
  // More digits than a stream prints by default, so a copy made through such text would lose some
  // of them and fail the comparison of bits below.
  definitions.push_back("type radial\ngamma 0.12345678901234567\n");
  definitions.push_back(
      "type aggregation\nnumber_parts 2\nrange 1 5\nrange 6 9\n@kernel\ntype radial\ngamma "
      "0.3333333333333333\n@kernel\ntype lintransform\na 0.7071067811865476\n@kernel\ntype "
      "anova\ngamma 1.2345678912345\ndegree 3\n");
  const std::unique_ptr<example_set> set = make_sparse_set(samples, set_dim);
  for (const std::string& body : definitions) {
    const kernel_holder read = read_kernel(body);
    // Copying the holder must produce a second kernel object of the same dynamic type, not a
    // second reference to the first. The checks below look at address, type and written text in
    // turn.
    const kernel_holder copy = read;
    ASSERT_NE(copy.get(), read.get()) << body;
    EXPECT_EQ(typeid(*copy), typeid(*read)) << body;
    EXPECT_EQ(written(*copy), written(*read)) << body;
    bound_kernel original(*read), other(*copy);
    original.init(1, set.get());
    other.init(1, set.get());
    for (int i = 0; i < set->size(); ++i) {
      // Both rows are fetched before they are compared. Different addresses show that each bound
      // kernel fills a cache of its own, so equal numbers are not just the same memory read twice.
      const double* mine = other.cache().get_row(i);
      const double* theirs = original.cache().get_row(i);
      EXPECT_NE(mine, theirs);
      for (int j = 0; j < set->size(); ++j) {
        EXPECT_TRUE(same_bits(mine[j], theirs[j])) << body << " at " << i << "," << j;
        EXPECT_TRUE(same_bits(other.calculate_K(i, j), original.calculate_K(i, j)))
            << body << " at " << i << "," << j;
      }
    }
  }
}

// A composite's copy owns copies of its parts: changing them leaves the
// original as it was. Kernels whose text would not read back (a part left
// out) are copied as well.
TEST(KernelCopy, ACompositeCopyHasPartsOfItsOwn) {
  const kernel_holder read = read_kernel(
      "type lintransform\na 2\n@kernel\ntype aggregation\nnumber_parts 1\nrange 1 3\n"
      "@kernel\ntype radial\ngamma 0.5\n");
  kernel_holder copy = read;
  // Goes down two levels, from the transform to its aggregation and on to the radial part. A copy
  // that shared any of these levels would let the new gamma reach the original.
  auto& sub = dynamic_cast<kernel_aggregation&>(*dynamic_cast<kernel_lintransform&>(*copy).sub);
  dynamic_cast<kernel_radial&>(*sub.parts[0]).gamma = 4;
  const auto& original_sub =
      dynamic_cast<kernel_aggregation&>(*dynamic_cast<kernel_lintransform&>(*read).sub);
  EXPECT_EQ(dynamic_cast<kernel_radial&>(*original_sub.parts[0]).gamma, 0.5);
  EXPECT_NE(&*sub.parts[0], &*original_sub.parts[0]);

  // With no subkernel set, the transform contributes only its constant, so calc gives b = 0.25.
  // Such a kernel is written with a "not defined" placeholder, and clone has to keep the gap as it
  // is.
  kernel_lintransform without_sub;
  without_sub.b = 0.25;
  const kernel_holder lone = without_sub.clone();
  owned_example x(samples[0]);
  EXPECT_EQ(lone->calc(x.ex, x.ex), 0.25);
  EXPECT_EQ(written(*lone), written(without_sub));
}

TEST(CompositeKernels, ValuesBeforeInitGrowTheWorkBuffers) {
  // No init comes before calc, so no example set has told the kernel how much room its parts need;
  // it has to make that room during the call. For these samples the parts give -1.5 and 4, in sum
  // 2.5.
  const auto k = bound_copy(*read_kernel("\ntype aggregation\n" + two_dot_parts));
  owned_example x(samples[0]);
  owned_example y(samples[3]);
  const dense dx = to_dense(samples[0], set_dim);
  const dense dy = to_dense(samples[3], set_dim);
  EXPECT_EQ(k->calc(x.ex, y.ex), dense_dot(dx, dy, 0, 3) + dense_dot(dx, dy, 3, 6));
}

// A value can be reached in two ways, through a whole cached row or through calculate_K for one
// pair. They have to agree for each case, the empty example included.
TEST(CompositeKernels, RowsOfCompositesEqualTheirValues) {
  auto set = make_sparse_set(samples, set_dim);
  for (const auto& c : composite_cases()) {
    const auto k = bound_copy(*read_kernel("\n" + c.body));
    k->init(1, set.get());
    for (int i = 0; i < set->size(); ++i) {
      const double* row = k->cache().get_row(i);
      for (int j = 0; j < set->size(); ++j) {
        expect_close(row[j], k->calculate_K(i, j), c.body + " row " + std::to_string(i));
      }
    }
  }
}

TEST(CompositeKernels, BindingGivesPartsTheirRangeWidth) {
  auto set = make_sparse_set(samples, set_dim);
  const auto read = read_kernel(
      "\ntype aggregation\nnumber_parts 2\nrange 2 4\nrange 3 9\n@kernel\ntype dot\n@kernel\ntype "
      "dot\n");
  bound_kernel k(*read);
  k.init(4, set.get());
  // The formula is the bound kernel's own copy of the definition, and init sets the widths there.
  // A part gets last - first + 1: 4 - 2 + 1 = 3 and 9 - 3 + 1 = 7.
  const auto& agg = dynamic_cast<const kernel_aggregation&>(k.formula());
  ASSERT_EQ(agg.parts.size(), 2u);
  EXPECT_EQ(agg.parts[0]->get_dim(), 3);
  EXPECT_EQ(agg.parts[1]->get_dim(), 7);
  EXPECT_EQ(k.get_dim(), set_dim);
  EXPECT_EQ(k.get_examples(), set.get());
  EXPECT_EQ(k.cache().slots().get_rows_count(), set->size());
  // Binding changes the bound kernel's own copy only.
  EXPECT_EQ(dynamic_cast<const kernel_aggregation&>(*read).parts[0]->get_dim(), 0);

  // A transform or a normalisation has no range of its own, so its inner kernel gets the full
  // width of the set. The anova kernel depends on that number for its count of positions.
  const auto lin =
      bound_copy(*read_kernel("\ntype lintransform\n@kernel\ntype anova\ngamma 1\ndegree 1\n"));
  lin->init(2, set.get());
  EXPECT_EQ(dynamic_cast<const kernel_lintransform&>(lin->formula()).sub->get_dim(), set_dim);

  const auto reg =
      bound_copy(*read_kernel("\ntype regularized\n@kernel\ntype anova\ngamma 1\ndegree 1\n"));
  reg->init(2, set.get());
  EXPECT_EQ(dynamic_cast<const kernel_regularized&>(reg->formula()).inner->get_dim(), set_dim);
}

TEST(CompositeKernels, EmptyNestedSectionIsAPlainDotPart) {
  // The first "@kernel" is followed at once by the next one, which makes an empty section and so a
  // plain dot. Over "range 1 1" it gives 2 * 2 = 4, and the zero part adds nothing.
  auto k = read_kernel(
      "\ntype aggregation\nnumber_parts 2\nrange 1 1\nrange 2 2\n@kernel\n@kernel\ntype zero\n");
  auto& agg = dynamic_cast<kernel_aggregation&>(*k);
  EXPECT_NE(dynamic_cast<kernel_dot*>(agg.parts[0].get()), nullptr);
  owned_example x({{0, 2.0}, {1, 5.0}});
  EXPECT_EQ(k->calc(x.ex, x.ex), 4.0);
}

TEST(CompositeKernels, ReadingStopsAtTheSectionAfterTheLastPart) {
  std::istringstream in(
      "\ntype lintransform\na 1\n@kernel\ntype radial\ngamma 1\n\n@examples\n1 1\n");
  kernel_container container;
  in >> container;
  // The nested reader passes over the empty line but leaves the next heading unread, so whoever
  // reads the following section finds its whole word.
  std::string word;
  in >> word;
  EXPECT_EQ(word, "@examples");
  EXPECT_EQ(container.is_linear, 0);
}

TEST(RegularizedKernel, DiagonalIsExactlyOneAndZeroNormsGiveZeroRows) {
  auto set = make_sparse_set(samples, set_dim);
  // With this inner kernel even the empty example has a norm above 0, as (0 + 1)^3 = 1. The zero
  // norm is tested further down with a dot inside.
  const auto k =
      bound_copy(*read_kernel("\ntype regularized\n@kernel\ntype polynomial\ndegree 3\n"));
  k->init(1, set.get());
  // One number per example, the square root of the inner kernel's value of the example with
  // itself, in the order of the set.
  const std::vector<double>& norms = k->binding().per_example();
  ASSERT_EQ(norms.size(), samples.size());
  for (int i = 0; i < set->size(); ++i) {
    const svm_example x = set->get_example(i);
    EXPECT_EQ(
        norms[i],
        std::sqrt(std::pow(
            dense_dot(to_dense(samples[i], set_dim), to_dense(samples[i], set_dim), 0, 9) + 1, 3)));
    // In a cached row the diagonal has to be 1 to the last bit. The direct value below is only
    // held to the tolerance, since a quotient of rounded numbers may miss 1 slightly.
    EXPECT_EQ(k->cache().get_row(i)[i], 1.0);
    expect_close(k->calc(x, x), 1.0, "self value");
  }
  // A dot inner kernel: the example without attributes has norm 0.
  const auto cosine = bound_copy(*read_kernel("\ntype regularized\n@kernel\ntype dot\n"));
  cosine->init(1, set.get());
  const double* zero_row = cosine->cache().get_row(2);
  for (int j = 0; j < set->size(); ++j) EXPECT_EQ(zero_row[j], 0.0);
  // The zero also has to appear in the column of the empty example, seen here from the row of
  // another one.
  EXPECT_EQ(cosine->cache().get_row(0)[2], 0.0);
  EXPECT_EQ(cosine->calculate_K(2, 2), 0.0);
}

TEST(RegularizedKernel, SwapKeepsNormsAndRowsInStep) {
  auto set = make_sparse_set(samples, set_dim);
  const auto k = bound_copy(*read_kernel("\ntype regularized\n@kernel\ntype radial\ngamma 0.2\n"));
  // Radial values are 1 on the diagonal: work with a scaled inner kernel.
  const auto scaled = bound_copy(*read_kernel(
      "\ntype reg\n@kernel\ntype lintransform\na 3\n@kernel\ntype polynomial\ndegree 2\n"));
  // Every row is fetched before the swap, so the caches hold values that depend on the old order
  // and have to be rearranged too.
  for (bound_kernel* kp : {k.get(), scaled.get()}) {
    kp->init(1, set.get());
    for (int i = 0; i < set->size(); ++i) kp->cache().get_row(i);
  }
  // A copy and not a reference, because the swap changes the norms in place.
  const std::vector<double> before = k->binding().per_example();
  // The set and each kernel bound to it must swap the same pair. Norms and cached rows are found
  // by index, so leaving out one of the calls would match them with the wrong examples.
  set->swap(0, 3);
  k->swap(0, 3);
  scaled->swap(0, 3);
  EXPECT_EQ(k->binding().per_example()[0], before[3]);
  EXPECT_EQ(k->binding().per_example()[3], before[0]);
  const auto& scaled_reg = dynamic_cast<const kernel_regularized&>(scaled->formula());
  for (int i = 0; i < set->size(); ++i) {
    const svm_example x = set->get_example(i);
    // Computed afresh from the examples in their new order. The scaled kernel can reveal a missed
    // swap: its norms for samples 0 and 3 are sqrt(3) * 8.5625 and sqrt(3) * 6.5, while the radial
    // ones are all 1.
    const double v = scaled_reg.inner->calc(x, x);
    EXPECT_EQ(scaled->binding().per_example()[i], v > 0 ? std::sqrt(v) : 0.0);
    for (bound_kernel* kp : {k.get(), scaled.get()}) {
      const double* row = kp->cache().get_row(i);
      for (int j = 0; j < set->size(); ++j)
        expect_close(row[j], kp->calculate_K(i, j), "after swap");
    }
  }
}

TEST(CompositeKernels, FaultyDefinitionsFailWithTheirMessages) {
  struct fixture {
    std::string body;
    std::string message;
  };
  // Shared by two cases: a range given before number_parts, and one range more than number_parts
  // allows.
  const std::string too_much =
      "too much ranges defined in aggregation kernel or 'number_parts' not given.";
  const std::vector<fixture> cases = {
      {"type aggregation\nrange 1 2\n", too_much},
      {"type aggregation\nnumber_parts 1\nrange 1 2\nrange 3 4\n", too_much},
      {"type aggregation\nnumber_parts 2\nnumber_parts 2\n",
       "Parameter 'number_parts' cannot be defined twice."},
      {"type aggregation\nnumber_parts 0\n", "Invalid value for parameter 'number_parts'."},
      {"type prod_aggregation\nnumber_parts -3\n", "Invalid value for parameter 'number_parts'."},
      {"type aggregation\nnumber_parts 1\nparts 2\n", "Unknown parameter in aggregation kernel."},
      {"type aggregation\nnumber_parts 2\nrange 1 2\nrange 3 4\n@kernel\ntype dot\n@examples\n",
       "Could not find enough kernel parts for aggregation kernel."},
      // Input that ends before all nested sections.
      {"type aggregation\nnumber_parts 2\nrange 1 2\nrange 3 4\n@kernel\ntype dot\n",
       "Could not find enough kernel parts for aggregation kernel."},
      {"type aggregation\nnumber_parts 2\nrange 1 2\n",
       "ERROR: Fewer ranges than 'number_parts' defined in aggregation kernel."},
      {"type aggregation\nnumber_parts 1\nrange 0 2\n",
       "ERROR: Invalid range in aggregation kernel."},
      {"type aggregation\nnumber_parts 1\nrange 5 4\n",
       "ERROR: Invalid range in aggregation kernel."},
      {"type aggregation\nnumber_parts many\n",
       "ERROR: Value of parameter 'number_parts' is not a number."},
      {"type aggregation\nnumber_parts 1\nrange 1 2\n@kernel\ntype polynomial\n",
       "The parameters did not contain a valid description of a polynomial kernel."},
      {"type lintransform\na -1\n", "Invalid value for parameter 'a'."},
      {"type lintransform\nb 2\nc 3\n", "Unknown parameter in lintransform kernel."},
      {"type lintransform\na 2\n@examples\n", "Could not find subkernel for lintransform kernel."},
      {"type lintransform\na 2\n", "Could not find subkernel for lintransform kernel."},
      {"type lintransform\n@kernel\ntype Dot\n", "Unknown kernel type: Dot"},
      {"type regularized\ngamma 1\n", "Unknown parameter in regularized kernel."},
      {"type regularized\n@examples\n", "Could not find inner kernel for regularized kernel."},
      {"type regularized\n  # nothing follows\n",
       "Could not find inner kernel for regularized kernel."},
  };
  for (const auto& c : cases) EXPECT_EQ(read_failure("\n" + c.body), c.message) << c.body;
}

TEST(CompositeKernels, DeepNestingIsRefused) {
  std::string body;
  // Each level opens another nested section, so the depth of the reading grows with the text. The
  // limit has to end this with an exception and not with an exhausted stack.
  for (int level = 0; level < 300; ++level) body += "type lintransform\n@kernel\n";
  body += "type dot\n";
  EXPECT_EQ(read_failure("\n" + body), "ERROR: Kernel definitions are nested too deeply.");
  // A moderate depth reads and evaluates.
  std::string moderate;
  for (int level = 0; level < 50; ++level) moderate += "type lintransform\nb 1\n@kernel\n";
  moderate += "type dot\n";
  const auto k = bound_copy(*read_kernel("\n" + moderate));
  owned_example x({{0, 2.0}});
  // The innermost dot gives 2 * 2 = 4 and each of the 50 levels adds its b of 1, with a left at 1:
  // 54.
  EXPECT_EQ(k->calc(x.ex, x.ex), 54.0);
}

TEST(CompositeKernels, WritersProduceTheirLinesAndReadBack) {
  struct fixture {
    std::string body;
    // The written form uses one name per kernel, whatever word was read: sum_aggregation becomes
    // aggregation, and reg, comp and complete_matrix become regularized. Values that were left out
    // appear with their defaults.
    std::string text;
  };
  const std::vector<fixture> cases = {
      {"type sum_aggregation\nnumber_parts 2\nrange 1 3\nrange 4 6\n@kernel\n@kernel\ntype "
       "radial\ngamma 0.5\n",
       "type aggregation\nnumber_parts 2\nrange 1 3\nrange 4 6\n@kernel\n# 1. part of aggregation "
       "kernel\n"
       "type dot\n@kernel\n# 2. part of aggregation kernel\ntype radial\ngamma 0.5\n"},
      {"type prod_aggregation\nnumber_parts 1\nrange 2 2\n@kernel\ntype zero\n",
       "type prod_aggregation\nnumber_parts 1\nrange 2 2\n@kernel\n# 1. part of aggregation "
       "kernel\ntype zero\n"},
      {"type lintransform\na 2\nb -1.5\n@kernel\ntype polynomial\ndegree 2\n",
       "type lintransform\na 2\nb -1.5\n@kernel\n# subkernel of lintransform kernel\ntype "
       "polynomial\ndegree 2\n"},
      {"type comp\n@kernel\ntype neural\n",
       "type regularized\n@kernel\n# inner kernel of regularized kernel\ntype neural\na 1\nb 1\n"},
      {"type complete_matrix\n@kernel\ntype reg\n@kernel\ntype dot\n",
       "type regularized\n@kernel\n# inner kernel of regularized kernel\n"
       "type regularized\n@kernel\n# inner kernel of regularized kernel\ntype dot\n"},
  };
  for (const auto& c : cases) {
    const auto k = read_kernel("\n" + c.body);
    EXPECT_EQ(written(*k), c.text) << c.body;
    // Reading the written text and writing it again must change nothing. This also shows that the
    // comment lines the writer adds are skipped by the reader.
    auto again = read_kernel("\n" + written(*k));
    EXPECT_EQ(written(*again), c.text) << "read back: " << c.body;
  }
}

TEST(CompositeKernels, MissingSubKernelIsWrittenAsNotDefined) {
  // Reading fails, and the container keeps the incomplete kernel.
  std::istringstream in("\ntype lintransform\na 2\n");
  kernel_container container;
  // The transform is already in the container when the search for its subkernel fails, so a = 2 is
  // still there to be written afterwards.
  EXPECT_THROW(in >> container, read_exception);
  std::ostringstream out;
  out << container;
  EXPECT_EQ(out.str(),
            "type lintransform\na 2\nb 0\n@kernel\n# subkernel of lintransform kernel\n# not "
            "defined\ntype null\n");

  kernel_regularized reg;
  EXPECT_EQ(written(reg),
            "type regularized\n@kernel\n# inner kernel of regularized kernel\n# not defined\ntype "
            "null\n");
  owned_example x({{0, 1.0}});
  // Without an inner kernel the normalised value is 0, while a transform without a subkernel gives
  // its b alone.
  EXPECT_EQ(reg.calc(x.ex, x.ex), 0.0);
  kernel_lintransform lin;
  lin.b = 0.5;
  EXPECT_EQ(lin.calc(x.ex, x.ex), 0.5);
}

TEST(CompositeKernels, BlanksAreConsumedLikeEmptyLines) {
  std::string console;
  std::unique_ptr<kernel> agg;
  std::unique_ptr<kernel> lin;
  std::unique_ptr<kernel> reg;
  {
    // The capture lives only inside this block, so its text is taken before the block ends. The
    // kernels are declared outside because they are evaluated later.
    console_capture capture;
    agg = read_kernel(
        "\ntype aggregation\n \t number_parts 1\n  \r\n\f range 2 3 # second and third\n"
        "   # indented comment\n\t\n@kernel\n  type lin_dot\n  a 2\n");
    lin = read_kernel("\ntype lintransform\n\t a 3\r\n \n @kernel\n");
    reg = read_kernel("\ntype regularized \t\n  # comment\r\n \f\n@kernel\ntype zero\n");
    console = capture.text();
  }
  // A blank or an indented comment taken for a keyword could leave a message here, so silence is
  // part of the result.
  EXPECT_EQ(console, "");
  owned_example x({{0, 5.0}, {1, 2.0}, {2, 3.0}});
  // "range 2 3" picks the values 2 and 3, and lin_dot doubles their sum of squares: 2 * 13 = 26.
  // The transform below ends in an empty section, a plain dot with 25 + 4 + 9 = 38.
  EXPECT_EQ(agg->calc(x.ex, x.ex), 2 * (4.0 + 9.0));
  EXPECT_EQ(lin->calc(x.ex, x.ex), 3 * 38.0);
  EXPECT_NE(dynamic_cast<kernel_regularized&>(*reg).inner.get(), nullptr);
}

}  // namespace

}  // namespace marlin
