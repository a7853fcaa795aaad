// A first look at the library. Like any application, this program is linked only with the core, which loads the kernel
// library from its own folder and calls it by name.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <vector>

#include "frame/core/level1.h"
#include "ryn/module.h"
#include "standin/library.h"

using namespace ryn;

namespace {

bool report(const char* what, double error, double tolerance) {
  std::printf("%-52s error %.1e\n", what, error);
  return error <= tolerance;
}

/// A sine and a cosine sampled over a whole period are orthogonal, and each has the norm sqrt(n / 2).
bool vectors() {
  const Int n = 1000;
  const Int unit = 1;
  std::vector<double> sine(n);
  std::vector<double> cosine(n);
  for (Int i = 0; i < n; ++i) {
    sine[i] = std::sin(2 * std::numbers::pi * i / n);
    cosine[i] = std::cos(2 * std::numbers::pi * i / n);
  }
  const double dot = ryn_blas_ddot(&n, sine.data(), &unit, cosine.data(), &unit);
  const double norm = ryn_blas_dnrm2(&n, sine.data(), &unit);
  return report("dot product and norm of 1000 samples", std::abs(dot) + std::abs(norm - std::sqrt(n / 2.0)), 1e-12);
}

}  // namespace

int main() {
  std::printf("Loaded the kernel library for processor class %d.\n", RYN_LIBRARY(dll_cpu_version)());
  return vectors() ? 0 : 1;
}
