// A vector times a matrix of which one triangle is stored and also stands for its mirror image.
#pragma once

#include "sparse/classic/bsr/block_vector.h"

namespace ryn::classic::bsr {

/// The stored triangle, and the weight of each use of its elements.
template <class T>
struct Mirroring {
  Uplo uplo;
  bool has_diagonal;
  Weight<T> direct;
  Weight<T> mirrored;
  Weight<T> diagonal;

  /// In a diagonal block stored by rows or by columns, element (l, k) of line l adds to row l by the first of these
  /// weights and to row k by the second.
  Weight<T> to_own_row(bool by_rows) const { return by_rows ? direct : mirrored; }
  Weight<T> to_other_rows(bool by_rows) const { return by_rows ? mirrored : direct; }
};

/// The sum, from zero, of the n terms that a line of a diagonal block has for its own row.
template <class T, class Terms>
RYN_INLINE T line_sum(Index n, Terms terms) {
  if constexpr (std::is_same_v<T, float>) {
    return lane_sum<Tree<8, 4, 2, 1>, Tree<4, 2, 1>>(n, terms);
  } else if constexpr (std::is_same_v<T, double>) {
    return lane_sum<InBlocksOf<16, Tree<4, 2, 1>>, Tree<2, 1>>(n, terms);
  } else if constexpr (is_single<T>) {
    return lane_sum<InBlocksOf<8, Tree<2, 1>>>(n, terms);
  } else {
    return lane_sum<InBlocksOf<4, Tree<1>>>(n, terms);
  }
}

/// y += A * x for a diagonal block, line by line. S is the sign of the mirror image.
template <Sign S, class T, bool ByRows>
RYN_INLINE void add_diagonal_block(Block<T, ByRows> a, const Mirroring<T>& use, const T* x, T* y) {
  const Term<T, Alpha::on_matrix, ByRows ? Sign::plus : S> own{use.to_own_row(ByRows)};
  const Term<T, Alpha::on_vector, ByRows ? S : Sign::plus> others{use.to_other_rows(ByRows)};
  const Term<T, Alpha::on_matrix> diagonal{use.diagonal};
  for (Index l = 0; l < a.size; ++l) {
    const Range inside = a.strictly_inside(l, use.uplo);
    add_multiple(inside, a.line(l), others, x + l, y);
    if constexpr (S == Sign::minus && !ByRows) {
      y[l] = add_in_order(y[l], inside.first, inside.past, own.along(a.line(l), x));
    } else if (!inside.empty()) {
      y[l] += line_sum<T>(inside.size(), own.along(a.line(l) + inside.first, x + inside.first));
    }
    if (use.has_diagonal) y[l] += diagonal(Vec<T, 1>::load(&a(l, l)), x + l)[0];
  }
}

/// y += A * x for the mirror image A of a block off the diagonal.
template <class T, bool ByRows, class Term>
RYN_INLINE void add_mirror_image(Block<T, ByRows> a, Term term, const T* x, T* y) {
  // Zero-based double-complex sums of conjugated elements have one more stage, which takes pairs.
  if constexpr (std::is_same_v<T, ComplexD> && !ByRows) {
    if (term.weight.conjugates()) {
      for (Index r = 0; r < a.size; ++r) {
        y[r] = lane_sum<InBlocksOf<8, Tree<1>>, Tree<1>>(a.size, term.along(a.row(r), x), y[r]);
      }
      return;
    }
  }
  add_running_sums(a, term, x, y);
}

/// Adds to y what `rows` and their mirror image, of sign S, contribute to the product with x.
template <Sign S, class T, int Base>
[[gnu::noinline]] RYN_FLATTEN void multiply_mirrored(Bsr<T, Base> a, Range rows, Mirroring<T> use, const T* x, T* y) {
  visit_triangle(
      a, rows, use.uplo,
      [&](auto block, Index i, Index j) {
        add_term_by_term(block, DirectTerm<T, Base>{use.direct}, x + j, y + i);
        add_mirror_image(block.transposed(), TransposedTerm<T, Base, S>{use.mirrored}, x + i, y + j);
      },
      [&](auto block, Index i) { add_diagonal_block<S>(block, use, x + i, y + i); });
}

}  // namespace ryn::classic::bsr
