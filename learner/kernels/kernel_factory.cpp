#include "kernels/kernel_factory.h"

#include "kernels/kernel_aggregation.h"
#include "kernels/kernel_anova.h"
#include "kernels/kernel_dot.h"
#include "kernels/kernel_exponential.h"
#include "kernels/kernel_fourier.h"
#include "kernels/kernel_lintransform.h"
#include "kernels/kernel_neural.h"
#include "kernels/kernel_polynomial.h"
#include "kernels/kernel_radial.h"
#include "kernels/kernel_regularized.h"
#include "kernels/kernel_user.h"
#include "kernels/kernel_zero.h"

kernel* create_kernel(const std::string& w) {
  if (w == "dot") return new kernel_dot;
  if (w == "lin_dot") return new kernel_lin_dot;
  if (w == "polynomial") return new kernel_polynomial;
  if (w == "radial") return new kernel_radial;
  if (w == "neural") return new kernel_neural;
  if (w == "anova") return new kernel_anova;
  if (w == "fourier") return new kernel_fourier;
  if (w == "reg_fourier") return new kernel_reg_fourier;
  if (w == "exponential") return new kernel_exponential;
  if (w == "complete_matrix" || w == "comp" || w == "regularized" || w == "reg")
    return new kernel_regularized;
  if (w == "aggregation" || w == "sum_aggregation") return new kernel_aggregation;
  if (w == "prod_aggregation") return new kernel_prod_aggregation;
  if (w == "zero") return new kernel_zero;
  if (w == "lintransform") return new kernel_lintransform;
  if (w == "user") return new kernel_user;
  if (w == "user2") return new kernel_user2;
  return nullptr;
}
