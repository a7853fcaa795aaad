// y += alpha * A * x for a symmetric A, over a range of block rows. Blocks of order 2 to 6 have orders of their own.
#include "sparse/classic/bsr/mirrored.h"
#include "sparse/classic/bsr/small_block.h"

namespace ryn::classic::bsr {
namespace {

/// The grouping of the sums that run across the lines of a block, up to order 4. Sums along its lines have the usual.
template <class T, int N>
constexpr Grouping across_lines = std::is_same_v<T, ComplexD>&& N == 4 ? Grouping::backwards : Grouping::chain;

/// y += alpha * A * x for a block off the diagonal, in its own place.
template <class T, bool ByRows, int N>
RYN_INLINE void add_direct(Block<T, ByRows, Constant<N>> a, Weight<T> weight, const T* x, T* y) {
  if constexpr (N > 4 && !std::is_same_v<T, float>) {
    add_term_by_term(a, DirectTerm < T, ByRows ? 0 : 1 > {weight}, x, y);
  } else if constexpr (ByRows || N > 4) {
    add_scaled_product<usual_grouping<T, N>>(a, weight, x, y);
  } else {
    add_scaled_product<across_lines<T, N>>(a, weight, x, y);
  }
}

/// The same for A, the transpose of such a block.
template <class T, bool ByRows, int N>
RYN_INLINE void add_transposed(Block<T, ByRows, Constant<N>> a, Weight<T> weight, const T* x, T* y) {
  if constexpr (ByRows) {
    add_scaled_product<usual_grouping<T, N>>(a, weight, x, y);
  } else if constexpr (N > 4) {
    add_term_by_term(a, Term<T, Alpha::on_vector>{weight}, x, y);
  } else {
    add_scaled_product<across_lines<T, N>>(a, weight, x, y);
  }
}

/// A diagonal block up to order 4: alpha times the sum of each completed row. At order 3 the diagonal comes last.
template <class T, bool ByRows, int N>
RYN_INLINE void add_completed_rows(Block<T, ByRows, Constant<N>> a, Uplo uplo, T alpha, const T* x, T* y) {
  const Index step_to_smaller = (uplo == Uplo::upper) == ByRows ? N : 1;
  const Index step_to_larger = N + 1 - step_to_smaller;
  repeat(a.size, [&](Index r) RYN_INLINE_LAMBDA {
    std::array<T, N> products;
    repeat(a.size, [&](Index k) RYN_INLINE_LAMBDA {
      const Index c = N == 3 ? (r + 1 + k) % N : k;
      products[k] = a.data[std::min(r, c) * step_to_smaller + std::max(r, c) * step_to_larger] * x[c];
    });
    y[r] += alpha * grouped_sum<usual_grouping<T, N>>(products);
  });
}

/// A larger one, line by line and term by term. All lines but the outer two sum their last term with the diagonal one
/// before alpha enters.
template <class T, bool ByRows>
[[gnu::noinline]] void add_lines(Block<T, ByRows> a, Uplo uplo, T alpha, const T* x, T* y) {
  for (Index l = 0; l < a.size; ++l) {
    const T* line = a.line(l);
    const Range inside = a.strictly_inside(l, uplo);
    const bool outer = l == 0 || l == a.size - 1;
    const Range single = {inside.first, outer ? inside.past : inside.past - 1};
    const T scaled = alpha * x[l];
    for (const Index k : inside) y[k] += scaled * line[k];
    T sum = y[l];
    for (const Index k : single) sum += (alpha * line[k]) * x[k];
    y[l] = sum + (outer ? (alpha * line[l]) * x[l] : alpha * (line[single.past] * x[single.past] + line[l] * x[l]));
  }
}

template <class T, int Base, int N>
[[gnu::noinline]] RYN_FLATTEN void multiply_rows(Bsr<T, Base, Constant<N>> a, Range rows, Uplo uplo, T alpha,
                                                 const T* x, T* y) {
  visit_triangle(
      a, rows, uplo,
      [&](auto block, Index i, Index j) {
        add_direct(block, {alpha}, x + j, y + i);
        add_transposed(block.transposed(), {alpha}, x + i, y + j);
      },
      [&](auto block, Index i) {
        if constexpr (N <= 4) {
          add_completed_rows(block, uplo, alpha, x + i, y + i);
        } else {
          add_lines(Block<T, Base == 0>{block.data, N}, uplo, alpha, x + i, y + i);
        }
      });
}

template <class T, int Base>
void multiply_rows(Bsr<T, Base> a, Range rows, Uplo uplo, T alpha, const T* x, T* y) {
  multiply_mirrored<Sign::plus>(a, rows, {uplo, true, {alpha}, {alpha}, {alpha}}, x, y);
}

template <int Base, class T>
void multiply(Uplo uplo, Range rows, BsrArguments<T> matrix, const T* alpha, const T* x, T* y) {
  if (rows.empty() || *matrix.lb < 1) return;
  const Index skipped = uplo == Uplo::upper ? rows.first : 0;  // The block rows that x and y leave out.
  with_fixed_order<2, 3, 4, 5, 6>(matrix.template view<Base>().from_diagonal(skipped), [&](auto a) {
    multiply_rows(a, {rows.first - skipped, rows.past - skipped}, uplo, *alpha, x, y);
  });
}

}  // namespace
}  // namespace ryn::classic::bsr

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API void name(const Int* first, const Int* last, const void*, const Int* lb, const T* alpha, const T* values, \
                    const Int* columns, const Int* starts, const Int* ends, const T* x, T* y) {                     \
    constexpr auto variant = classic::variant_of(#name);                                                            \
    classic::bsr::multiply<variant.base, T>(variant.uplo, classic::thread_range(*first, *last),                     \
                                            {lb, values, columns, starts, ends}, alpha, x, y);                      \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_BSR_ELEMENT_OF(name))
#include "ryn/spblas/bsr/symmetric_mv.def"

}  // namespace ryn
