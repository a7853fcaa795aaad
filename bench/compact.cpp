// Compact batches against textbook loops run matrix by matrix. Both sides of a row that overwrites its matrices first
// restore them, 32 matrices at a time, so that the copy costs little.
#include "ryn/compact.h"

#include <cmath>

#include "common/views.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

using namespace compact::code;

// Times compact kernels on 512 small matrices against loops that take one matrix after another.
// rows pairs each kernel with its textbook loop and passes both to row, which hands them to
// batched with different interleaving: none for the loops, one 256-bit vector's worth for the
// kernels. Both sides then go through the same number of matrices in chunks of 32. A chunk's
// result goes into x, which the next chunk reuses, so x must be restored first wherever the
// operation overwrites its input.
constexpr Int count = 512;
constexpr Int chunk = 32;

/// Diagonally dominant matrices of order n, `width` of them interleaved.
template <class T>
Array<T> matrices(Int n, Int width) {
  auto values = random_array<T>(count * n * n);
  for (Index i = 0; i < std::ssize(values); ++i) {
    // i / width is the position within a pack, the same for all its matrices. For n = 4 and width
    // 4, i = 20 to 23 gives position 5, the element (1, 1) of four matrices. Width 1 yields
    // ordinary matrices one after another.
    if (i / width % (n * n) % (n + 1) == 0) values[i] += 2 * n;
  }
  return values;
}

/// operation(a, b, x) works on a chunk, x being a fresh copy of b if `restore`.
template <class T, class Operation>
Setup batched(Int n, Int width, bool restore, Operation operation) {
  return [=] {
    return [=, a = matrices<T>(n, width), b = matrices<T>(n, width), x = Array<T>(chunk * n * n)]() mutable {
      // A chunk must hold whole packs, so 32 has to remain a multiple of width, which is 1, 4 or 8
      // here.
      for (Index at = 0; at < std::ssize(a); at += std::ssize(x)) {
        if (restore) std::copy_n(&b[at], x.size(), x.data());
        operation(&a[at], &b[at], x.data());
        keep(x);
      }
    };
  };
}

template <class T, class Textbook, class Kernel>
void row(const std::string& name, Int n, Textbook textbook, Kernel kernel) {
  // The product writes its result without needing old contents, so only the other operations pay
  // for the copy, on both sides alike.
  const bool restore = name != "gemm";
  const auto one_by_one = [=](const T* a, const T* b, T* x) {
    for (Index at = 0; at < chunk * n * n; at += n * n)
      textbook(n, Matrix(a + at, n), Matrix(b + at, n), Matrix(x + at, n));
  };
  compare(by_precision<T>('s', 'd') + name + " compact " + std::to_string(n), by_precision<T>(5, 3),
          plain(batched<T>(n, 1, restore, one_by_one)), batched<T>(n, 32 / sizeof(T), restore, kernel));
}

constexpr auto plain_gemm = [](Index n, auto a, auto b, auto c) {
  for (Index j = 0; j < n; ++j) {
    for (Index i = 0; i < n; ++i) {
      // Starting from the first product gives sum its type without naming it, but requires n of at
      // least 1.
      auto sum = a(i, 0) * b(0, j);
      for (Index k = 1; k < n; ++k) sum += a(i, k) * b(k, j);
      c(i, j) = sum;
    }
  }
};

constexpr auto plain_trsm = [](Index n, auto a, auto, auto x) {
  for (Index j = 0; j < n; ++j) {
    for (Index k = 0; k < n; ++k) {
      // The quotient is copied, so the updates below work with a value rather than a reference
      // into x.
      const auto known = x(k, j) /= a(k, k);
      for (Index i = k + 1; i < n; ++i) x(i, j) -= known * a(i, k);
    }
  }
};

// There is no search for pivots: the heavy diagonal has to keep a(k, k) away from zero. Column k
// must be divided before it is used to update the rest.
constexpr auto plain_lu = [](Index n, auto, auto, auto a) {
  for (Index k = 0; k < n; ++k) {
    for (Index i = k + 1; i < n; ++i) a(i, k) /= a(k, k);
    for (Index j = k + 1; j < n; ++j) {
      for (Index i = k + 1; i < n; ++i) a(i, j) -= a(i, k) * a(k, j);
    }
  }
};

constexpr auto plain_cholesky = [](Index n, auto, auto, auto a) {
  for (Index j = 0; j < n; ++j) {
    // Starts at the diagonal because the elements below divide by the new a(j, j). Only the lower
    // triangle is read, so it does not matter that the random matrices are not symmetric.
    for (Index i = j; i < n; ++i) {
      auto sum = a(i, j);
      for (Index k = 0; k < j; ++k) sum -= a(i, k) * a(j, k);
      a(i, j) = i == j ? std::sqrt(sum) : sum / a(j, j);
    }
  }
};

constexpr auto plain_qr = []<class T>(Index n, auto, auto, Matrix<T> a) {
  for (Index j = 0; j + 1 < n; ++j) {
    T squares = 0;
    for (Index i = j; i < n; ++i) squares += a(i, j) * a(i, j);
    // Taking the sign opposite to a(j, j) avoids cancellation in a(j, j) - beta. The column (3, 4)
    // gives beta = -5, tau = 1.6 and the reflector (1, 0.5), which maps it to (-5, 0).
    const T beta = -std::copysign(std::sqrt(squares), a(j, j));
    const T tau = (beta - a(j, j)) / beta;
    for (Index i = j + 1; i < n; ++i) a(i, j) /= a(j, j) - beta;
    // The 1 stands in for the reflector's first element while the columns to the right are
    // updated. It can be set only after the scaling above has used the old value, and beta takes
    // the place afterwards.
    a(j, j) = 1;
    for (Index c = j + 1; c < n; ++c) {
      T w = 0;
      for (Index i = j; i < n; ++i) w += a(i, c) * a(i, j);
      for (Index i = j; i < n; ++i) a(i, c) -= tau * w * a(i, j);
    }
    a(j, j) = beta;
  }
};

template <class T>
void rows(Int n) {
  static Int info;
  // Static storage outlives this call, so the closures can use the buffers without capturing them.
  // There is room for 16 values for each matrix of a chunk; an n above 16 would need more.
  static Array<T> taus(chunk * 16), work(chunk * 16);
  row<T>("gemm", n, plain_gemm, [=](const T* a, const T* b, T* c) {
    by_precision<T>(ryn_blas_avx_xsgemm_compact, ryn_blas_avx_xdgemm_compact)(
        column_major, no_transpose, no_transpose, n, n, n, 1, a, n, b, n, 0, c, n, format_256, chunk);
  });
  row<T>("trsm", n, plain_trsm, [=](const T* a, const T*, T* x) {
    by_precision<T>(ryn_blas_avx_xstrsm_compact, ryn_blas_avx_xdtrsm_compact)(
        column_major, left, lower, no_transpose, non_unit, n, n, 1, a, n, x, n, format_256, chunk);
  });
  row<T>("getrfnp", n, plain_lu, [=](const T*, const T*, T* a) {
    by_precision<T>(ryn_lapack_ps_avx_sgetrfnp_compact_ps, ryn_lapack_ps_avx_dgetrfnp_compact_ps)(
        &column_major, &n, &n, a, &n, &info, &format_256, &chunk);
  });
  row<T>("potrf", n, plain_cholesky, [=](const T*, const T*, T* a) {
    by_precision<T>(ryn_lapack_ps_avx_spotrf_compact_ps, ryn_lapack_ps_avx_dpotrf_compact_ps)(
        &column_major, &lower, &n, a, &n, &info, &format_256, &chunk);
  });
  row<T>("geqrf", n, plain_qr, [=](const T*, const T*, T* a) {
    by_precision<T>(ryn_lapack_ps_avx_sgeqrf_compact_ps, ryn_lapack_ps_avx_dgeqrf_compact_ps)(
        &column_major, &n, &n, a, &n, taus.data(), work.data(), &chunk, &info, &format_256, &chunk);
  });
}

const Suite suite([] {
  for (const Int n : {4, 8, 16}) {
    rows<double>(n);
    rows<float>(n);
  }
});

}  // namespace
}  // namespace ryn::bench
