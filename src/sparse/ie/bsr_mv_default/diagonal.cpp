// The products with the diagonal elements or the diagonal blocks. Where alpha enters differs between the forms, and
// decides the last bit.
#include "sparse/ie/bsr_mv_default/walks.h"
#include "sparse/ie/bsr_mv_default/whole_block.h"

namespace ryn::sparse::bsr {
namespace {

/// Calls body(block, x, y) with the first diagonal block of each block row. A row without one is only scaled.
template <class T, class Body>
RYN_INLINE void for_each_diagonal_block(const RangeProduct<T>& p, Body body) {
  for (Index i = p.first; i < p.end; ++i) {
    Index position = p.a.begin(i);
    const Index end = p.a.end(i);
    while (position < end && p.a.column(position) != i) ++position;
    if (position < end) {
      body(p.a.block(position, p.size), p.x + i * p.size, p.y + i * p.size);
    } else {
      scale_or_clear(p.size, p.scaling.beta, p.y + i * p.size);
    }
  }
}

template <class Arithmetic, class T, int N>
RYN_INLINE auto times_alpha(T alpha, Vec<typename Arithmetic::Working, N> v) {
  return Arithmetic::widened(Vec<T, N>::broadcast(alpha)) * v;
}

/// beta * y + a * (alpha * x), or with `element_first` beta * y + (alpha * a) * x. Conjugated real elements take the
/// second form whenever y is overwritten. Beta is applied in the precision of the data.
template <class Arithmetic, class T, int N>
RYN_INLINE Vec<T, N> first_term(const Scaling<T>& scaling, bool element_first, Vec<T, N> a, Vec<T, N> x, const T* y) {
  if (Arithmetic::conjugate && !is_complex<T> && !scaling.reads_y) element_first = true;
  auto element = Arithmetic::element(a);
  auto factor = Arithmetic::widened(x);
  auto term = element_first ? times_alpha<Arithmetic>(scaling.alpha, element) * factor
                            : times_alpha<Arithmetic>(scaling.alpha, factor) * element;
  return scaling.reads_y ? Arithmetic::add(scaling.beta * Vec<T, N>::load(y), term) : Arithmetic::rounded(term);
}

template <class Arithmetic, class T>
RYN_FLATTEN void multiply_elements(RangeProduct<T> p) {
  for_each_diagonal_block(p, [&](const T* block, const T* x, T* y) RYN_INLINE_LAMBDA {
    const Strided diagonal(block, p.size + 1);
    sweep<typename Arithmetic::Working>(0, p.size, [&](Index r, auto width) RYN_INLINE_LAMBDA {
      store(y + r, first_term<Arithmetic>(p.scaling, !Arithmetic::conjugate, load(diagonal + r, width),
                                          load(x + r, width), y + r));
    });
  });
}

/// The columns of op(D) are contiguous: alpha meets x, and each column is added to y in turn.
template <class Arithmetic, class T>
RYN_FLATTEN void multiply_by_columns(RangeProduct<T> p) {
  for_each_diagonal_block(p, [&](const T* block, const T* x, T* y) RYN_INLINE_LAMBDA {
    sweep<typename Arithmetic::Working>(0, p.size, [&](Index r, auto width) RYN_INLINE_LAMBDA {
      using Vector = Vec<T, width>;
      auto running = first_term<Arithmetic>(p.scaling, false, load(block + r, width), Vector::load_broadcast(x), y + r);
      for (Index k = 1; k < p.size; ++k) {
        auto factor = times_alpha<Arithmetic>(p.scaling.alpha, Arithmetic::widened(Vector::load_broadcast(x + k)));
        running = Arithmetic::add(running, factor * Arithmetic::element(load(block + k * p.size + r, width)));
      }
      store(y + r, running);
    });
  });
}

/// The rows of op(D) are contiguous: alpha meets each finished dot product.
template <class Arithmetic, class T>
RYN_FLATTEN void multiply_by_rows(RangeProduct<T> p) {
  for_each_diagonal_block(p, [&](const T* block, const T* x, T* y) RYN_INLINE_LAMBDA {
    multiply_block<Arithmetic, Layout::row_major>(
        InOrder{}, block, p.size, x, [](Index, auto width) RYN_INLINE_LAMBDA { return Vec<T, width>{}; },
        [&](Index r, auto sums) RYN_INLINE_LAMBDA { p.scaling.update(y + r, sums); });
  });
}

}  // namespace

template <class T>
void multiply_by_diagonal(const RangeProduct<T>& p, bool conjugate) {
  with_flag(conjugate, [&](auto conjugated) { multiply_elements<Terms<T, conjugated>>(p); });
}

template <class T>
void multiply_by_block_diagonal(const RangeProduct<T>& p, Operation operation) {
  const bool transposes = operation != Operation::none;
  with_flag(transposes && operation != Operation::transpose, [&](auto conjugated) {
    if (p.by_columns != transposes) return multiply_by_columns<Terms<T, conjugated>>(p);
    multiply_by_rows<Terms<T, conjugated>>(p);
  });
}

template void multiply_by_diagonal(const RangeProduct<float>&, bool);
template void multiply_by_diagonal(const RangeProduct<double>&, bool);
template void multiply_by_diagonal(const RangeProduct<ComplexF>&, bool);
template void multiply_by_diagonal(const RangeProduct<ComplexD>&, bool);

template void multiply_by_block_diagonal(const RangeProduct<float>&, Operation);
template void multiply_by_block_diagonal(const RangeProduct<double>&, Operation);
template void multiply_by_block_diagonal(const RangeProduct<ComplexF>&, Operation);
template void multiply_by_block_diagonal(const RangeProduct<ComplexD>&, Operation);

}  // namespace ryn::sparse::bsr
