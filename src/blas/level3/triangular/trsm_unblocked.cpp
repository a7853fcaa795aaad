// The solve for a diagonal with subnormal numbers, whose reciprocals might overflow: it divides every time.
#include <array>

#include "blas/level3/triangular/kernels.h"
#include "common/lane_sum.h"
#include "common/quotient.h"
#include "common/vec_math.h"

namespace ryn::blas::triangular {
namespace {

/// x / d for `Width` single complex values as `quotient_by_divisions` forms it, x * conj(d) over |d|^2 in double
/// precision with a division for each part: two values, four doubles, to a division.
template <int Width>
RYN_INLINE void divide_in_double(ComplexF* x, ComplexD d, double norm) {
  using Parts = Vec<double, 2 * Width>;
  const Vec<ComplexD, Width> values = as_complex(widen(Vec<ComplexF, Width>::load(x).parts()));
  // (x.im d.re - x.re d.im, x.re d.re + x.im d.im), and then the parts back in their places.
  const Vec<ComplexD, Width> turned = sub_add(as_complex(swap_parts(values).parts() * Parts::broadcast(d.re)),
                                              as_complex(values.parts() * Parts::broadcast(d.im)));
  as_complex(narrow(swap_parts(turned).parts() / Parts::broadcast(norm))).store(x);
}

template <class T>
void divide(Index n, T* x, T divisor) {
  if constexpr (std::is_same_v<T, ComplexF>) {
    const ComplexD d = {divisor.re, divisor.im};
    const double norm = d.re * d.re + d.im * d.im;
    Index i = 0;
    for (; i + 8 <= n; i += 8) unrolled<4>([&](auto q) { divide_in_double<2>(x + i + 2 * q, d, norm); });
    for (; i + 2 <= n; i += 2) divide_in_double<2>(x + i, d, norm);
    if (i < n) divide_in_double<1>(x + i, d, norm);
  } else if constexpr (is_complex<T>) {
    for (Index i = 0; i < n; ++i) x[i] = quotient_by_divisions(x[i], divisor);
  } else {
    sweep<T>(0, n, [&](Index i, auto width) { store(x + i, load(x + i, width) / divisor); });
  }
}

/// y -= factor * x.
template <class T>
RYN_FLATTEN void subtract_multiple(Index n, T factor, const T* x, T* y) {
  sweep<T, 2>(0, n, [&](Index i, auto width) { store(y + i, load(y + i, width) - factor * load(x + i, width)); });
}

/// start - a . x. Whole steps are subtracted from the lanes of a few vectors, which are added as a balanced tree and
/// folded by halves; the other terms follow one by one.
template <class T>
RYN_FLATTEN T subtract_products(T start, Index n, const T* a, bool conjugated, const T* x) {
  constexpr int lanes = lanes_of<T>;
  constexpr int step = is_complex<T> ? 8 : 16;
  constexpr int vectors = is_complex<T> ? 1 : step / lanes;
  const Conjugation<T> conjugation(conjugated);
  const auto terms = [&](Index k, auto width) { return conjugation(load(a + k, width)) * load(x + k, width); };
  Index k = 0;
  if (n >= step) {
    std::array<Vec<T>, vectors> sums = {Vec<T>::first_lane(start)};
    for (; k + step <= n; k += step) {
      unrolled<step / lanes>([&](auto q) { sums[q % vectors] -= terms(k + q * lanes, Width<lanes>{}); });
    }
    for (int distance = 1; distance < vectors; distance *= 2) {
      for (int q = 0; q < vectors; q += 2 * distance) sums[q] += sums[q + distance];
    }
    start = fold_halves(sums[0]);
  }
  for (; k < n; ++k) start -= terms(k, Width<1>{})[0];
  return start;
}

/// One column of B, for A on the left.
template <class T>
void solve_column(const Problem<T>& p, T* x) {
  const Coupling<T> c = p.coupling();
  walk_blocks(p.all_elements(), 1, p.solve_direction(), [&](Span row) {
    const Index i = row.first;
    const auto [first, count] = p.off_diagonal(row);
    const T* const coefficients = p.a.column(i) + first;
    if (p.transposed()) x[i] = subtract_products(p.alpha * x[i], count, coefficients, c.conjugated, x + first);
    divide(1, x + i, c(i, i));
    if (!p.transposed()) subtract_multiple(count, x[i], coefficients, x + first);
  });
}

/// For A on the right. A column gathers the solved ones, or with a transposed A is handed to the unsolved ones before
/// it is scaled.
template <class T>
void solve_rows(const Problem<T>& p) {
  const Coupling<T> c = p.coupling();
  const auto subtract_column = [&](Index target, Index source) {
    subtract_multiple(p.systems, c(target, source), p.b.column(source), p.b.column(target));
  };
  walk_blocks(p.all_elements(), 1, p.solve_direction(), [&](Span column) {
    const Index j = column.first;
    const auto [first, count] = p.off_diagonal(column);
    if (!p.transposed()) {
      for (Index k = first; k < first + count; ++k) subtract_column(j, k);
    }
    divide(p.systems, p.b.column(j), c(j, j));
    if (p.transposed()) {
      for (Index k = first; k < first + count; ++k) subtract_column(k, j);
      if (!is_one(p.alpha)) p.block(column).scale(p.alpha);
    }
  });
}

}  // namespace

template <class T>
void trsm_unblocked(const Problem<T>& p) {
  if (!p.transposed() && !is_one(p.alpha)) p.scale(p.alpha);
  if (!p.left()) return solve_rows(p);
  for (Index j = 0; j < p.systems; ++j) solve_column(p, p.b.column(j));
}

template void trsm_unblocked(const Problem<float>&);
template void trsm_unblocked(const Problem<double>&);
template void trsm_unblocked(const Problem<ComplexF>&);
template void trsm_unblocked(const Problem<ComplexD>&);

}  // namespace ryn::blas::triangular
