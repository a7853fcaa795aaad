// Level-1 kernels, which can at best keep up with the memory they touch.
#include "ryn/level1.h"

#include "support/bench.h"

namespace ryn::bench {
namespace {

// Runs vector kernels on 2048 elements and, for the real axpy and dot, on 4,000,000 too, against a
// stream reference that moves the same number of bytes. The three templates differ in what they
// declare as traffic: axpy reads x and updates y, dot reads two vectors, and reduction reads one.
constexpr Int unit = 1;
constexpr Int in_cache = 2048;
constexpr Int in_memory = 4'000'000;

// The parentheses make a std::string first; two character pointers could not be added.
std::string row(const char* routine, Int n) { return routine + (" " + std::to_string(n)); }

template <class T, class Kernel>
void axpy(const char* name, Kernel kernel, Int n, double target) {
  compare(row(name, n), target, stream({.read = n * sizeof(T), .updated = n * sizeof(T)}), [=] {
    // y is not reset, so each run adds the same alpha * x to it again.
    return [=, alpha = test::Random().uniform<T>(), x = random_array<T>(n), y = random_array<T>(n)]() mutable {
      kernel(&n, &alpha, x.data(), &unit, y.data(), &unit);
    };
  });
}

template <class T, class Kernel>
void dot(const char* name, Kernel kernel, Int n, double target) {
  // Both vectors count: 2048 doubles in each make 32768 bytes.
  compare(row(name, n), target, stream({.read = 2 * n * sizeof(T)}), [=] {
    return [=, x = random_array<T>(n), y = random_array<T>(n)] { kernel(&n, x.data(), &unit, y.data(), &unit); };
  });
}

template <class T, class Kernel>
void reduction(const char* name, Kernel kernel, Int n, double target) {
  compare(row(name, n), target, stream({.read = n * sizeof(T)}),
          [=] { return [=, x = random_array<T>(n)] { kernel(&n, x.data(), &unit); }; });
}

const Suite suite([] {
  for (const Int n : {in_cache, in_memory}) {
    axpy<double>("daxpy", ryn_blas_avx_xdaxpy, n, 0.85);
    axpy<float>("saxpy", ryn_blas_avx_xsaxpy, n, 0.85);
    dot<double>("ddot", ryn_blas_avx_xddot, n, 0.85);
    dot<float>("sdot", ryn_blas_avx_xsdot, n, 0.85);
  }
  // This kernel delivers its result through a leading pointer, so the wrapper supplies one and
  // leaves the five arguments that dot() passes.
  const auto zdotc = [](auto... arguments) {
    ComplexD result;
    ryn_blas_avx_xzdotc(&result, arguments...);
  };
  axpy<ComplexD>("zaxpy", ryn_blas_avx_xzaxpy, in_cache, 0.5);
  dot<ComplexD>("zdotc", zdotc, in_cache, 0.5);
  reduction<double>("dasum", ryn_blas_avx_xdasum, in_cache, 0.5);
  reduction<double>("idamax", ryn_blas_avx_xidamax, in_cache, 0.5);
  reduction<double>("dnrm2", ryn_blas_avx_xdnrm2, in_cache, 0);
});

}  // namespace
}  // namespace ryn::bench
