// C += alpha * A * B for a symmetric, Hermitian or skew-symmetric A, of which one triangle is stored.
#include <cstdlib>

#include "sparse/classic/bsr/mirrored.h"
#include "sparse/classic/bsr/panel.h"

namespace ryn::classic::bsr {
namespace {

/// A diagonal block, element by element in storage order. If elements of C share storage, the two uses of an element
/// alternate column by column.
template <Sign S, class T, bool ByRows>
[[gnu::noinline]] RYN_FLATTEN void add_diagonal_block(Block<T, ByRows> a, const Mirroring<T>& use,
                                                      Panel<T, ByRows> panel, bool overlapping) {
  // The stored element (r, c) carries row c of B into row r of C. Its mirror image (c, r), with
  // sign S, carries row r of B into row c of C.
  const auto add_both_ways = [&](Index r, Index c, Panel<T, ByRows> part) {
    add_row(a(r, c), Term<T, Alpha::on_matrix>{use.direct}, part.rows(c, r));
    add_row(a(r, c), Term<T, Alpha::on_matrix, S>{use.mirrored}, part.rows(r, c));
  };
  for (Index l = 0; l < a.size; ++l) {
    for (const Index place : a.strictly_inside(l, use.uplo)) {
      const Index r = ByRows ? l : place;
      const Index c = ByRows ? place : l;
      // Taken as a whole panel, the direct terms of all columns would come before the first
      // mirrored one, and a shared element of C would receive its terms in another order.
      if (overlapping) {
        for (Index k = 0; k < panel.n; ++k) add_both_ways(r, c, panel.column(k));
      } else {
        add_both_ways(r, c, panel);
      }
    }
    // The loop above leaves the diagonal out, so an element that is its own mirror image counts
    // once, with its own weight and without S.
    if (use.has_diagonal) add_row(a(l, l), Term<T, Alpha::on_matrix>{use.diagonal}, panel.rows(l, l));
  }
}

/// As `add_block`, but element by element in storage order, which is what counts if elements of C share storage.
template <Sign S, class T, bool BlockByRows, bool ByRows>
[[gnu::noinline]] RYN_FLATTEN void add_in_storage_order(Block<T, BlockByRows> a, Weight<T> weight,
                                                        Panel<T, ByRows> panel) {
  for (Index l = 0; l < a.size; ++l) {
    for (Index k = 0; k < a.size; ++k) {
      // Place k of line l is element (l, k) of a block stored by rows but (k, l) of one stored by
      // columns, so the rows of B and C trade places.
      add_row(a.line(l)[k], Term<T, Alpha::on_matrix, S>{weight}, BlockByRows ? panel.rows(k, l) : panel.rows(l, k));
    }
  }
}

template <Sign S, class T, int Base>
void multiply_panel(Bsr<T, Base> a, Range rows, const Mirroring<T>& use, Panel<T, Base == 0> panel) {
  // Rows of C, or columns if one-based, overlap when they start closer together than they are
  // long. Zero-based with n = 3 and ldc = 2, elements (0, 2) and (1, 0) are both c[2]. Only the
  // distance counts, hence the absolute value for a negative ldc.
  const bool overlapping = std::abs(panel.ldc) < (Base == 0 ? panel.n : rows.size() * a.size);
  visit_triangle(
      a, rows, use.uplo,
      [&](auto block, Index i, Index j) {
        // `add_block` demands that elements of C be distinct, so it must not see an overlapping
        // panel. In both branches i and j are scalar rows, not block indices, and the transposed
        // block swaps them.
        if (overlapping) {
          add_in_storage_order<Sign::plus>(block, use.direct, panel.rows(j, i));
          add_in_storage_order<S>(block.transposed(), use.mirrored, panel.rows(i, j));
        } else {
          add_block(block, use.direct, panel.rows(j, i));
          add_block<S>(block.transposed(), use.mirrored, panel.rows(i, j));
        }
      },
      [&](auto block, Index i) { add_diagonal_block<S>(block, use, panel.rows(i, i), overlapping); });
}

template <Sign S, int Base, class T>
void multiply(const Mirroring<T>& use, const ProductArguments<T>& call) {
  const auto a = call.matrix.template view<Base>();
  // A one-based skew product does not read n: it goes straight to the vector product with b and c.
  constexpr bool takes_several_columns = S == Sign::plus || Base == 0;
  if constexpr (takes_several_columns) {
    if (*call.n < 1) return;
    // A single column falls through to the vector product, which reads neither ldb nor ldc and
    // takes b and c as contiguous.
    if (*call.n > 1) return multiply_panel<S>(a, call.rows(), use, call.template panel<Base>());
  }
  multiply_mirrored<S>(a, call.rows(), use, call.b, call.c);
}

/// The operation codes of the symmetric and Hermitian products.
enum OperationCode : Int { as_stored, transposed, conjugated };

template <int Base, class T>
void multiply_symmetric(bool hermitian, Int op, const Int* uplo, const Int* diag, const ProductArguments<T>& call) {
  // An operation code outside 0 to 2 leaves C untouched, and uplo, diag and alpha unread.
  if (op < as_stored || op > conjugated || call.empty()) return;
  // The mirror image of a Hermitian element a is conj(a), so op 0 conjugates only the mirrored
  // use; transposing exchanges the roles, so op 1 conjugates only the direct one. A symmetric A
  // equals its transpose: op 1 gives it the weights of op 0, and op 2 conjugates all three.
  const auto weight = [&](bool conjugate) { return Weight<T>::of(*call.alpha, conjugate || op == conjugated); };
  multiply<Sign::plus, Base, T>({.uplo = uplo_of_selector(*uplo),
                                 .has_diagonal = *diag != 0,
                                 .direct = weight(hermitian && op == transposed),
                                 .mirrored = weight(hermitian && op == as_stored),
                                 .diagonal = weight(false)},
                                call);
}

template <int Base, class T>
void multiply_skew(Int uplo, const ProductArguments<T>& call) {
  if (call.empty()) return;
  // The minus of the mirror image comes from the Sign argument, not from a weight. With
  // `has_diagonal` false, stored diagonal elements add nothing and the third weight enters no
  // term.
  const Weight<T> weight{*call.alpha};
  multiply<Sign::minus, Base, T>({uplo_of_selector(uplo), false, weight, weight, weight}, call);
}

}  // namespace
}  // namespace ryn::classic::bsr

namespace ryn {

#define RYN_ENTRY(name, T)                                                                        \
  RYN_API void name(const Int* op, const Int* uplo, const Int* diag, RYN_PRODUCT_PARAMETERS(T)) { \
    constexpr bool hermitian = classic::bsr::contains(#name, "her");                              \
    classic::bsr::multiply_symmetric<classic::bsr::base_of(#name)>(hermitian, *op, uplo, diag,    \
                                                                   RYN_PRODUCT_ARGUMENTS(T));     \
  }
// RYN_ENTRY is looked up at each use of RYN_KERNEL, so redefining it below is enough to give the
// second list another signature.
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_BSR_ELEMENT_OF(name))
#include "ryn/spblas/bsr/symmetric_mm.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                      \
  RYN_API void name(const Int* uplo, RYN_PRODUCT_PARAMETERS(T)) {                               \
    classic::bsr::multiply_skew<classic::bsr::base_of(#name)>(*uplo, RYN_PRODUCT_ARGUMENTS(T)); \
  }
#include "ryn/spblas/bsr/skew_mm.def"

}  // namespace ryn
