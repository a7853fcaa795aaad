// y := alpha * A * x + beta * y over a range of block rows. Blocks of order 2 to 6 sum a whole block row before alpha
// and beta enter; all others scale y first and add to it term by term.
#include "sparse/classic/bsr/small_block.h"
#include "sparse/classic/dense_vector.h"

namespace ryn::classic::bsr {
namespace {

/// `sum` plus the products of `blocks`, one block at a time.
template <class T, int Base, int N>
RYN_INLINE Segment<T, N> add_blocks(Segment<T, N> sum, Bsr<T, Base, Constant<N>> a, Range blocks, const T* x) {
  for (const Index p : blocks) {
    if constexpr (Base == 1 && N == 2 && std::is_same_v<T, double>) {
      // The one kernel that forms no sum for the block.
      sum = sum + Segment<T, N>::load(a.block(p).column(0)) * a.part(x, p)[0];
      sum = sum + Segment<T, N>::load(a.block(p).column(1)) * a.part(x, p)[1];
    } else {
      sum = sum + block_product<usual_grouping<T, N>>(a.block(p), a.part(x, p));
    }
  }
  return sum;
}

/// The same with whole groups of blocks going round `lanes_of<T>` partial sums, which are then added by halving.
template <class T, int N>
RYN_INLINE Segment<T, N> add_blocks_in_lanes(Segment<T, N> sum, Bsr<T, 0, Constant<N>> a, Range blocks, const T* x) {
  constexpr int lanes = lanes_of<T>;
  Index p = blocks.first;
  if (blocks.size() >= lanes) {
    std::array<Segment<T, N>, lanes> partial{};
    partial[0] = sum;
    for (; p <= blocks.past - lanes; p += lanes) {
      unrolled<lanes>([&](auto k) RYN_INLINE_LAMBDA {
        partial[k] = partial[k] + block_product<Grouping::chain>(a.block(p + k), a.part(x, p + k));
      });
    }
    unrolled<lanes - 1>([&](auto step) RYN_INLINE_LAMBDA {
      constexpr unsigned upper = lanes - 1 - step;
      constexpr unsigned lower = upper - std::bit_floor(upper);
      partial[lower] = partial[lower] + partial[upper];
    });
    sum = partial[0];
  }
  return add_blocks(sum, a, {p, blocks.past}, x);
}

template <class T, int Base, int N>
RYN_INLINE Segment<T, N> row_product(Bsr<T, Base, Constant<N>> a, Range blocks, const T* x) {
  Segment<T, N> sum{};
  if constexpr (Base == 1) {
    return add_blocks(sum, a, blocks, x);
  } else if constexpr (is_complex<T> && N >= 5) {
    constexpr Index run = 64;  // The partial sums start afresh after so many blocks.
    for (Index p = blocks.first; p < blocks.past; p += run) {
      sum = add_blocks_in_lanes(sum, a, {p, std::min(p + run, blocks.past)}, x);
    }
    return sum;
  } else {
    return add_blocks_in_lanes(sum, a, blocks, x);
  }
}

template <class T, int Base, int N>
[[gnu::noinline]] RYN_FLATTEN void multiply_rows(Bsr<T, Base, Constant<N>> a, Range rows, T alpha, const T* x, T beta,
                                                 T* y) {
  for (const Index i : rows) {
    Segment<T, N> result = row_product(a, a.row(i), x) * alpha;
    if (!is_zero(beta)) result = Segment<T, N>::load(y + i * N) * beta + result;
    result.store(y + i * N);
  }
}

template <class T, int Base>
[[gnu::noinline]] RYN_FLATTEN void multiply_rows(Bsr<T, Base> a, Range rows, T alpha, const T* x, T beta, T* y) {
  const DirectTerm<T, Base> term{{alpha}};
  for (const Index i : rows) {
    scale_or_clear(a.size, beta, y + i * a.size);
    for (const Index p : a.row(i)) add_term_by_term(a.block(p), term, a.part(x, p), y + i * a.size);
  }
}

template <int Base, class T>
void multiply(Range rows, BsrArguments<T> matrix, const T* alpha, const T* x, const T* beta, T* y) {
  if (rows.empty() || *matrix.lb < 1) return;
  with_fixed_order<2, 3, 4, 5, 6>(matrix.template view<Base>(),
                                  [&](auto a) { multiply_rows(a, rows, *alpha, x, *beta, y); });
}

}  // namespace
}  // namespace ryn::classic::bsr

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API void name(const Int* first, const Int* last, const void*, const Int* lb, const T* alpha, const T* values, \
                    const Int* columns, const Int* starts, const Int* ends, const T* x, const T* beta, T* y) {      \
    classic::bsr::multiply<classic::variant_of(#name).base, T>(                                                     \
        classic::thread_range(*first, *last), {lb, values, columns, starts, ends}, alpha, x, beta, y);              \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_BSR_ELEMENT_OF(name))
#include "ryn/spblas/bsr/general_mv.def"

}  // namespace ryn
