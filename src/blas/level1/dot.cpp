// The dot products. Each has its own order of summation, and most have one for contiguous vectors and one for the rest.
#include "blas/level1/level1.h"
#include "common/lane_sum.h"
#include "common/vec_math.h"
#include "ryn/level1.h"

namespace ryn::blas {
namespace {

/// The contiguous real dot product: blocks of four times the partial sums, then 128-bit groups into the first few of
/// them, then the tree, then single elements.
template <class T, class Folding>
RYN_FLATTEN T dot_contiguous(Index n, const T* x, const T* y, Folding tree) {
  constexpr int group = lanes_of<T> / 2;
  const auto terms = products(x, y);
  PartialSums<T, Folding::size> partial;
  Index i = partial.template add_blocks<4 * Folding::size>(0, n, terms);
  for (; i <= n - group; i += group) partial.sums[0] += join(terms(i, Width<group>{}), Vec<T, group>{});
  return add_in_order(partial.fold(tree), i, n, terms);
}

/// The exact products of floats, as doubles.
template <class View>
RYN_INLINE auto wide_products(View x, View y) {
  return [=](Index i, auto width) { return widen(load(x + i, width)) * widen(load(y + i, width)); };
}

/// Two vectors that both run backwards pair the same elements when both are walked forwards, which may be contiguous.
template <class T>
void turn_forward(Index n, Strided<T>& x, Strided<T>& y) {
  if (x.step >= 0 || y.step >= 0) return;
  x = x.reversed(n);
  y = y.reversed(n);
}

RYN_FLATTEN float sdsdot(Index n, float bias, Strided<const float> x, Strided<const float> y) {
  const auto sum = [&](auto terms) { return static_cast<float>(lane_sum<Tree<4, 2, 1>>(n, terms, bias)); };
  return x.contiguous() && y.contiguous() ? sum(wide_products(x.data, y.data)) : sum(wide_products(x, y));
}

RYN_FLATTEN double dsdot(Index n, Strided<const float> x, Strided<const float> y) {
  turn_forward(n, x, y);
  if (x.contiguous() && y.contiguous()) return halving_sum<4>(n, wide_products(x.data, y.data));
  return add_in_order(0, 0, n, wide_products(x, y));
}

/// The four real sums of a complex dot product, in N slots each. They are combined only at the very end.
template <class R, int N>
struct CrossSums {
  Vec<R, 2 * N> like{};    ///< x.re * y.re and x.im * y.im
  Vec<R, 2 * N> unlike{};  ///< x.im * y.re and x.re * y.im

  template <class View>
  RYN_INLINE static CrossSums terms(View x, View y) {
    const auto xs = load(x, Width<N>{});
    const auto ys = load(y, Width<N>{}).parts();
    return {xs.parts() * ys, swap_parts(xs).parts() * ys};
  }

  /// Adds the whole groups of N elements from i on, and moves i past them.
  template <class View>
  RYN_INLINE void add_groups(Index& i, Index n, View x, View y) {
    for (; i <= n - N; i += N) *this = *this + terms(x + i, y + i);
  }

  RYN_INLINE CrossSums operator+(CrossSums other) const { return {like + other.like, unlike + other.unlike}; }
  RYN_INLINE CrossSums<R, N / 2> low() const { return {like.low(), unlike.low()}; }
  RYN_INLINE CrossSums<R, N / 2> high() const { return {like.high(), unlike.high()}; }
};

/// One slot for the even elements and one for the odd, added last.
template <class R, class View>
RYN_FLATTEN CrossSums<R, 1> sums_by_parity(Index n, View x, View y) {
  CrossSums<R, 2> slots;
  Index i = 0;
  slots.add_groups(i, n, x, y);
  auto even = slots.low();
  even.add_groups(i, n, x, y);
  return even + slots.high();
}

/// Four slots, halved twice; a pair of elements that is left joins after the first halving, a single one at the end.
RYN_FLATTEN CrossSums<float, 1> sums_by_halving(Index n, const ComplexF* x, const ComplexF* y) {
  CrossSums<float, 4> four;
  Index i = 0;
  four.add_groups(i, n, x, y);
  auto two = four.low() + four.high();
  two.add_groups(i, n, x, y);
  auto total = two.low() + two.high();
  total.add_groups(i, n, x, y);
  return total;
}

template <class R>
CrossSums<R, 1> cross_sums(Index n, Strided<const Complex<R>> x, Strided<const Complex<R>> y) {
  turn_forward(n, x, y);
  if (!x.contiguous() || !y.contiguous()) return sums_by_parity<R>(n, x, y);
  if constexpr (is_single<R>) {
    return sums_by_halving(n, x.data, y.data);
  } else {
    return sums_by_parity<R>(n, x.data, y.data);
  }
}

template <class R>
Complex<R> unconjugated(CrossSums<R, 1> s) {
  return {s.like[0] - s.like[1], s.unlike[0] + s.unlike[1]};
}

template <class R>
Complex<R> conjugated(CrossSums<R, 1> s) {
  return {s.like[0] + s.like[1], s.unlike[1] - s.unlike[0]};
}

}  // namespace

RYN_FLATTEN float dot(Index n, Strided<const float> x, Strided<const float> y) {
  if (x.contiguous() && y.contiguous()) return dot_contiguous(n, x.data, y.data, Tree<4, 8, 1, 2>{});
  return lane_sum<Tree<8, 4, 2, 1>>(n, products(x, y));
}

RYN_FLATTEN double dot(Index n, Strided<const double> x, Strided<const double> y) {
  if (x.contiguous() && y.contiguous()) return dot_contiguous(n, x.data, y.data, Tree<2, 4, 1>{});
  return lane_sum<Tree<2, 4, 1>>(n, products(x, y));
}

ComplexF dotu(Index n, Strided<const ComplexF> x, Strided<const ComplexF> y) {
  return unconjugated(cross_sums(n, x, y));
}
ComplexD dotu(Index n, Strided<const ComplexD> x, Strided<const ComplexD> y) {
  return unconjugated(cross_sums(n, x, y));
}
ComplexF dotc(Index n, Strided<const ComplexF> x, Strided<const ComplexF> y) { return conjugated(cross_sums(n, x, y)); }
ComplexD dotc(Index n, Strided<const ComplexD> x, Strided<const ComplexD> y) { return conjugated(cross_sums(n, x, y)); }

}  // namespace ryn::blas

namespace ryn {

RYN_API float ryn_blas_avx_xsdot(const Int* n, const float* x, const Int* incx, const float* y, const Int* incy) {
  return blas::dot(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API double ryn_blas_avx_xddot(const Int* n, const double* x, const Int* incx, const double* y, const Int* incy) {
  return blas::dot(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API float ryn_blas_avx_xsdsdot(const Int* n, const float* sb, const float* x, const Int* incx, const float* y,
                                   const Int* incy) {
  return blas::sdsdot(*n, *sb, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API double ryn_blas_avx_xdsdot(const Int* n, const float* x, const Int* incx, const float* y, const Int* incy) {
  return blas::dsdot(*n, walk(x, *n, *incx), walk(y, *n, *incy));
}

RYN_API ComplexF* ryn_blas_avx_xcdotu(ComplexF* result, const Int* n, const ComplexF* x, const Int* incx,
                                      const ComplexF* y, const Int* incy) {
  *result = blas::dotu(*n, walk(x, *n, *incx), walk(y, *n, *incy));
  return result;
}

RYN_API ComplexF* ryn_blas_avx_xcdotc(ComplexF* result, const Int* n, const ComplexF* x, const Int* incx,
                                      const ComplexF* y, const Int* incy) {
  *result = blas::dotc(*n, walk(x, *n, *incx), walk(y, *n, *incy));
  return result;
}

RYN_API ComplexD* ryn_blas_avx_xzdotu(ComplexD* result, const Int* n, const ComplexD* x, const Int* incx,
                                      const ComplexD* y, const Int* incy) {
  *result = blas::dotu(*n, walk(x, *n, *incx), walk(y, *n, *incy));
  return result;
}

RYN_API ComplexD* ryn_blas_avx_xzdotc(ComplexD* result, const Int* n, const ComplexD* x, const Int* incx,
                                      const ComplexD* y, const Int* incy) {
  *result = blas::dotc(*n, walk(x, *n, *incx), walk(y, *n, *incy));
  return result;
}

}  // namespace ryn
