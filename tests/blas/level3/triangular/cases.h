// The options and the data of a triangular operation, as its tests see them.
#pragma once

#include <string>
#include <vector>

#include "ryn/triangular.h"
#include "support/testing.h"

namespace ryn::test {

template <class T>
using Routine = void (*)(RYN_TRIANGULAR_PARAMETERS(T));

template <class T>
inline const Routine<T> trmm = by_type<T>(ryn_blas_avx_xstrmm, ryn_blas_avx_xdtrmm, ryn_blas_avx_xctrmm,
                                          ryn_blas_avx_xztrmm);
template <class T>
inline const Routine<T> trsm = by_type<T>(ryn_blas_avx_xstrsm, ryn_blas_avx_xdtrsm, ryn_blas_avx_xctrsm,
                                          ryn_blas_avx_xztrsm);

/// The four option letters of every case on the given sides.
template <class T>
std::vector<std::string> all_options(const std::string& sides = "LR", const std::string& diagonals = "NU") {
  std::vector<std::string> options;
  for (const char side : sides) {
    for (const char uplo : {'U', 'L'}) {
      for (const char op : std::string(is_complex<T> ? "NTC" : "NT")) {
        for (const char diag : diagonals) options.push_back({side, uplo, op, diag});
      }
    }
  }
  return options;
}

/// A triangle and a B, with poison in all that must not be read. A system is a column of B on the left, else a row.
template <class T>
struct Case {
  std::string options;
  Int order;
  Int systems;
  bool left = options[0] == 'L';
  bool upper = options[1] == 'U';
  char op = options[2];
  bool unit = options[3] == 'U';
  Int m = left ? order : systems;
  Int n = left ? systems : order;
  Int lda = order + 1;
  Int ldb = m + 3;
  std::vector<T> a = std::vector<T>(lda * order, poison<T>());
  std::vector<T> b = std::vector<T>(ldb * n, poison<T>());

  /// Whether an element of a system is coupled to those of lower index.
  bool after_lower = (left == (op == 'N')) != upper;

  template <class Element, class Diagonal>
  void fill(Element element, Diagonal diagonal) {
    for (Index j = 0; j < order; ++j) {
      for (Index i = upper ? 0 : j + 1; i < (upper ? j : order); ++i) a[i + j * lda] = element();
      if (!unit) a[j + j * lda] = diagonal();
    }
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < m; ++i) b[i + j * ldb] = element();
    }
  }

  /// The coefficient of element k in element i.
  T c(Index i, Index k) const {
    if (i == k && unit) return one<T>;
    const T stored = left == (op == 'N') ? a[i + k * lda] : a[k + i * lda];
    return op == 'C' ? conj(stored) : stored;
  }

  /// B after transform(x, system) has changed each system x.
  template <class Transform>
  std::vector<T> each_system(Transform transform) const {
    std::vector<T> result = b;
    std::vector<T> x(order);
    for (Index system = 0; system < systems; ++system) {
      const auto place = [&](Index i) { return left ? i + system * ldb : system + i * ldb; };
      for (Index i = 0; i < order; ++i) x[i] = b[place(i)];
      transform(x, system);
      for (Index i = 0; i < order; ++i) result[place(i)] = x[i];
    }
    return result;
  }

  std::vector<T> run(Routine<T> routine, T alpha) const {
    const Guarded<T> result(b, sizeof(T));
    const char* const letters = options.data();
    routine(letters, letters + 1, letters + 2, letters + 3, &m, &n, &alpha, a.data(), &lda, result.data(), &ldb);
    return result.values();
  }

  std::vector<T> run_packed(T alpha) const {
    std::vector<T> packed;
    for (Index j = 0; j < order; ++j) {
      const T* const column = &a[j * lda];
      packed.insert(packed.end(), column + (upper ? 0 : j), column + (upper ? j + 1 : order));
    }
    const Guarded<T> result(b, sizeof(T));
    const char* const letters = options.data();
    by_precision<T>(ryn_blas_avx_xsptrmm, ryn_blas_avx_xdptrmm)(letters, letters + 1, letters + 2, letters + 3, &m, &n,
                                                                &alpha, packed.data(), result.data(), &ldb);
    return result.values();
  }
};

}  // namespace ryn::test
