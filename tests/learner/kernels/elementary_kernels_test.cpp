/*
 * Checks kernels built from parameter text against reference formulas, values worked by hand,
 * error messages and written text. A body such as "type radial\ngamma 0.3\n" goes through
 * read_kernel, which gets a newline in front of it. The value test then copies the kernel into a
 * bound one and initialises it on a shared sparse set, while the other tests use the kernel as
 * read. The sparse kernels skip absent coordinates, so the references run over dense vectors
 * padded to the set's dimension. Kernels that depend on the dimension need it before calc, from
 * init, set_dimension or set_dim.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "kernel_test_support.h"
#include "kernels/kernel_anova.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_exponential.h"
#include "kernels/kernel_fourier.h"
#include "kernels/kernel_neural.h"
#include "kernels/kernel_polynomial.h"
#include "kernels/kernel_radial.h"
#include "kernels/kernel_user.h"
#include "kernels/kernel_zero.h"

namespace marlin {

using namespace kernel_testing;

namespace {

using dense = std::vector<double>;
using formula = std::function<double(const dense&, const dense&)>;

// The loop runs to x's length, so y must be at least as long. The callers pad both to set_dim with
// to_dense.
double dense_dot(const dense& x, const dense& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += x[k] * y[k];
  return s;
}

double dense_dist2(const dense& x, const dense& y) {
  double s = 0;
  for (std::size_t k = 0; k < x.size(); ++k) s += (x[k] - y[k]) * (x[k] - y[k]);
  return s;
}

// The reg_fourier references need this ten-decimal value. With full pi the argument of the cosine
// would move by about 9e-11 times d, which can exceed the 1e-12 tolerance of expect_close.
const double reg_pi = 3.1415926535;

// The body lacks the leading newline that the test puts in front of it. The formula receives two
// dense vectors of set_dim values.
struct kernel_case {
  std::string body;
  formula expected;
};

// Pairs each parameter text with an independent formula. Some entries pin down defaults and
// limits: lin_dot without a and b is the plain dot product, degree 0 and degree -2 both give the
// constant 1, and type user gives the dot product whatever its parameters are.
std::vector<kernel_case> formula_cases() {
  return {
      {"type dot\n", dense_dot},
      {"type lin_dot\na 2\nb 1\n",
       [](const dense& x, const dense& y) { return 2 * dense_dot(x, y) + 1; }},
      {"type lin_dot\n", dense_dot},
      {"type polynomial\ndegree 3\n",
       [](const dense& x, const dense& y) { return std::pow(dense_dot(x, y) + 1, 3); }},
      {"type polynomial\ndegree 0\n", [](const dense&, const dense&) { return 1.0; }},
      {"type polynomial\ndegree -2\n", [](const dense&, const dense&) { return 1.0; }},
      {"type radial\ngamma 0.3\n",
       [](const dense& x, const dense& y) { return std::exp(-0.3 * dense_dist2(x, y)); }},
      {"type neural\n",
       [](const dense& x, const dense& y) { return std::tanh(dense_dot(x, y) + 1); }},
      {"type neural\na 0.5\nb -0.25\n",
       [](const dense& x, const dense& y) { return std::tanh(0.5 * dense_dot(x, y) - 0.25); }},
      {"type anova\ngamma 0.7\ndegree 2\n",
       [](const dense& x, const dense& y) {
         // A coordinate absent from both examples still adds exp(0) = 1, so the sum depends on the
         // dimension: two empty examples give 9 * 9 = 81 at dimension 9.
         double s = 0;
         for (std::size_t k = 0; k < x.size(); ++k)
           s += std::exp(-0.7 * (x[k] - y[k]) * (x[k] - y[k]));
         return s * s;
       }},
      {"type exponential\nlambda 0.6\n",
       [](const dense& x, const dense& y) {
         double s = 0;
         // The weight depends on the position k itself, not on the rank among the stored values:
         // index 2 weighs 0.6^2 = 0.36 even if index 1 is absent.
         for (std::size_t k = 0; k < x.size(); ++k) s += std::pow(0.6, k) * x[k] * y[k];
         return s;
       }},
      {"type exponential\nlambda 1\n", dense_dot},
      {"type exponential\nlambda 0\n", [](const dense& x, const dense& y) { return x[0] * y[0]; }},
      {"type fourier\nn 2\n",
       [](const dense& x, const dense& y) {
         double v = 1;
         for (std::size_t k = 0; k < x.size(); ++k) {
           const double d = x[k] - y[k];
           // At d = 0 both sines are 0 and the quotient would be NaN, so the factor there is n,
           // here 2. The 2.5 is n + 0.5.
           v *= d == 0 ? 2.0 : std::sin(2.5 * d) / std::sin(d / 2);
         }
         return v;
       }},
      {"type reg_fourier\nQ 0.3\n",
       [](const dense& x, const dense& y) {
         double v = 1;
         for (std::size_t k = 0; k < x.size(); ++k) {
           const double d = x[k] - y[k];
           // With q = 0.3, 0.09 is q squared and 0.6 is 2q. A coordinate with d = 0, absent ones
           // included, gives 0.91 / (2 * 0.49), about 0.929, and so it still changes the product.
           v *= (1 - 0.09) / (2 * (1 - 0.6 * std::cos(reg_pi * d) + 0.09));
         }
         return v;
       }},
      {"type zero\n", [](const dense&, const dense&) { return 0.0; }},
      {"type user\nparam_f_1 9\n", dense_dot},
      {"type user2\nparam_i 4 2\n", dense_dist2},
  };
}

// One-sided, common and absent coordinates; the set's dim (9) is larger
// than any stored index (the largest is 6).
const int set_dim = 9;
// Examples 0 and 1 share only indices 2 and 5, so their dot product is -0.5 - 0.375 = -0.875. The
// empty example tests a walk with nothing stored on one side, or on both when paired with itself.
const std::vector<sparse> samples = {
    {{0, 1.5}, {2, -0.5}, {3, 2.0}, {5, 0.25}},
    {{1, 0.75}, {2, 1.0}, {5, -1.5}, {6, 3.0}},
    {},
    {{0, -1.0}, {3, 2.0}, {6, 0.5}},
};

// The tolerance is relative for large values and absolute for values below 1: an expected 500
// allows 5e-10, an expected 0.001 allows 1e-12.
void expect_close(double actual, double expected, const std::string& what) {
  EXPECT_NEAR(actual, expected, 1e-12 * std::max(1.0, std::fabs(expected))) << what;
}

// Every ordered pair is tested, an example with itself included. Only the comparison with the
// formula has a tolerance, since the dense sum may round differently from the sparse one.
TEST(ElementaryKernels, ValuesMatchDenseFormulasAfterInit) {
  auto set = make_sparse_set(samples, set_dim);
  for (const auto& c : formula_cases()) {
    auto k = bound_copy(*read_kernel("\n" + c.body));
    // Init binds the copy to the set and gives it the set's dimension, which anova and the fourier
    // kinds need to account for absent coordinates.
    k->init(1, set.get());
    EXPECT_EQ(k->get_dim(), set_dim);
    for (std::size_t i = 0; i < samples.size(); ++i) {
      std::vector<double> row(samples.size());
      k->compute_row(static_cast<int>(i), row.data());
      for (std::size_t j = 0; j < samples.size(); ++j) {
        const double expected =
            c.expected(to_dense(samples[i], set_dim), to_dense(samples[j], set_dim));
        const std::string what = c.body + " pair " + std::to_string(i) + "," + std::to_string(j);
        const double value =
            k->calc(set->get_example(static_cast<int>(i)), set->get_example(static_cast<int>(j)));
        expect_close(value, expected, what);
        // Looking a value up by index, computing a whole row and calling calc must give the same
        // double, so these two checks are exact.
        EXPECT_EQ(k->calculate_K(static_cast<int>(i), static_cast<int>(j)), value) << what;
        EXPECT_EQ(row[j], value) << what;
      }
    }
  }
}

// The inputs are mostly fractions that a double holds exactly, which allows EXPECT_EQ instead of a
// tolerance.
TEST(ElementaryKernels, ExactValuesWorkedByHand) {
  auto set = make_sparse_set(samples, set_dim);
  owned_example x(samples[0]);
  owned_example empty({});
  // Two separate examples with equal contents make every difference 0 without passing the same
  // object twice.
  owned_example same_a({{1, 0.5}, {4, 2.0}});
  owned_example same_b({{1, 0.5}, {4, 2.0}});

  auto radial = read_kernel("\ntype radial\ngamma 3\n");
  EXPECT_EQ(radial->calc(x.ex, x.ex), 1.0);

  auto fourier = read_kernel("\ntype fourier\nN 3\n");
  // The kernel is not bound to a set, so the dimension must be given by hand. Each of the 9
  // coordinates then has d = 0 and contributes the factor 3, giving 3^9 = 19683.
  fourier->set_dimension(set->dim());
  EXPECT_EQ(fourier->calc(same_a.ex, same_b.ex), std::pow(3.0, set_dim));

  auto anova = read_kernel("\ntype anova\ngamma 5\ndegree 3\n");
  anova->set_dimension(set->dim());
  EXPECT_EQ(anova->calc(empty.ex, empty.ex), 729.0);  // 9^3

  // x.x = 2.25 + 0.25 + 4 + 0.0625 = 6.5625
  auto lin = read_kernel("\ntype lin_dot\na 2\nb 1\n");
  // 2 * 6.5625 + 1 = 14.125.
  EXPECT_EQ(lin->calc(x.ex, x.ex), 14.125);
  auto poly = read_kernel("\ntype polynomial\ndegree 2\n");
  // The kernel adds 1 before raising to the power, so the base is 6.5625 + 1 = 7.5625.
  EXPECT_EQ(poly->calc(x.ex, x.ex), 7.5625 * 7.5625);
  // Only index 0 has weight lambda^0 = 1.
  auto exp0 = read_kernel("\ntype exponential\nlambda 0\n");
  EXPECT_EQ(exp0->calc(x.ex, x.ex), 2.25);
  auto neural = read_kernel("\ntype neural\n");
  // The dot product with an empty example is 0, which leaves tanh(b) with the default b = 1.
  EXPECT_EQ(neural->calc(empty.ex, x.ex), std::tanh(1.0));
}

TEST(ElementaryKernels, DimensionDependentKernelsCountOnlyWhatTheyAreBoundTo) {
  // Before init dim is 0: absent coordinates contribute nothing, and when
  // the examples are wider than dim the remainder is negative.
  owned_example x({{0, 1.0}, {3, 1.0}});
  owned_example y({{0, 1.0}});
  auto anova = read_kernel("\ntype anova\ngamma 1\ndegree 1\n");
  EXPECT_EQ(anova->get_dim(), 0);
  // Present: index 0 (d = 0 -> 1) and 3 (d = 1 -> e^-1), then 0 - 2.
  EXPECT_DOUBLE_EQ(anova->calc(x.ex, y.ex), 1.0 + std::exp(-1.0) - 2.0);
  auto fourier = read_kernel("\ntype fourier\nN 4\n");
  // Index 0 has d = 0 and gives N = 4, index 3 has d = 1 and gives sin(4.5) / sin(0.5). The
  // dimension is still 0, so no factor is added for absent coordinates.
  EXPECT_DOUBLE_EQ(fourier->calc(x.ex, y.ex), 4.0 * (std::sin(4.5) / std::sin(0.5)));
  auto reg = read_kernel("\ntype reg_fourier\nq 0.5\n");
  reg->set_dim(4);
  // Two present factors (d = 0 and d = 1), then two remaining at d = 0.
  const double at_zero = 1.5 / (0.5 * 2);
  // For q = 0.5 and d = 1 the cosine is -1, so the factor is 0.75 / (2 * 2.25) = 1/6. At d = 0 it
  // is 0.75 / (2 * 0.25) = 1.5, the value of at_zero.
  const double at_one = 0.75 / ((1 - std::cos(reg_pi) * 1.0 + 0.25) * 2);
  EXPECT_DOUBLE_EQ(reg->calc(x.ex, y.ex), at_zero * at_one * at_zero * at_zero);
}

TEST(ElementaryKernels, MissingRequiredKeywordsFailWithTheTypeMessage) {
  struct fixture {
    std::string body;
    std::string message;
  };
  // Each body either lacks a required keyword, has a value out of range or names an index outside
  // 0 to 99. For "param_i -1 x" the index message must come although the value is not a number
  // either.
  const std::vector<fixture> cases = {
      {"type polynomial\n# no degree\n",
       "The parameters did not contain a valid description of a polynomial kernel."},
      {"type radial\n", "The parameters did not contain a valid description of a radial kernel."},
      {"type anova\ngamma 1\n",
       "The parameters did not contain a valid description of an anova kernel."},
      {"type anova\ndegree 1\n",
       "The parameters did not contain a valid description of an anova kernel."},
      {"type exponential\n@examples\n",
       "The parameters did not contain a valid description of an exponential kernel."},
      {"type fourier\nM 3\n",
       "The parameters did not contain a valid description of a fourier kernel."},
      {"type reg_fourier\nq 1\n",
       "The parameters did not contain a valid description of a regularized fourier kernel."},
      {"type reg_fourier\nq 0\nq -0.5\n",
       "The parameters did not contain a valid description of a regularized fourier kernel."},
      // The last q is kept, so a valid one followed by q 1 would divide by
      // zero, and q 2 would make every absent coordinate's factor negative.
      {"type reg_fourier\nq 0.3\nq 1\n",
       "The parameters did not contain a valid description of a regularized fourier kernel."},
      {"type reg_fourier\nq 0.5\nq 2\n",
       "The parameters did not contain a valid description of a regularized fourier kernel."},
      {"type radial\ngamma 0\nbogus\n", "ERROR: Gamma must be > 0."},
      {"type radial\ngamma 1\ngamma -2\n", "ERROR: Gamma must be > 0."},
      {"type user2\nparam_i 100 5\n", "Illegal parameter index for param_i."},
      {"type user2\nparam_i -1 x\n", "Illegal parameter index for param_i."},
      {"type user2\nparam_f 100 0.5\n", "Illegal parameter index for param_f."},
  };
  for (const auto& c : cases) {
    std::string console;
    // The failure message is returned and the console output lands in the string, so both can be
    // checked from one read.
    EXPECT_EQ(read_failure("\n" + c.body, &console), c.message) << c.body;
    // The gamma check fires before the next line is looked at.
    EXPECT_EQ(console.find("bogus"), std::string::npos) << c.body;
  }
}

TEST(ElementaryKernels, ReaderDefaultsAndSpecialRules) {
  auto lin = read_kernel("\ntype lin_dot\n");
  // The cast to a reference throws if the reader built another type, so a wrong type fails the
  // test too.
  EXPECT_EQ(dynamic_cast<kernel_lin_dot&>(*lin).a, 1.0);
  EXPECT_EQ(dynamic_cast<kernel_lin_dot&>(*lin).b, 0.0);
  auto neural = read_kernel("\ntype neural\n");
  EXPECT_EQ(dynamic_cast<kernel_neural&>(*neural).a, 1.0);
  EXPECT_EQ(dynamic_cast<kernel_neural&>(*neural).b, 1.0);

  // A q out of range is no error by itself; what counts is the last one, here 0.25.
  auto reg = read_kernel("\ntype reg_fourier\nq 2\nq 0.25\n");
  EXPECT_EQ(dynamic_cast<kernel_reg_fourier&>(*reg).q, 0.25);
  auto fourier = read_kernel("\ntype fourier\nn 3\n");
  EXPECT_EQ(dynamic_cast<kernel_fourier&>(*fourier).N, 3);

  auto user2 = read_kernel("\ntype user2\nparam_f 3 0.5\nparam_i 99 -4\n");
  auto& u2 = dynamic_cast<kernel_user2&>(*user2);
  EXPECT_EQ(u2.number_param, 100);
  EXPECT_EQ(u2.param_f[3], 0.5);
  EXPECT_EQ(u2.param_i[99], -4);
  EXPECT_EQ(u2.param_f[2], 0.0);

  // The numbers in these keywords start at 1, so param_i_5 fills param_i[4]. There are five of
  // each, and param_i_6 must leave the values already read as they are.
  auto user = read_kernel("\ntype user\nparam_i_5 8\nparam_f_1 -1.5\nparam_i_6 1\n");
  auto& u = dynamic_cast<kernel_user&>(*user);
  EXPECT_EQ(u.param_i[4], 8);
  EXPECT_EQ(u.param_f[0], -1.5);

  // Constructor values of the types that keep them.
  EXPECT_EQ(written(kernel_fourier()), "type fourier\nN 1\n");
  EXPECT_EQ(written(kernel_reg_fourier()), "type reg_fourier\nq 0.5\n");
}

// The written text is a normal form: defaults are spelled out, keywords get a fixed order and
// case, and numbers keep six significant digits, so 0.123456789 becomes 0.123457.
TEST(ElementaryKernels, WritersProduceTheirLines) {
  struct fixture {
    std::string body;
    std::string text;
  };
  const std::vector<fixture> cases = {
      {"type dot\n", "type dot\n"},
      {"type lin_dot\na 2\nb 1\n", "type lin_dot\na 2\nb 1\n"},
      {"type polynomial\ndegree 3\n", "type polynomial\ndegree 3\n"},
      {"type radial\ngamma 0.123456789\n", "type radial\ngamma 0.123457\n"},
      {"type neural\na 0.5\n", "type neural\na 0.5\nb 1\n"},
      {"type anova\ndegree 2\ngamma 1e-7\n", "type anova\ngamma 1e-07\ndegree 2\n"},
      {"type exponential\nlambda 0.25\n", "type exponential\nlambda 0.25\n"},
      {"type fourier\nn 5\n", "type fourier\nN 5\n"},
      {"type reg_fourier\nQ 0.75\n", "type reg_fourier\nq 0.75\n"},
      {"type zero\n", "type zero\n"},
      {"type user\nparam_i_3 4\nparam_f_2 2.5\n",
       "type user\nparam_i_1 0\nparam_i_2 0\nparam_i_3 4\nparam_i_4 0\nparam_i_5 0\n"
       "param_f_1 0\nparam_f_2 2.5\nparam_f_3 0\nparam_f_4 0\nparam_f_5 0\n"},
  };
  for (const auto& c : cases) {
    auto k = read_kernel("\n" + c.body);
    EXPECT_EQ(written(*k), c.text) << c.body;
    // Digits may be lost in the first writing but not in later ones: reading the text and writing
    // it again must reproduce it.
    auto again = read_kernel("\n" + written(*k).substr(0));
    EXPECT_EQ(written(*again), c.text) << "read back: " << c.body;
  }
}

// All 100 entries of param_i come first, then all 100 of param_f, zeros included. Giving one entry
// of each at different indices shows up arrays or positions that were mixed up.
TEST(ElementaryKernels, User2WritesBothArraysAndReadsThemBack) {
  auto k = read_kernel("\ntype user2\nparam_i 7 3\nparam_f 0 -0.5\n");
  std::string expected = "type user2\n";
  for (int i = 0; i < 100; ++i)
    expected += "param_i " + std::to_string(i) + " " + (i == 7 ? "3" : "0") + "\n";
  for (int i = 0; i < 100; ++i)
    expected += "param_f " + std::to_string(i) + " " + (i == 0 ? "-0.5" : "0") + "\n";
  EXPECT_EQ(written(*k), expected);
  auto again = read_kernel("\n" + written(*k));
  EXPECT_EQ(written(*again), expected);
}

}  // namespace

}  // namespace marlin
