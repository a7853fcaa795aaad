// Matrix products, which should come close to the arithmetic peak once they are large enough to pay for packing.
#include "ryn/gemm.h"

#include "support/bench.h"

namespace ryn::bench {
namespace {

/// C += op(A) * op(B) for square matrices.
template <class T, class Kernel>
Setup product(Kernel kernel, const char* letters, Int n) {
  return [=] {
    return [=, a = random_array<T>(n * n), b = random_array<T>(n * n, 2), c = Array<T>(n * n)]() mutable {
      // The first letter is for A and the second for B. With beta one, each run adds to the C of
      // the run before.
      kernel(letters, letters + 1, &n, &n, &n, &one<T>, a.data(), &n, b.data(), &n, &one<T>, c.data(), &n);
    };
  };
}

std::string row(const std::string& routine, const char* letters, Int n) {
  return routine + " " + letters + " " + std::to_string(n);
}

template <class T, class Kernel>
void against_peak(const char* name, Kernel kernel, const char* letters, Int n, double target) {
  // A real multiply-add counts 2 operations, a complex one 8. Starting from 2.0 keeps the product
  // in double: n = 1024 gives 2^31, more than a signed 32-bit integer holds.
  const double operations = 2.0 * n * n * n * parts_of<T> * parts_of<T>;
  compare(row(name, letters, n), target, peak<T>(operations), product<T>(kernel, letters, n));
}

// Ignores both letters, so it stands for "NN" alone. The attribute keeps the compiler from
// tailoring the loops to the constant arguments of the caller.
template <class T>
[[gnu::noipa]] void textbook(const char*, const char*, const Int* m, const Int* n, const Int* k, const T* alpha,
                             const T* a, const Int* lda, const T* b, const Int* ldb, const T* beta, T* c,
                             const Int* ldc) {
  for (Index j = 0; j < *n; ++j) {
    for (Index i = 0; i < *m; ++i) {
      T sum{};
      for (Index l = 0; l < *k; ++l) sum += a[i + l * *lda] * b[l + j * *ldb];
      c[i + j * *ldc] = *alpha * sum + *beta * c[i + j * *ldc];
    }
  }
}

template <class T, class Kernel>
void gemm(const char* name, Kernel kernel, double large_target, double medium_target = 0, double small_target = 0) {
  against_peak<T>(name, kernel, "NN", 1024, large_target);
  against_peak<T>(name, kernel, "TT", 1024, large_target);
  against_peak<T>(name, kernel, "NN", 64, medium_target);
  // One less than 64, so that blocks of a power of two leave a remainder in each dimension.
  against_peak<T>(name, kernel, "NN", 63, 0);
  // At order 8 the baseline is the textbook loop instead of the peak.
  compare(row(name, "NN", 8), small_target, plain(product<T>(textbook<T>, "NN", 8)), product<T>(kernel, "NN", 8));
}

const Suite suite([] {
  gemm<double>("dgemm", ryn_blas_avx_xdgemm, 0.88, 0.6, 1);
  gemm<float>("sgemm", ryn_blas_avx_xsgemm, 0.88);
  gemm<ComplexF>("cgemm", ryn_blas_avx_xcgemm, 0.75);
  gemm<ComplexD>("zgemm", ryn_blas_avx_xzgemm, 0.75);
  against_peak<ComplexD>("zgemm3m", ryn_blas_avx_xzgemm3m, "NN", 1000, 0);
});

}  // namespace
}  // namespace ryn::bench
