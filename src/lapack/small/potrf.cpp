// potrf: the self-contained Cholesky factorisation, left-looking. Step j finishes column j of L, or row j of U; `w` is
// an element of the factor beside the pivot, and `x` its partner beside the element being computed.
#include "common/options.h"
#include "lapack/small/vectors.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

/// 1 / root as the factor of a full product: a complex one has the imaginary part -0 of Smith's method.
template <class T>
RYN_INLINE T reciprocal_of(RealOf<T> root) {
  return conj(from_real<T>(1 / root));
}

// The fixed orders. They have one order of operations for both triangles.

template <class T>
RYN_INLINE RealOf<T> minus_squares_singly(RealOf<T> pivot, T w) {
  pivot -= real_part(w) * real_part(w);
  return is_complex<T> ? pivot - imag_part(w) * imag_part(w) : pivot;
}

/// value - conj(w) * x, a real product at a time.
template <class T>
RYN_INLINE T minus_term_singly(T value, T w, T x) {
  if constexpr (is_complex<T>) {
    return {(value.re - w.re * x.re) - w.im * x.im, (value.im + w.im * x.re) - w.re * x.im};
  } else {
    return value - w * x;
  }
}

/// Step j on the lower triangle. A single real element below the diagonal is divided by it.
template <int N, class T>
RYN_INLINE bool fixed_step(Constant<N> n, Matrix<T> l, Index j) {
  RealOf<T> pivot = real_part(l(j, j));
  for_up(n, 0, j, [&](Index k) { pivot = minus_squares_singly(pivot, l(j, k)); });
  if (!(pivot > 0)) [[unlikely]] {
    l(j, j) = from_real<T>(pivot);
    return false;
  }
  const RealOf<T> root = std::sqrt(pivot);
  const T reciprocal = reciprocal_of<T>(root);
  l(j, j) = from_real<T>(root);
  for_up(n, j + 1, n, [&](Index i) {
    T value = l(i, j);
    for_up(n, 0, j, [&](Index k) { value = minus_term_singly(value, l(j, k), l(i, k)); });
    l(i, j) = !is_complex<T> && j == n - 2 ? value / root : value * reciprocal;
  });
  return true;
}

template <Uplo Triangle, int N, class T>
[[gnu::noinline]] RYN_FLATTEN Int factorise(Constant<N> n, Matrix<T> a) {
  LocalMatrix<T, N> local;
  const Matrix<T> l = local.view();
  const auto stored = [&](Index i, Index j) -> T& { return Triangle == Uplo::lower ? a(i, j) : a(j, i); };
  for_up(n, 0, n, [&](Index j) { for_up(n, j, n, [&](Index i) { l(i, j) = stored(i, j); }); });
  Int info = 0;
  for_up(n, 0, n, [&](Index j) {
    if (info != 0) return;
    if (!fixed_step(n, l, j)) info = j + 1;
    for_up(n, j, n, [&](Index i) { stored(i, j) = l(i, j); });
  });
  return info;
}

// The general path.

/// The square of an element beside the diagonal, as the pivot loses it.
template <class T>
RYN_INLINE RealOf<T> square_of(T w) {
  if constexpr (is_complex<T>) {
    return w.re * w.re + w.im * w.im;
  } else {
    return w * w;
  }
}

/// Whether the pivot of step j loses its squares one by one, rather than in partial sums.
template <class T>
constexpr bool squares_in_order(Index j) {
  return is_complex<T> || j < SixteenSums<T>::size;
}

/// `pivot` less the squares of the first `count` elements beside it, one by one.
template <class View>
RYN_INLINE auto minus_squares(RealOf<ElementOfView<View>> pivot, Index count, View w) {
  for (Index k = 0; k < count; ++k) pivot -= square_of(w[k]);
  return pivot;
}

/// The diagonal element less the squares of the j elements beside it.
template <class T, class View>
RYN_INLINE RealOf<T> updated_pivot(T diagonal, Index j, View w) {
  if constexpr (!is_complex<T>) {
    if (!squares_in_order<T>(j)) return minus_dot<SixteenSums<T>>(diagonal, j, w, w);
  }
  return minus_squares(real_part(diagonal), j, w);
}

/// What a failing step leaves on the diagonal. A complex pivot has the imaginary part of the sum of squares: zero,
/// unless a term was not finite.
template <class T, class View>
T failed_pivot(RealOf<T> pivot, [[maybe_unused]] Index j, [[maybe_unused]] View w) {
  T element = from_real<T>(pivot);
  if constexpr (is_complex<T>) {
    for (Index k = 0; k < j; ++k) {
      const auto [u, v] = w[k];
      element.im += is_single<T> ? (-u + u) * v : u * v - v * u;
    }
  }
  return element;
}

/// Each element of column j from row `begin` on takes its terms one by one, in pieces counted from the bottom. On
/// request the first, which the next pivot waits for, goes first and is returned.
template <class T>
RYN_INLINE T finish_column(Index n, Matrix<T> a, Index j, T reciprocal, Index begin, bool first_first) {
  const auto finish = [&](Index i, auto width) {
    auto value = load(&a(i, j), width);
    for (Index k = 0; k < j; ++k) {
      const auto x = load(&a(i, k), width);
      value = value - real_part(a(j, k)) * x;
      if constexpr (is_complex<T>) value = value + a(j, k).im * times_i(x);
    }
    store(&a(i, j), reciprocal * value);
  };
  T first{};
  if (first_first) {
    finish(begin, Width<1>{});
    first = a(begin, j);
  }
  for_rows<T>(n, first_first ? begin + 1 : begin, n, finish);
  return first;
}

/// `finish_column` for real data. The rows run from the top down in strips of up to four vectors, so that those nearest
/// the diagonal, which the next steps wait for, go first. The vectors are counted from the bottom, so that a load meets
/// the store of the step before; rows that fill no whole vector join the first strip as a masked vector, whose loads
/// and stores touch nothing beyond them. A matrix whose columns below their first element all fit in less than a vector
/// keeps to pieces: there the masked vector would hold every row, and its loads would meet none of the stores before.
template <std::floating_point R>
RYN_INLINE void finish_real_column(Index n, Matrix<R> a, Index j, R reciprocal, Index begin) {
  using V = Vec<R>;
  constexpr Index lanes = V::lanes;
  if (n - 2 < lanes) {
    finish_column(n, a, j, reciprocal, begin, false);
    return;
  }
  const Index rest = (n - begin) % lanes;
  // The strip of `count` vectors from row i, the first of them holding only the `rest` rows above the others if
  // `masked`.
  const auto strip = [&](Index i, auto masked, auto count) {
    const Index top = masked ? rest : lanes;
    const auto load_vector = [&](int v, Index k) {
      return masked && v == 0 ? V::load_first(&a(i, k), rest) : V::load(&a(i + top + (v - 1) * lanes, k));
    };
    std::array<V, count> value;
    unrolled<count>([&](auto v) { value[v] = load_vector(v, j); });
    for (Index k = 0; k < j; ++k) {
      const R w = a(j, k);
      unrolled<count>([&](auto v) { value[v] = value[v] - w * load_vector(v, k); });
    }
    unrolled<count>([&](auto v) {
      const V result = reciprocal * value[v];
      if (masked && v == 0) {
        result.store_first(&a(i, j), rest);
      } else {
        result.store(&a(i + top + (v - 1) * lanes, j));
      }
    });
    return i + top + (count - 1) * lanes;
  };
  const auto vectors_from = [&](Index i) { return std::min<Index>((n - i + lanes - 1) / lanes, 4); };
  Index i = begin;
  if (rest != 0) {
    with_constant<1, 2, 3, 4>(vectors_from(i), [&](auto count) { i = strip(i, constant<true>, count); });
  }
  while (i < n) {
    with_constant<1, 2, 3, 4>(vectors_from(i), [&](auto count) { i = strip(i, constant<false>, count); });
  }
}

/// The finished rows of U that the upper loop reads, for orders up to `Order`: a copy of the rows that take their terms
/// one by one, which keeps each row contiguous, so that a vector of a row is one load rather than one an element.
template <class T, Index Order>
struct RowCopy {
  alignas(32) std::array<T, SixteenSums<T>::size * Order> elements;

  RYN_INLINE T* row(Index k) { return elements.data() + k * Order; }
};

/// Stores `value` at row j, column i of U, and in the copy of its rows if there is one.
template <class Rows, class T, class Value>
RYN_INLINE void store_in_row(Matrix<T> a, Rows rows, Index j, Index i, Value value) {
  store(a.row(j) + i, value);
  if constexpr (std::is_pointer_v<decltype(rows(j))>) store(rows(j) + i, value);
}

/// Each element of row j from column `begin` on takes a dot product of two columns. Real ones too short for partial
/// sums share vectors, and read the finished rows k as rows(k), from the matrix or from a copy of its rows.
template <class T, class Rows>
RYN_INLINE void finish_row(Index n, Matrix<T> a, Rows rows, Index j, T reciprocal, Index begin) {
  if (!is_complex<T> && j < SixteenSums<T>::size) {
    return sweep<T>(begin, n, [&](Index i, auto width) {
      auto value = load(a.row(j) + i, width);
      for (Index k = 0; k < j; ++k) value -= a(k, j) * load(rows(k) + i, width);
      store_in_row(a, rows, j, i, reciprocal * value);
    });
  }
  for (Index i = begin; i < n; ++i) {
    T value = a(j, i);
    if constexpr (is_complex<T>) {
      for (Index k = 0; k < j; ++k) value -= conj(a(k, j)) * a(k, i);
    } else {
      value = minus_dot<SixteenSums<T>>(value, j, a.column(j), a.column(i));
    }
    a(j, i) = value * reciprocal;
  }
}

/// Real data pairs the two sums that step j + 1 waits for: those of the element beside its pivot that step j finishes
/// first (lower: a(j + 1, j), upper: a(j, j + 1)) and of that pivot, each less its terms from the j finished columns
/// (rows) in increasing order, in the two lanes of one vector. Left for the root of step j are a product for the
/// element, and then its square for the pivot.
template <Uplo Triangle, std::floating_point R, class Rows>
RYN_INLINE Vec<R, 2> next_sums(Matrix<R> a, Rows rows, Index j) {
  const auto pair = [&](Index k) {
    if constexpr (Triangle == Uplo::lower) {
      return Vec<R, 2>::load(&a(j, k));
    } else {
      return load(rows(k) + j, Width<2>{});
    }
  };
  const auto beside_next = [&](Index k) { return Triangle == Uplo::lower ? a(j + 1, k) : a(k, j + 1); };
  auto sums = Vec<R, 2>::generate([&](int lane) { return lane == 0 ? beside_next(j) : a(j + 1, j + 1); });
  for (Index k = 0; k < j; ++k) sums -= pair(k) * Vec<R, 2>::broadcast(beside_next(k));
  return sums;
}

/// Each step waits for the root of the step before. A pivot that loses its squares one by one loses all but the last
/// while that root is formed, and so does the element whose square that is.
template <Uplo Triangle, class T, class Rows>
RYN_INLINE Int factorise_reading(Index n, Matrix<T> a, Rows rows) {
  const auto beside = [&](Index j) { return Triangle == Uplo::lower ? a.row(j) : Strided(a.column(j), 1); };
  RealOf<T> next_pivot = 0;
  T last_beside{};
  for (Index j = 0; j < n; ++j) {
    const Strided<T> w = beside(j);
    const RealOf<T> pivot =
        j > 0 && squares_in_order<T>(j) ? next_pivot - square_of(last_beside) : updated_pivot(a(j, j), j, w);
    const bool ahead = j + 1 < n && squares_in_order<T>(j + 1);
    [[maybe_unused]] Vec<RealOf<T>, 2> sums;
    if constexpr (is_complex<T>) {
      if (ahead) next_pivot = minus_squares(real_part(a(j + 1, j + 1)), j, beside(j + 1));
    } else {
      if (ahead) sums = next_sums<Triangle>(a, rows, j);
    }
    if (!(pivot > 0)) {
      a(j, j) = failed_pivot<T>(pivot, j, w);
      return j + 1;
    }
    const RealOf<T> root = std::sqrt(pivot);
    a(j, j) = from_real<T>(root);
    if (j + 1 == n) break;
    const T reciprocal = reciprocal_of<T>(root);
    Index begin = j + 1;
    if constexpr (!is_complex<T>) {
      if (ahead) {
        last_beside = reciprocal * sums[0];
        if constexpr (Triangle == Uplo::lower) {
          a(j + 1, j) = last_beside;
        } else {
          store_in_row(a, rows, j, j + 1, last_beside);
        }
        next_pivot = sums[1];
        ++begin;
      }
    }
    if constexpr (Triangle == Uplo::lower && !is_complex<T>) {
      finish_real_column(n, a, j, reciprocal, begin);
    } else if constexpr (Triangle == Uplo::lower) {
      last_beside = finish_column(n, a, j, reciprocal, begin, ahead);
    } else {
      finish_row(n, a, rows, j, reciprocal, begin);
      if constexpr (is_complex<T>) last_beside = a(j, j + 1);
    }
  }
  return 0;
}

template <Uplo Triangle, class T>
[[gnu::noinline]] RYN_FLATTEN Int factorise(Index n, Matrix<T> a) {
  if constexpr (Triangle == Uplo::upper && !is_complex<T>) {
    // Two sizes of copy, as one of the larger size measured slower on the smaller orders.
    const auto with_copy = [&](auto order) {
      RowCopy<T, order> copy;
      return factorise_reading<Triangle>(n, a, [&](Index k) { return copy.row(k); });
    };
    constexpr Index rows = SixteenSums<T>::size;
    if (n <= rows) return with_copy(constant<rows>);
    if (n <= 2 * rows) return with_copy(constant<2 * rows>);
  }
  return factorise_reading<Triangle>(n, a, [&](Index k) { return a.row(k); });
}

template <class T>
Int potrf(Uplo uplo, Index n, Matrix<T> a) {
  Int info = 0;
  with_order<1, 2, 3, 4, 5>(n, [&](auto order) {
    info = uplo == Uplo::upper ? factorise<Uplo::upper>(order, a) : factorise<Uplo::lower>(order, a);
  });
  return info;
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

RYN_API void ryn_lapack_ps_avx_spotrf_small(const char* uplo, const Int* n, float* a, const Int* lda, Int* info) {
  *info = small::potrf(uplo_of(*uplo), *n, Matrix(a, *lda));
}

RYN_API void ryn_lapack_ps_avx_dpotrf_small(const char* uplo, const Int* n, double* a, const Int* lda, Int* info) {
  *info = small::potrf(uplo_of(*uplo), *n, Matrix(a, *lda));
}

RYN_API void ryn_lapack_ps_avx_cpotrf_small(const char* uplo, const Int* n, ComplexF* a, const Int* lda, Int* info) {
  *info = small::potrf(uplo_of(*uplo), *n, Matrix(a, *lda));
}

RYN_API void ryn_lapack_ps_avx_zpotrf_small(const char* uplo, const Int* n, ComplexD* a, const Int* lda, Int* info) {
  *info = small::potrf(uplo_of(*uplo), *n, Matrix(a, *lda));
}

}  // namespace ryn
