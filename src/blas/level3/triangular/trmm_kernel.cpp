// The product with a diagonal block. Each kernel overwrites the deepest element first, since no other one needs it.
#include <cstring>

#include "blas/level3/triangular/kernels.h"
#include "blas/level3/triangular/strip.h"

namespace ryn::blas::triangular {
namespace {

/// Complex data go in groups of four rows of B, and the rows left over have orders of their own.
constexpr int group = 4;
constexpr Schedule even_and_odd = {2, 2};

/// A copy of a few rows of an untransposed A. In place, the elements of a row would evict each other from the caches.
template <class T>
class Band {
 public:
  static constexpr Index rows = 8;

  /// The same strip for the depths from `begin` up to `end`, with their coefficients off the diagonal in the copy. Only
  /// a band that begins at zero may be short.
  RYN_INLINE Strip<T> copy(Strip<T> s, Index begin, Index end) {
    const Coupling<T> c = s.c;
    const Index lowest = c.row_step > 0 ? begin : end - 1;  // The depth that comes first in memory.
    Index k = 0;
    for (; k < begin; ++k) std::memcpy(&values_[k * rows], c.address(lowest, k), rows * sizeof(T));
    for (; k < end; ++k) {
      for (Index d = k + 1; d < end; ++d) values_[k * rows + (d - lowest) * c.row_step] = c(d, k);
    }
    s.c = {values_.data() - lowest * c.row_step, c.row_step, rows, false};
    return s;
  }

 private:
  alignas(32) std::array<T, trmm_kernel_order<T> * rows> values_;
};

/// B is scaled first. Rows go in pairs, whose sums start from the products with their own 2 x 2 triangle.
template <class T>
RYN_FLATTEN void real_left(const Strip<T> s, T alpha) {
  if (!is_one(alpha)) {
    for (Index d = 0; d < s.order; ++d) s.x[d] = factor_of(alpha) * s.x[d];
  }
  Band<T> band;
  for (Index end = s.order; end > 0; end -= band.rows) {
    const Index begin = std::max<Index>(end - band.rows, 0);
    const Strip<T> source = s.transposed() ? s : band.copy(s, begin, end);
    for (Index d = end - 1; d >= begin; --d) {
      const bool opens_pair = d > 0 && (s.order - d) % 2 == 1;
      Bundle<T> sum = s.diagonal_term(d);
      if (opens_pair) sum = sum + source.term(d, d - 1);
      s.x[d] = add_by({lanes_of<T>, lanes_of<T>}, sum, source.terms(d, 0, opens_pair ? d - 1 : d, Taken::by_index));
    }
  }
}

/// alpha goes into every coefficient.
template <class T>
RYN_FLATTEN void real_right(const Strip<T> s, T alpha) {
  const Taken taken = s.transposed() ? Taken::nearest_first : Taken::by_index;
  for (Index d = s.order - 1; d >= 0; --d) {
    const T diagonal = s.unit() ? alpha : alpha * s.c(d, d);
    Bundle<T> sum = s.transposed() && is_one(diagonal) ? s.x[d] : factor_of(diagonal) * s.x[d];
    Terms<T> terms = s.terms(d, 0, d, taken);
    for (Index k = 0; k < d; ++k) sum = sum + (alpha * factor_of(terms.coefficients[k])) * terms.values[k];
    s.x[d] = sum;
  }
}

/// A row of a group takes the terms inside the group, then those beyond it, and its diagonal term last.
template <class T>
RYN_FLATTEN void complex_left(const Strip<T> s, T alpha) {
  const Index left_over = s.order % group;
  const Taken taken = s.transposed() ? Taken::by_index : Taken::nearest_first;
  for (Index d = s.order - 1; d >= left_over; --d) {
    const Index base = d - (d - left_over) % group;
    Bundle<T> inside = sum_in_turn(s.terms(d, base, d, Taken::nearest_first));
    s.x[d] = factor_of(alpha) * (add_by(even_and_odd, inside, s.terms(d, 0, base, taken)) + s.diagonal_term(d));
  }
  for (Index d = left_over - 1; d >= 0; --d) {
    Terms<T> terms = s.terms(d, 0, d, Taken::by_index);
    Bundle<T> diagonal = s.diagonal_term(d);
    s.x[d] = factor_of(alpha) * (s.deepens() ? sum_in_turn(terms) + diagonal : add_in_turn(diagonal, terms));
  }
}

template <class T>
RYN_FLATTEN void complex_right(const Strip<T> s, T alpha, Schedule schedule) {
  for (Index d = s.order - 1; d >= 0; --d) {
    s.x[d] = factor_of(alpha) * add_by(schedule, s.diagonal_term(d), s.terms(d, 0, d, Taken::nearest_first));
  }
}

}  // namespace

template <class T>
void trmm_kernel(const Problem<T>& p) {
  const auto apply = [&](Span systems, auto kernel, auto... options) {
    for_each_strip<trmm_kernel_order<T>>(p, systems, [&](const Strip<T>& s) { kernel(s, p.alpha, options...); });
  };
  if constexpr (!is_complex<T>) {
    apply(p.all_systems(), p.left() ? real_left<T> : real_right<T>);
  } else if (p.left()) {
    apply(p.all_systems(), complex_left<T>);
  } else {
    const Int grouped = round_down(p.systems, group);
    apply({0, grouped}, complex_right<T>, even_and_odd);
    apply({grouped, p.systems - grouped}, complex_right<T>, Schedule{2, 8, p.transposed() || p.upper()});
  }
}

template void trmm_kernel(const Problem<float>&);
template void trmm_kernel(const Problem<double>&);
template void trmm_kernel(const Problem<ComplexF>&);
template void trmm_kernel(const Problem<ComplexD>&);

}  // namespace ryn::blas::triangular
