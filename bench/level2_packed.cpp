// Level-2 kernels on packed triangles, against the textbook loops and the memory they read.
#include "ryn/level2_packed.h"
#include "common/scalar.h"
#include "standin/control.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Runs kernels for triangles stored without gaps, column after column, at order 512. Products are
// set against plain_product(), while triangular products, solves and rank-2 updates are set
// against the traffic of the triangle. Each kind of job keeps its numbers bounded in its own way:
// product() clears y, triangular() restores x, and rank2() alternates the sign of its update.
constexpr Int unit = 1;
constexpr Int order = 512;

std::string row(const std::string& routine, char uplo, Int n) { return routine + ' ' + uplo + ' ' + std::to_string(n); }

template <class T>
std::size_t triangle_bytes(Int n) {
  return sizeof(T) * n * (n + 1) / 2;
}

/// The textbook product of a packed Hermitian or symmetric matrix: one column at a time, its dot product in order.
template <class T>
void plain_product(char uplo, Int n, T alpha, const T* ap, const T* x, T* y) {
  // k never jumps, since the loops visit the entries in storage order. An upper column ends with
  // its diagonal and a lower one begins with it, which is why the two branches differ.
  Index k = 0;
  for (Index j = 0; j < n; ++j) {
    const T t = alpha * x[j];
    T sum{};
    if (uplo == 'U') {
      for (Index i = 0; i < j; ++i, ++k) {
        y[i] += t * ap[k];
        // The stored entry is (i, j); its mirror image (j, i) is the conjugate, or the same number
        // for real elements.
        sum += conj(ap[k]) * x[i];
      }
      // A Hermitian diagonal is real, so an imaginary part in the random data is ignored.
      y[j] += real_part(ap[k++]) * t + alpha * sum;
    } else {
      y[j] += real_part(ap[k++]) * t;
      for (Index i = j + 1; i < n; ++i, ++k) {
        y[i] += t * ap[k];
        sum += conj(ap[k]) * x[i];
      }
      y[j] += alpha * sum;
    }
  }
}

/// kernel(alpha, ap, x, y) with y := alpha * A * x + y, whose values stay in range however often it runs.
template <class T, class Kernel>
Setup product(Int n, Kernel kernel) {
  return [=] {
    return [=, alpha = T{} + from_real<T>(0.5), ap = random_array<T>(n * (n + 1) / 2), x = random_array<T>(n),
            y = Array<T>(n)]() mutable {
      // The kernels add to y, so it is cleared inside the run. That costs both sides alike, 512
      // elements against the 131,328 of the triangle.
      std::fill(y.begin(), y.end(), T{});
      kernel(&alpha, ap.data(), x.data(), y.data());
    };
  };
}

template <class T, class Kernel>
void spmv(const char* name, Kernel kernel, char uplo, double target) {
  const auto library = [=](bool reproducible) {
    return product<T>(order, [=](const T* alpha, const T* ap, const T* x, T* y) {
      // The mode is global, so it is on just for this call and the ordinary runs are unaffected.
      standin::settings().reproducible = reproducible;
      kernel(&uplo, &order, alpha, ap, x, &unit, &one<T>, y, &unit);
      standin::settings().reproducible = false;
    });
  };
  const auto textbook = product<T>(
      order, [=](const T* alpha, const T* ap, const T* x, T* y) { plain_product(uplo, order, *alpha, ap, x, y); });
  compare(row(name, uplo, order), target, plain(textbook), library(false));
  // Complex types get no row for the reproducible mode.
  if constexpr (!is_complex<T>) {
    compare(row(std::string(name) + " reproducible", uplo, order), 0, {"ordinary", library(false)}, library(true));
  }
}

/// The triangular kernels against the traffic of their triangle. The diagonal dominates, so that solves stay in range.
template <class T, class Kernel>
void triangular(const char* name, Kernel kernel, char uplo, char trans) {
  compare(row(std::string(name) + ' ' + trans, uplo, order), 0, stream({.read = triangle_bytes<T>(order)}), [=] {
    auto ap = random_array<T>(order * (order + 1) / 2);
    // Finds the diagonal in packed storage. In the upper triangle column j starts at j * (j + 1) /
    // 2 and its diagonal is j further, so j = 2 gives 5. In the lower one the diagonal opens the
    // column: j = 1 gives 512, after the 512 entries of column 0.
    for (Index j = 0; j < order; ++j)
      ap[uplo == 'U' ? j * (j + 3) / 2 : j * (2 * order - j + 1) / 2] = from_real<T>(order);
    return [=, ap = std::move(ap), start = random_array<T>(order), x = Array<T>(order)]() mutable {
      x = start;
      kernel(&uplo, &trans, "N", &order, ap.data(), x.data(), &unit);
    };
  });
}

template <class T, class Kernel>
void rank2(const char* name, Kernel kernel, char uplo) {
  compare(row(name, uplo, order), 0, stream({.updated = triangle_bytes<T>(order)}), [=] {
    return [=, ap = random_array<T>(order * (order + 1) / 2), x = random_array<T>(order),
            alpha = from_real<T>(0.25)]() mutable {
      const T scaled = alpha;
      kernel(&uplo, &order, &scaled, x.data(), &unit, x.data(), &unit, ap.data());
      // The next run subtracts what this one added, so apart from rounding the triangle returns to
      // its start after two runs.
      alpha = -alpha;
    };
  });
}

const Suite suite([] {
  for (const char uplo : {'U', 'L'}) {
    spmv<double>("dspmv", ryn_blas_avx_dspmv, uplo, 2);
    spmv<ComplexD>("zhpmv", ryn_blas_avx_zhpmv, uplo, 2);
    spmv<float>("sspmv", ryn_blas_avx_sspmv, uplo, 0);
    spmv<ComplexF>("chpmv", ryn_blas_avx_chpmv, uplo, 0);
    rank2<double>("dspr2", ryn_blas_avx_dspr2, uplo);
    rank2<ComplexD>("zhpr2", ryn_blas_avx_zhpr2, uplo);
    for (const char trans : {'N', 'T'}) {
      triangular<double>("dtpmv", ryn_blas_avx_dtpmv, uplo, trans);
      triangular<double>("dtpsv", ryn_blas_avx_dtpsv, uplo, trans);
      triangular<ComplexD>("ztpsv", ryn_blas_avx_ztpsv, uplo, trans);
    }
  }
});

}  // namespace
}  // namespace ryn::bench
