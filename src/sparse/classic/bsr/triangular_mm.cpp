// C += alpha * op(A) * B for a triangle of A. A unit diagonal belongs to the stored diagonal blocks: each adds it once.
#include "sparse/classic/bsr/panel.h"

namespace ryn::classic::bsr {
namespace {

// `uplo` names the triangle as stored, before op: transposition does not flip it, but swaps the
// rows of B and C that a block connects.
struct Triangle {
  bool transposed;
  Uplo uplo;
  Diag diag;
};

/// A line of the diagonal block is a row of op(A), which makes one sum, or a column, which is spread over y.
template <class T, bool ByRows>
RYN_INLINE void add_diagonal_block(Block<T, ByRows> a, Triangle shape, Weight<T> weight, const T* x, T* y) {
  for (Index l = 0; l < a.size; ++l) {
    const Range inside = a.in_triangle(l, shape.uplo, shape.diag);
    // True for a block stored by rows and not transposed, or stored by columns and transposed. In
    // both cases line l holds terms of y[l] alone.
    if (ByRows != shape.transposed) {
      const Term<T, Alpha::on_matrix> term{weight};
      y[l] = running_sum(y[l], inside.size(), term.along(a.line(l) + inside.first, x + inside.first));
    } else {
      add_multiple(inside, a.line(l), Term<T, Alpha::on_vector>{weight}, x + l, y);
    }
  }
  // The unit diagonal is alpha * x for the whole block, added after the stored elements and
  // independent of how the lines run.
  if (shape.diag == Diag::unit) add_scaled(a.size, weight.alpha, x, y);
}

template <class T, int Base>
[[gnu::noinline]] RYN_FLATTEN void multiply_vector(Bsr<T, Base> a, Range rows, Triangle shape, T alpha, const T* x,
                                                   T* y) {
  visit_triangle(
      a, rows, shape.uplo,
      [&](auto block, Index i, Index j) {
        // A block at rows i and columns j takes x from j and adds to y at i; transposed, it takes
        // x from i and adds to y at j.
        if (shape.transposed) {
          add_running_sums(block.transposed(), TransposedTerm<T, Base>{{alpha}}, x + i, y + j);
        } else {
          add_term_by_term(block, DirectTerm<T, Base>{{alpha}}, x + j, y + i);
        }
      },
      [&](auto block, Index i) { add_diagonal_block(block, shape, {alpha}, x + i, y + i); });
}

template <class T>
[[gnu::noinline]] RYN_FLATTEN void add_diagonal_block(Block<T, true> a, Triangle shape, T alpha, Panel<T, true> panel) {
  for (Index r = 0; r < a.size; ++r) {
    for (const Index c : a.in_triangle(r, shape.uplo, shape.diag)) {
      // Element (r, c) takes row c of B to row r of C, or the reverse under transposition.
      add_row(a(r, c), Term<T, Alpha::on_matrix>{{alpha}}, shape.transposed ? panel.rows(r, c) : panel.rows(c, r));
    }
  }
  if (shape.diag == Diag::non_unit) return;
  for (Index r = 0; r < a.size; ++r) add_scaled(panel.n, alpha, panel.b_at(r), panel.c_at(r));
}

// Panels of several columns exist here only for zero-based matrices, hence the fixed row storage.
// `add_block` requires that no elements of C share storage, and that requirement passes to the
// caller.
template <class T>
void multiply_panel(Bsr<T, 0> a, Range rows, Triangle shape, T alpha, Panel<T, true> panel) {
  visit_triangle(
      a, rows, shape.uplo,
      [&](auto block, Index i, Index j) {
        if (shape.transposed) {
          add_block(block.transposed(), {alpha}, panel.rows(i, j));
        } else {
          add_block(block, {alpha}, panel.rows(j, i));
        }
      },
      [&](auto block, Index i) { add_diagonal_block(block, shape, alpha, panel.rows(i, i)); });
}

template <int Base, class T>
void multiply(Int op, Int uplo, Int diag, const ProductArguments<T>& call) {
  if (call.empty()) return;
  // The codes differ from those of the symmetric products: here op 1 means as stored and any other
  // value, 0 included, means transposed, without conjugation. Likewise diag 1 means that the
  // stored diagonal is used, and any other value a unit diagonal.
  const Triangle shape{op != 1, uplo_of_selector(uplo), diag == 1 ? Diag::non_unit : Diag::unit};
  const auto a = call.matrix.template view<Base>();
  // One-based calls do not read n and treat b and c as single vectors. Zero-based calls do so only
  // for n = 1, and then ldb and ldc are not read.
  if constexpr (Base == 0) {
    if (*call.n < 1) return;
    if (*call.n > 1) return multiply_panel(a, call.rows(), shape, *call.alpha, call.template panel<Base>());
  }
  multiply_vector(a, call.rows(), shape, *call.alpha, call.b, call.c);
}

}  // namespace
}  // namespace ryn::classic::bsr

namespace ryn {

// All three selectors are read before the test for an empty matrix, so their pointers must be
// valid even if mb is 0.
#define RYN_ENTRY(name, T)                                                                             \
  RYN_API void name(const Int* op, const Int* uplo, const Int* diag, RYN_PRODUCT_PARAMETERS(T)) {      \
    classic::bsr::multiply<classic::bsr::base_of(#name)>(*op, *uplo, *diag, RYN_PRODUCT_ARGUMENTS(T)); \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_BSR_ELEMENT_OF(name))
#include "ryn/spblas/bsr/triangular_mm.def"

}  // namespace ryn
