// Level-2 kernels, which can at best keep up with the matrix they read or update.
#include "ryn/level2.h"

#include "standin/control.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Measures matrix-vector kernels by the bytes of the matrix they read or update, leaving the much
// smaller vectors out of the count. product() builds the operands that gemv() and symv() share,
// while triangular() and ger() need their own, since they overwrite x or the matrix. The
// reproducible mode is a global setting, switched on around a single call and compared with the
// ordinary mode of the same kernel.
constexpr Int unit = 1;
constexpr Int order = 1024;

std::string row(const std::string& routine, const std::string& options, Int n) {
  return routine + ' ' + options + ' ' + std::to_string(n);
}

template <class T>
std::size_t square_bytes(Int n) {
  // sizeof comes first, so the product is computed in std::size_t rather than Int.
  return sizeof(T) * n * n;
}

template <class T>
std::size_t triangle_bytes(Int n) {
  // The division comes last and is exact, as n * (n + 1) is even. Order 1024 in doubles gives
  // 4,198,400 bytes.
  return sizeof(T) * n * (n + 1) / 2;
}

/// For gemv and symv alike: kernel(alpha, a, x, beta, y).
template <class T, class Kernel>
Setup product(Int n, Kernel kernel) {
  return [=] {
    // beta is zero, so y is replaced rather than accumulated and repeated runs give the same
    // values.
    return [=, alpha = test::Random().uniform<T>(), beta = T{}, a = random_array<T>(n * n), x = random_array<T>(n),
            y = Array<T>(n)]() mutable { kernel(&alpha, a.data(), x.data(), &beta, y.data()); };
  };
}

template <class T, class Kernel>
void gemv(const std::string& name, Kernel kernel, char trans, Int n, double target) {
  const auto in_mode = [=](bool reproducible) {
    return product<T>(n, [=](const T* alpha, const T* a, const T* x, const T* beta, T* y) {
      // Set inside the run, not when the job is built, because runs of both modes read the same
      // global setting. Resetting it afterwards keeps the mode from leaking into other rows.
      standin::settings().reproducible = reproducible;
      kernel(&trans, &n, &n, alpha, a, &n, x, &unit, beta, y, &unit);
      standin::settings().reproducible = false;
    });
  };
  // The braces turn the single letter into a string for row().
  compare(row(name, {trans}, n), target, stream({.read = square_bytes<T>(n)}), in_mode(false));
  compare(row(name + " reproducible", {trans}, n), 0.85, {"ordinary", in_mode(false)}, in_mode(true));
}

template <class T, class Kernel>
void symv(const char* name, Kernel kernel, char uplo, double target) {
  compare(row(name, {uplo}, order), target, stream({.read = triangle_bytes<T>(order)}),
          product<T>(order, [=](const T* alpha, const T* a, const T* x, const T* beta, T* y) {
            kernel(&uplo, &order, alpha, a, &order, x, &unit, beta, y, &unit);
          }));
}

/// Each run starts from the same x, and the diagonal dominates, so that the values stay in range.
template <class Kernel>
void triangular(const char* name, Kernel kernel, char uplo, char trans) {
  compare(row(name, {uplo, trans}, order), 0.55, stream({.read = triangle_bytes<double>(order)}), [=] {
    auto a = random_array<double>(order * order);
    // A step of order + 1 goes one column right and one row down: i = 2 gives 2050, which is row 2
    // of column 2.
    for (Int i = 0; i < order; ++i) a[i * (order + 1)] = order;
    return [=, a = std::move(a), start = random_array<double>(order), x = Array<double>(order)]() mutable {
      x = start;
      kernel(&uplo, &trans, "N", &order, a.data(), &order, x.data(), &unit);
    };
  });
}

void ger() {
  compare("dger " + std::to_string(order), 0.55, stream({.updated = square_bytes<double>(order)}), [] {
    // The matrix is not restored. Each run adds the same 0.5 * x * x', so its entries grow just
    // linearly with the number of runs.
    return [a = random_array<double>(order * order), x = random_array<double>(order), alpha = 0.5]() mutable {
      ryn_blas_avx_xdger(&order, &order, &alpha, x.data(), &unit, x.data(), &unit, a.data(), &order);
    };
  });
}

const Suite suite([] {
  for (const Int n : {256, 4096}) {
    for (const char trans : {'N', 'T'}) {
      gemv<double>("dgemv", ryn_blas_avx_xdgemv, trans, n, 0.8);
      gemv<float>("sgemv", ryn_blas_avx_xsgemv, trans, n, 0.8);
    }
    // Conjugation matters for complex elements alone; for real ones 'C' would repeat 'T'.
    for (const char trans : {'N', 'T', 'C'}) {
      gemv<ComplexD>("zgemv", ryn_blas_avx_xzgemv, trans, n, 0.6);
      gemv<ComplexF>("cgemv", ryn_blas_avx_xcgemv, trans, n, 0.6);
    }
  }
  ger();
  for (const char uplo : {'U', 'L'}) {
    symv<double>("dsymv", ryn_blas_avx_xdsymv, uplo, 0.55);
    symv<ComplexD>("zhemv", ryn_blas_avx_zhemv, uplo, 0);
    symv<ComplexF>("chemv", ryn_blas_avx_chemv, uplo, 0);
    for (const char trans : {'N', 'T'}) {
      triangular("dtrmv", ryn_blas_avx_xdtrmv, uplo, trans);
      triangular("dtrsv", ryn_blas_avx_xdtrsv, uplo, trans);
    }
  }
});

}  // namespace
}  // namespace ryn::bench
