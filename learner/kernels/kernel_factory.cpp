/*
 * Turns the type word of a kernel definition into a new kernel object by testing it against the
 * known words in turn.
 */
#include "kernels/kernel_factory.h"

#include "kernels/kernel_aggregation.h"
#include "kernels/kernel_anova.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_exponential.h"
#include "kernels/kernel_fourier.h"
#include "kernels/kernel_lintransform.h"
#include "kernels/kernel_neural.h"
#include "kernels/kernel_polynomial.h"
#include "kernels/kernel_precomputed.h"
#include "kernels/kernel_radial.h"
#include "kernels/kernel_regularized.h"
#include "kernels/kernel_user.h"
#include "kernels/kernel_zero.h"

namespace marlin {

// The word for a class should be the one its output writes after "type", as "dot" is for
// kernel_dot, so that a written definition names its own type.
std::unique_ptr<kernel> create_kernel(const std::string& w) {
  if (w == "dot") return std::make_unique<kernel_dot>();
  if (w == "lin_dot") return std::make_unique<kernel_lin_dot>();
  if (w == "polynomial") return std::make_unique<kernel_polynomial>();
  if (w == "radial") return std::make_unique<kernel_radial>();
  if (w == "neural") return std::make_unique<kernel_neural>();
  if (w == "anova") return std::make_unique<kernel_anova>();
  if (w == "fourier") return std::make_unique<kernel_fourier>();
  if (w == "reg_fourier") return std::make_unique<kernel_reg_fourier>();
  if (w == "exponential") return std::make_unique<kernel_exponential>();
  // All four words give the same class, and the word is not passed on, so the object cannot tell
  // which was used.
  if (w == "complete_matrix" || w == "comp" || w == "regularized" || w == "reg")
    return std::make_unique<kernel_regularized>();
  if (w == "aggregation" || w == "sum_aggregation") return std::make_unique<kernel_aggregation>();
  if (w == "prod_aggregation") return std::make_unique<kernel_prod_aggregation>();
  if (w == "zero") return std::make_unique<kernel_zero>();
  if (w == "precomputed") return std::make_unique<kernel_precomputed>();
  if (w == "lintransform") return std::make_unique<kernel_lintransform>();
  if (w == "user") return std::make_unique<kernel_user>();
  if (w == "user2") return std::make_unique<kernel_user2>();
  // Callers must test for null before they use the result.
  return nullptr;
}

}  // namespace marlin
