// Triangular products and solves, against the general product of the same type and order, which does twice the work.
#include "ryn/triangular.h"

#include "ryn/gemm.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

template <class T, class Gemm>
Reference half_a_product(Gemm gemm, Int n) {
  const auto setup = [=]() -> Job {
    return [=, a = random_array<T>(n * n), b = random_array<T>(n * n, 2), c = Array<T>(n * n)]() mutable {
      gemm("N", "N", &n, &n, &n, &one<T>, a.data(), &n, b.data(), &n, &one<T>, c.data(), &n);
    };
  };
  return {"gemm", setup, 0.5};
}

/// A is so close to the identity that B keeps its size however often it is transformed.
template <class T, class Kernel>
Setup operation(Kernel kernel, const char* letters, Int n) {
  return [=] {
    Array<T> a = random_array<T>(n * n);
    for (T& element : a) element *= 0x1p-24F;
    for (Index i = 0; i < n; ++i) a[i + i * n] = one<T>;
    return [=, b = random_array<T>(n * n, 2)]() mutable {
      kernel(letters, letters + 1, letters + 2, "N", &n, &n, &one<T>, a.data(), &n, b.data(), &n);
    };
  };
}

template <class T, class Kernel, class Gemm>
void rows(const std::string& type, Kernel trmm, Kernel trsm, Gemm gemm, Int n, double target) {
  for (const char* letters : {"LUN", "LLN", "LUT", "LLT", "RUN", "RLT"}) {
    const std::string problem = std::string(letters) + " " + std::to_string(n);
    compare(type + "trmm " + problem, target, half_a_product<T>(gemm, n), operation<T>(trmm, letters, n));
    compare(type + "trsm " + problem, target, half_a_product<T>(gemm, n), operation<T>(trsm, letters, n));
  }
}

/// The single complex solve on the right by division, which a diagonal with a subnormal part takes, against the
/// textbook loop that divides one value at a time in double precision.
Setup solve_by_division(Int n, bool textbook) {
  return [=] {
    Array<ComplexF> a = random_array<ComplexF>(n * n);
    for (ComplexF& element : a) element *= 0x1p-24F;
    for (Index i = 0; i < n; ++i) a[i + i * n] = {1, 0x1p-140F};
    return [=, b = random_array<ComplexF>(n * n, 2)]() mutable {
      if (!textbook) return ryn_blas_avx_xctrsm("R", "U", "N", "N", &n, &n, &one<ComplexF>, a.data(), &n, b.data(), &n);
      for (Index j = 0; j < n; ++j) {
        ComplexF* const column = b.data() + j * n;
        for (Index k = 0; k < j; ++k) {
          const ComplexF factor = a[k + j * n];
          const ComplexF* const source = b.data() + k * n;
          for (Index i = 0; i < n; ++i) column[i] -= factor * source[i];
        }
        const ComplexF d = a[j + j * n];
        const double norm = double{d.re} * d.re + double{d.im} * d.im;
        for (Index i = 0; i < n; ++i) {
          const ComplexF x = column[i];
          column[i] = {float((double{x.re} * d.re + double{x.im} * d.im) / norm),
                       float((double{x.im} * d.re - double{x.re} * d.im) / norm)};
        }
      }
    };
  };
}

const Suite suite([] {
  compare("ctrsm by division RUN 256", 1, plain(solve_by_division(256, true)), solve_by_division(256, false));
  rows<double>("d", ryn_blas_avx_xdtrmm, ryn_blas_avx_xdtrsm, ryn_blas_avx_xdgemm, 1024, 0.75);
  rows<float>("s", ryn_blas_avx_xstrmm, ryn_blas_avx_xstrsm, ryn_blas_avx_xsgemm, 512, 0.65);
  rows<ComplexF>("c", ryn_blas_avx_xctrmm, ryn_blas_avx_xctrsm, ryn_blas_avx_xcgemm, 512, 0.65);
  rows<ComplexD>("z", ryn_blas_avx_xztrmm, ryn_blas_avx_xztrsm, ryn_blas_avx_xzgemm, 512, 0.65);
});

}  // namespace
}  // namespace ryn::bench
