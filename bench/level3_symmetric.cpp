// The symmetric and Hermitian products, which should run at nearly the rate of the gemm that does their work.
#include "ryn/level3_symmetric.h"

#include "ryn/gemm.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

constexpr Int n = 1024;

/// call(a, b, c) on three square matrices.
template <class T, class Call>
Setup on_squares(Call call) {
  return [=] {
    return [=, a = random_array<T>(n * n), b = random_array<T>(n * n, 2), c = Array<T>(n * n)]() mutable {
      call(a.data(), b.data(), c.data());
    };
  };
}

/// Enters a routine that does `share` of the arithmetic of a gemm, once for each of its sets of letters.
template <class T, class Call>
void against_gemm(const std::string& name, std::initializer_list<const char*> forms, double share, double target,
                  Call call) {
  const Setup gemm = on_squares<T>([](const T* a, const T* b, T* c) {
    by_type<T>(nullptr, ryn_blas_avx_xdgemm, nullptr, ryn_blas_avx_xzgemm)("N", "N", &n, &n, &n, &one<T>, a, &n, b, &n,
                                                                           &one<T>, c, &n);
  });
  for (const char* letters : forms) {
    compare(name + " " + letters + " " + std::to_string(n), target, {"gemm", gemm, share},
            on_squares<T>([=](const T* a, const T* b, T* c) { call(letters, a, b, c); }));
  }
}

const Suite suite([] {
  const double* const unit = &one<double>;
  const ComplexD* const complex_unit = &one<ComplexD>;
  against_gemm<double>("dsymm", {"LU", "RL"}, 1, 0.85, [=](const char* letters, auto a, auto b, auto c) {
    ryn_blas_avx_xdsymm(letters, letters + 1, &n, &n, unit, a, &n, b, &n, unit, c, &n);
  });
  against_gemm<double>("dsyrk", {"LN", "UN", "UT"}, 0.5, 0.85, [=](const char* letters, auto a, auto, auto c) {
    ryn_blas_avx_xdsyrk(letters, letters + 1, &n, &n, unit, a, &n, unit, c, &n);
  });
  against_gemm<double>("dsyr2k", {"LN", "UT"}, 1, 0.85, [=](const char* letters, auto a, auto b, auto c) {
    ryn_blas_avx_xdsyr2k(letters, letters + 1, &n, &n, unit, a, &n, b, &n, unit, c, &n);
  });
  against_gemm<double>("dgemmt", {"LNN", "UTN"}, 0.5, 0.75, [=](const char* letters, auto a, auto b, auto c) {
    ryn_blas_avx_xdgemmt(letters, letters + 1, letters + 2, &n, &n, unit, a, &n, b, &n, unit, c, &n);
  });
  against_gemm<ComplexD>("zhemm", {"LU", "RL"}, 1, 0.85, [=](const char* letters, auto a, auto b, auto c) {
    ryn_blas_avx_xzhemm(letters, letters + 1, &n, &n, complex_unit, a, &n, b, &n, complex_unit, c, &n);
  });
  against_gemm<ComplexD>("zherk", {"LN", "UC"}, 0.5, 0.85, [=](const char* letters, auto a, auto, auto c) {
    ryn_blas_avx_xzherk(letters, letters + 1, &n, &n, unit, a, &n, unit, c, &n);
  });
});

}  // namespace
}  // namespace ryn::bench
