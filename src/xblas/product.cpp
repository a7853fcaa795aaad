/*
 * Computes y := alpha * op(A) * x + beta * y, for one output or several neighbouring ones at a
 * time. multiply turns the precision into a Path, multiply_on cuts y into groups, and a fresh
 * Outputs object sums the rows of each group with the types and operations of Arithmetic. The sums
 * stay in the path's own format until store brings them back to T. Groups are written one after
 * another while later ones still read A and x, so y must not overlap either.
 */
#include "xblas/product.h"

#include <algorithm>

#include "common/sweep.h"
#include "xblas/double_double.h"

namespace ryn::xblas {
namespace {

enum class Path { single, dual, extra };

/// The arithmetic of one path on elements of type T, for N outputs side by side.
template <class T, Path P, int N>
struct Arithmetic {
  using Real = std::conditional_t<P == Path::single, float, double>;
  using Part = Vec<Real, N>;
  using SumPart = std::conditional_t<P == Path::extra, DoubleDouble<Part>, Part>;
  using Value = std::conditional_t<is_complex<T>, Complex<Part>, Part>;
  using Sum = std::conditional_t<is_complex<T>, Complex<SumPart>, SumPart>;

  /// The product of two floats needs no tail.
  static constexpr bool exact_products = P == Path::extra && is_single<T>;

  // For float elements on the dual and extra paths this widens to double, which is exact.
  RYN_INLINE static Value broadcast(T x) {
    if constexpr (is_complex<T>) {
      return {Part::broadcast(x.re), Part::broadcast(x.im)};
    } else {
      return Part::broadcast(x);
    }
  }

  RYN_INLINE static Value load(Strided<const T> x) {
    if constexpr (N == 1) {
      return broadcast(x[0]);
    } else {
      const auto elements = x.contiguous() ? ryn::load(x.data, Width<N>{}) : ryn::load(x, Width<N>{});
      return {__builtin_convertvector(elements.raw, typename Part::Register)};
    }
  }

  /// Rounds the heads to T.
  static void store(Strided<T> y, const Sum& sum) {
    const auto head = [](const SumPart& part, int k) {
      // The tail is dropped, since the head is already the pair rounded to double. For float
      // elements the cast rounds once more.
      if constexpr (P == Path::extra) {
        return static_cast<RealOf<T>>(part.head[k]);
      } else {
        return static_cast<RealOf<T>>(part[k]);
      }
    };
    for (int k = 0; k < N; ++k) {
      if constexpr (is_complex<T>) {
        y[k] = {head(sum.re, k), head(sum.im, k)};
      } else {
        y[k] = head(sum, k);
      }
    }
  }

  RYN_INLINE static SumPart product(Part u, Part v) {
    // Two significands of 24 bits give at most 48, which fit the 53 of a double.
    if constexpr (exact_products) {
      return {u * v, Part{}};
    } else if constexpr (P == Path::extra) {
      return dd_two_prod(u, v);
    } else {
      return u * v;
    }
  }

  RYN_INLINE static Complex<SumPart> product(Part u, Complex<Part> v) { return {product(u, v.re), product(u, v.im)}; }

  RYN_INLINE static Complex<SumPart> product(Complex<Part> u, Complex<Part> v) {
    // The four products are exact in double, so one dd_two_sum for each part keeps the whole
    // result as a pair.
    if constexpr (exact_products) {
      return {dd_two_sum(u.re * v.re, -(u.im * v.im)), dd_two_sum(u.re * v.im, u.im * v.re)};
    } else {
      return {product(u.re, v.re) - product(u.im, v.im), product(u.re, v.im) + product(u.im, v.re)};
    }
  }

  RYN_FLATTEN static Sum scaled(Sum sum, Value alpha) {
    if constexpr (is_complex<T>) {
      return {sum.re * alpha.re - sum.im * alpha.im, sum.re * alpha.im + sum.im * alpha.re};
    } else {
      return sum * alpha;
    }
  }
};

/// The outputs from i on, N of them, and their running sums over x and over its tail.
template <class T, Path P, int N>
class Outputs {
 public:
  Outputs(const Walk& walk, const Operands<T>& operands, Index i)
      : walk_(walk),
        operands_(operands),
        i_(i),
        x_(ryn::walk(operands.x, walk.lenx, operands.incx)),
        tail_x_(ryn::walk(operands.tail_x.value_or(operands.x), walk.lenx, operands.incx)) {}

  // To be called once for each object: the sums start at zero and add_row adds to them.
  void compute(Steps steps) {
    const Strided<T> y = ryn::walk(operands_.y, walk_.leny, operands_.incy) + i_;
    // A lambda, so that y is read only if the beta term is taken. Without that step, old NaNs in y
    // cannot reach the result.
    const auto beta_term = [&] { return Math::product(Math::load(y), Math::broadcast(operands_.beta)); };
    if (!steps.form_sum) return Math::store(y, steps.add_beta_term ? beta_term() : Sum{});

    add_row();
    const auto scaled = [&](Sum sum) {
      return steps.apply_alpha ? Math::scaled(sum, Math::broadcast(operands_.alpha)) : sum;
    };
    // Joined first, the result is alpha * (sum + tail sum); otherwise it is alpha * sum + alpha *
    // tail sum. The two can round differently, so the order of these additions is part of the
    // result.
    Sum result = scaled(operands_.split() && steps.join_parts_first ? sum_ + tail_sum_ : sum_);
    if (operands_.split() && !steps.join_parts_first) result = result + scaled(tail_sum_);
    if (steps.add_beta_term) result = result + beta_term();
    Math::store(y, result);
  }

 private:
  using Math = Arithmetic<T, P, N>;
  using Sum = typename Math::Sum;

  void add_row() {
    const Walk& w = walk_;
    switch (w.kind) {
      case Walk::Kind::general: return add_terms(0, w.lenx, w);
      case Walk::Kind::band:
        // The range is i - below to i + above, cut to the row. With below 1, above 2 and lenx 5,
        // output 0 takes terms 0 to 2 and output 4 takes 3 and 4. An output past the band gets an
        // empty range.
        return add_terms(std::max<Index>(i_ - w.below, 0), std::min(i_, w.lenx - 1 - w.above) + w.above + 1, w);
      // Right of the diagonal the swapped strides read element (j, i) in place of (i, j). The
      // diagonal lies at the same address either way and is taken once, by the second call.
      case Walk::Kind::symmetric: add_terms(0, i_, w); return add_terms(i_, w.lenx, w.transposed());
      case Walk::Kind::hermitian:
        add_terms(0, i_, w);
        add_real_diagonal();
        Walk mirror = w.transposed();
        mirror.conjugate = !w.conjugate;
        return add_terms(i_ + 1, w.lenx, mirror);
    }
  }

  [[gnu::noinline]] RYN_FLATTEN void add_terms(Index begin, Index end, Walk w) {
    const T* const row = operands_.a + w.origin + i_ * w.output_stride;
    const bool split = operands_.split();
    Sum sum = sum_;
    Sum tail_sum = tail_sum_;
    for (Index j = begin; j < end; ++j) {
      // Loads term j of N neighbouring rows, one in each lane, and multiplies them all by the same
      // x_[j].
      auto element = Math::load({row + j * w.term_stride, w.output_stride});
      if (w.conjugate) element = conj(element);
      sum = sum + Math::product(element, Math::broadcast(x_[j]));
      if (split) tail_sum = tail_sum + Math::product(element, Math::broadcast(tail_x_[j]));
    }
    sum_ = sum;
    tail_sum_ = tail_sum;
  }

  void add_real_diagonal() {
    // An imaginary part stored on the diagonal is ignored. The origin is left out because the
    // walks of a triangle have it at zero.
    const auto diagonal = Math::Part::broadcast(real_part(operands_.a[i_ * (walk_.output_stride + walk_.term_stride)]));
    sum_ = sum_ + Math::product(diagonal, Math::broadcast(x_[i_]));
    if (operands_.split()) tail_sum_ = tail_sum_ + Math::product(diagonal, Math::broadcast(tail_x_[i_]));
  }

  const Walk& walk_;
  const Operands<T>& operands_;
  Index i_;
  Strided<const T> x_;
  Strided<const T> tail_x_;
  Sum sum_{};
  Sum tail_sum_{};
};

/// The outputs of a general real matrix go a vector at a time, each lane through the very steps of a lone output.
template <Path P, class T>
void multiply_on(const Walk& walk, Steps steps, const Operands<T>& operands) {
  Index i = 0;
  if constexpr (!is_complex<T>) {
    constexpr int lanes = P == Path::single ? lanes_of<float> : lanes_of<double>;
    // Only general matrices qualify, because in the other kinds the range of terms depends on i.
    // With 4 lanes and 10 outputs, two groups of 4 run here and outputs 8 and 9 run alone below.
    for (; walk.kind == Walk::Kind::general && i + lanes <= walk.leny; i += lanes) {
      Outputs<T, P, lanes>(walk, operands, i).compute(steps);
    }
  }
  for (; i < walk.leny; ++i) Outputs<T, P, 1>(walk, operands, i).compute(steps);
}

}  // namespace

template <class T>
void multiply(const Walk& walk, Steps steps, const Operands<T>& operands) {
  // Elements of double have no single path, so prec_single falls through to the dual one for them.
  if constexpr (is_single<T>) {
    if (operands.prec == prec_single) return multiply_on<Path::single>(walk, steps, operands);
  }
  if (operands.prec == prec_extra) return multiply_on<Path::extra>(walk, steps, operands);
  multiply_on<Path::dual>(walk, steps, operands);
}

template void multiply(const Walk&, Steps, const Operands<float>&);
template void multiply(const Walk&, Steps, const Operands<double>&);
template void multiply(const Walk&, Steps, const Operands<ComplexF>&);
template void multiply(const Walk&, Steps, const Operands<ComplexD>&);

}  // namespace ryn::xblas
