// getrs: the solve with the factors of getrf. Both directions walk the factors down their columns, so the plain solve
// is made of column updates, and the transposed ones of dot products.
#include "common/options.h"
#include "common/quotient.h"
#include "frame/core/services.h"
#include "lapack/small/vectors.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

/// The partial sums of a long row in the transposed solves of the general path.
template <class T, bool Conjugate>
using RowSums = std::conditional_t<Conjugate, decltype(by_precision<T>(Tree<4, 2, 1>{}, Tree<2, 4, 1>{})),
                                   decltype(by_type<T>(SixteenSums<float>{}, SixteenSums<double>{},
                                                       InBlocksOf<8, Tree<2, 1>>{}, InBlocksOf<8, Tree<1>>{}))>;

/// `value` less the products of `column` and x over [begin, end). The fixed orders take them away one by one, except
/// that single complex sums four or more in two alternating chains. These start at zero unless a term is left over.
template <bool Conjugate, class Order, class T>
RYN_INLINE T minus_row(Order n, T value, Index begin, Index end, const T* column, const T* x) {
  const Index count = end - begin;
  if constexpr (is_fixed<Order>) {
    const auto term = [&](Index k) { return column[k] * x[k]; };
    if (!std::is_same_v<T, ComplexF> || count < 4) {
      for_up(n, begin, end, [&](Index k) { value -= term(k); });
      return value;
    }
    const bool left_over = count % 2 != 0;
    T first = left_over ? value : T{};
    T second{};
    for_up(n, 0, count / 2, [&](Index pair) {
      first -= term(begin + 2 * pair);
      second -= term(begin + 2 * pair + 1);
    });
    return left_over ? (first + second) - term(end - 1) : value + (first + second);
  } else {
    return minus_dot<RowSums<T, Conjugate>, Conjugate>(value, count, column + begin, x + begin);
  }
}

/// Solves with L and U, or their transposes, for one column.
template <Op Operation, class Order, class T>
RYN_INLINE void substitute(Order n, ConstMatrix<T> a, T* x) {
  if constexpr (Operation == Op::none) {
    const auto update_by = [&](Index k) {
      return [=, solved = x[k]](Index i, auto width) {
        store(x + i, load(x + i, width) - solved * load(&a(i, k), width));
      };
    };
    for_up(n, 0, n, [&](Index k) { for_rows<T>(n, k + 1, n, update_by(k)); });
    for_down(n, [&](Index k) {
      x[k] = quotient(x[k], a(k, k));
      for_rows<T, Anchor::top>(n, 0, k, update_by(k));
    });
  } else {
    constexpr bool conjugate = Operation == Op::conj_transpose;
    for_up(n, 0, n, [&](Index i) {
      x[i] = quotient(minus_row<conjugate>(n, x[i], 0, i, a.column(i), x), conj_if<conjugate>(a(i, i)));
    });
    for_down(n, [&](Index i) { x[i] = minus_row<conjugate>(n, x[i], i + 1, n, a.column(i), x); });
  }
}

/// A fixed order reads the factors once, and conjugates them then.
template <bool Transposed, int N, class T>
[[gnu::noinline]] RYN_FLATTEN void solve(Constant<N> n, bool conjugate, ConstMatrix<T> a, Index nrhs, Matrix<T> b) {
  LocalMatrix<T, N> factors;
  copy_square(n, a, factors.view());
  if (is_complex<T> && Transposed && conjugate) {
    for (T& element : factors.elements) element = conj(element);
  }
  for (Index j = 0; j < nrhs; ++j) {
    std::array<T, N> x;
    for_up(n, 0, n, [&](Index i) { x[i] = b(i, j); });
    substitute<Transposed ? Op::transpose : Op::none>(n, factors.view(), x.data());
    for_up(n, 0, n, [&](Index i) { b(i, j) = x[i]; });
  }
}

template <bool Transposed, class T>
[[gnu::noinline]] RYN_FLATTEN void solve(Index n, bool conjugate, ConstMatrix<T> a, Index nrhs, Matrix<T> b) {
  for (Index j = 0; j < nrhs; ++j) {
    if constexpr (is_complex<T> && Transposed) {
      if (conjugate) {
        substitute<Op::conj_transpose>(n, a, b.column(j));
        continue;
      }
    }
    substitute<Transposed ? Op::transpose : Op::none>(n, a, b.column(j));
  }
}

/// The position of the first illegal argument, or 0.
Int illegal_argument(char trans, Index n, Index nrhs, Index lda, Index ldb) {
  if (!is_letter(trans, 'N') && !is_letter(trans, 'T') && !is_letter(trans, 'C')) return 1;
  if (n < 0) return 2;
  if (nrhs < 0) return 3;
  if (lda < std::max<Index>(1, n)) return 5;
  return ldb < std::max<Index>(1, n) ? 8 : 0;
}

template <class T>
void getrs(char trans, Index n, Index nrhs, ConstMatrix<T> a, const Int* ipiv, Matrix<T> b, Int& info) {
  const Int illegal = illegal_argument(trans, n, nrhs, a.ld, b.ld);
  info = -illegal;
  if (illegal != 0) return ryn_serv_xerbla(by_type<T>("SGETRS", "DGETRS", "CGETRS", "ZGETRS"), &illegal, 6);
  if (n == 0 || nrhs == 0) return;

  const Op op = op_of(trans);
  const auto interchange = [&](Index i) {
    if (ipiv[i] != i + 1) exchange(nrhs, b.row(i), b.row(ipiv[i] - 1));
  };
  if (op == Op::none) for_up(n, 0, n, interchange);
  with_flag(op != Op::none, [&](auto transposed) {
    with_order<1, 2, 3, 4, 5, 6, 7>(
        n, [&](auto order) { solve<transposed>(order, op == Op::conj_transpose, a, nrhs, b); });
  });
  if (op != Op::none) for_down(n, interchange);
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

RYN_API void ryn_lapack_ps_avx_sgetrs_small(const char* trans, const Int* n, const Int* nrhs, const float* a,
                                            const Int* lda, const Int* ipiv, float* b, const Int* ldb, Int* info) {
  small::getrs(*trans, *n, *nrhs, Matrix(a, *lda), ipiv, Matrix(b, *ldb), *info);
}

RYN_API void ryn_lapack_ps_avx_dgetrs_small(const char* trans, const Int* n, const Int* nrhs, const double* a,
                                            const Int* lda, const Int* ipiv, double* b, const Int* ldb, Int* info) {
  small::getrs(*trans, *n, *nrhs, Matrix(a, *lda), ipiv, Matrix(b, *ldb), *info);
}

RYN_API void ryn_lapack_ps_avx_cgetrs_small(const char* trans, const Int* n, const Int* nrhs, const ComplexF* a,
                                            const Int* lda, const Int* ipiv, ComplexF* b, const Int* ldb, Int* info) {
  small::getrs(*trans, *n, *nrhs, Matrix(a, *lda), ipiv, Matrix(b, *ldb), *info);
}

RYN_API void ryn_lapack_ps_avx_zgetrs_small(const char* trans, const Int* n, const Int* nrhs, const ComplexD* a,
                                            const Int* lda, const Int* ipiv, ComplexD* b, const Int* ldb, Int* info) {
  small::getrs(*trans, *n, *nrhs, Matrix(a, *lda), ipiv, Matrix(b, *ldb), *info);
}

}  // namespace ryn
