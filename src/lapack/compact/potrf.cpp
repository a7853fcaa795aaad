// The Cholesky factorisation on compact batches, left-looking. An upper triangle is the lower one of the transposed
// view. No pivot is tested; a matrix that is not positive definite gets NaNs in its own lane.
#include <array>

#include "lapack/compact/driver.h"

namespace ryn::compact {
namespace {

/// Finishes the elements below the diagonal of column j: each takes y := update(y, l(i, k), l(j, k)) for rising k, and
/// is then stored as finish(y).
template <class T, int N, class Update, class Finish>
RYN_INLINE void finish_column(Index n, Index j, Slice<T, N> l, Update update, Finish finish) {
  in_tiles<Lanes<T, N>>(j + 1, n, [&](Index i, auto count) {
    std::array<Lanes<T, N>, count> y;
    unrolled<count>([&](int t) { y[t] = l(i + t, j); });
    for (Index k = 0; k < j; ++k) unrolled<count>([&](int t) { y[t] = update(y[t], l(i + t, k), l(j, k)); });
    unrolled<count>([&](int t) { l.set(i + t, j, finish(y[t])); });
  });
}

constexpr auto subtract_product = [](auto y, auto p, auto q) { return y - p * conj(q); };

template <std::floating_point R, int N>
RYN_FLATTEN void factorise(Path path, Index n, Slice<R, N> l) {
  for (Index j = 0; j < n; ++j) {
    auto pivot = l(j, j);
    for (Index k = 0; k < j; ++k) pivot -= l(j, k) * l(j, k);
    const auto root = path.root(pivot);
    l.set(j, j, root);
    if (j + 1 == n) return;
    const bool divide = path.native && n <= largest_dividing_order && j + 2 == n;
    const auto reciprocal = divide ? root : path.reciprocal(root);
    finish_column(n, j, l, subtract_product, [&](auto y) { return divide ? y / root : reciprocal * y; });
  }
}

/// The native path ignores the imaginary part of the diagonal, and subtracts each product as one value.
template <class R, int N>
RYN_INLINE void native_column(Index n, Index j, Slice<Complex<R>, N> l) {
  auto pivot = l(j, j).re;
  for (Index k = 0; k < j; ++k) pivot -= squared_modulus(l(j, k));
  const auto root = sqrt(pivot);
  l.set(j, j, {root, Vec<R, N>{}});
  if (j + 1 < n)
    finish_column(n, j, l, subtract_product, [reciprocal = root / pivot](auto y) { return reciprocal * y; });
}

/// The generic path carries that imaginary part into the factor, and subtracts the real products one by one. The
/// imaginary part takes (x.re - x.re) * x.im, which is a zero while x is finite, so that the stored part stays but for
/// the sign of a zero, and NaN once a part of x is infinite or NaN, so that such a lane shows it on its diagonal too.
template <class R, int N>
RYN_INLINE void generic_column(Path path, Index n, Index j, Slice<Complex<R>, N> l) {
  using Value = Planar<R, N>;
  Value pivot = l(j, j);
  for (Index k = 0; k < j; ++k) {
    const Value x = l(j, k);
    pivot = {pivot.re - x.re * x.re - x.im * x.im, (x.re - x.re) * x.im + pivot.im};
  }
  pivot.re = path.root(pivot.re);
  l.set(j, j, pivot);
  const auto update = [](Value y, Value p, Value q) {
    return Value{y.re - p.re * q.re - p.im * q.im, y.im - p.im * q.re + p.re * q.im};
  };
  if (j + 1 < n)
    finish_column(n, j, l, update, [reciprocal = path.reciprocal(pivot)](Value y) { return reciprocal * y; });
}

template <class R, int N>
RYN_FLATTEN void factorise(Path path, Index n, Slice<Complex<R>, N> l) {
  for (Index j = 0; j < n; ++j) path.native ? native_column(n, j, l) : generic_column(path, n, j, l);
}

template <class T>
void potrf(Call<T> call, Int uplo, Int n, RealOf<T>* ap, Int ldap, Int count) {
  const Path path = call.path();
  const auto l = call.matrices(ap, n, n, ldap).transposed_if(uplo == code::upper);
  call.for_each_slice(count, [&](auto... at) { factorise(path, n, l.slice(at...)); });
}

}  // namespace

}  // namespace ryn::compact

namespace ryn {

RYN_COMPACT_FACTORISATION(ryn_lapack_ps_avx_spotrf_compact_ps, float, potrf, uplo)
RYN_COMPACT_FACTORISATION(ryn_lapack_ps_avx_dpotrf_compact_ps, double, potrf, uplo)
RYN_COMPACT_FACTORISATION(ryn_lapack_ps_avx_cpotrf_compact_ps, ComplexF, potrf, uplo)
RYN_COMPACT_FACTORISATION(ryn_lapack_ps_avx_zpotrf_compact_ps, ComplexD, potrf, uplo)

}  // namespace ryn
