// Multiplication and division by the diagonal of a BSR matrix. Only the diagonals of its diagonal blocks are read.
#include "sparse/classic/bsr/divide.h"
#include "sparse/classic/bsr/panel.h"

namespace ryn::classic::bsr {
namespace {

/// Every stored diagonal block contributes: visit(its diagonal, its first row).
template <class Matrix, class Visit>
void visit_diagonals(Matrix a, Range rows, Visit visit) {
  for (const Index i : rows) {
    for (const Index p : a.row(i)) {
      // The diagonal is read with stride size + 1, which is the same for blocks stored by rows or
      // by columns: for order 3 it is elements 0, 4 and 8. Block row 2 then begins at element 6.
      if (a.column(p) == i) visit(a.block(p).diagonal(), i * a.size);
    }
  }
}

template <int Base, class T>
RYN_FLATTEN void multiply_vector(Diag diag, const ProductArguments<T>& call) {
  const Index lb = *call.matrix.lb;
  // A unit diagonal needs no stored values, so the matrix view is never built; with mb = 2 and lb
  // = 3 this adds alpha * b to six elements.
  if (diag == Diag::unit) return add_scaled(*call.mb * lb, *call.alpha, call.b, call.c);
  const Term<T, Alpha::on_matrix> term{{*call.alpha}};
  // Alpha multiplies the diagonal element before b does; changing that order could change the
  // rounding.
  visit_diagonals(call.matrix.template view<Base>(), call.rows(), [&](Strided<const T> diagonal, Index first) {
    const auto terms = term.along(diagonal, call.b + first);
    T* y = call.c + first;
    sweep<T>(0, lb, [&](Index r, auto width) { store(y + r, load(y + r, width) + terms(r, width)); });
  });
}

// Serves the zero-based kernels with several columns, where a matrix row scales a whole row of n
// elements of b into the same row of c.
template <class T>
void multiply_panel(Diag diag, const ProductArguments<T>& call) {
  const Index lb = *call.matrix.lb;
  const auto panel = call.template panel<0>();
  const auto add = [&](Index row, T factor) { add_scaled(panel.n, factor, panel.b_at(row), panel.c_at(row)); };
  if (diag == Diag::unit) {
    for (const Index row : Range{0, *call.mb * lb}) add(row, *call.alpha);
    return;
  }
  visit_diagonals(call.matrix.template view<0>(), call.rows(), [&](Strided<const T> diagonal, Index first) {
    // The factor is formed once per row and shared by its n columns.
    for (Index r = 0; r < lb; ++r) add(first + r, *call.alpha * diagonal[r]);
  });
}

template <int Base, class T>
void multiply(Int selector, const ProductArguments<T>& call) {
  if (call.empty()) return;
  // Only selector 1 reads the stored diagonal; any other value means a unit diagonal.
  const Diag diag = selector == 1 ? Diag::non_unit : Diag::unit;
  // n is consulted only by the zero-based kernels, where a value below 1 does nothing.
  if (Base == 1 || *call.n == 1) {
    multiply_vector<Base>(diag, call);
  } else if (*call.n > 1) {
    multiply_panel(diag, call);
  }
}

/// The first diagonal block of each block row gives the divisors; a row that has none is left as it is.
template <int Base, class T>
void divide_by_diagonal(Index block_rows, Index n, BsrArguments<T> matrix, T* x, const Int* ldx) {
  // The order of the tests matters: lb is read only once there are rows and n is not 0, and the
  // view reads starts[0].
  if (block_rows < 1 || n == 0 || (Base == 0 && n < 0) || *matrix.lb < 1) return;
  const auto a = matrix.template view<Base>();
  for (Index i = 0; i < block_rows; ++i) {
    const Range blocks = a.row(i);
    Index p = blocks.first;
    while (p < blocks.past && a.column(p) != i) ++p;
    // The search does not rely on sorted columns, and this test also covers an empty block row.
    if (p >= blocks.past) continue;
    const auto diagonal = a.block(p).diagonal();
    if (Base == 1 || n == 1) {
      divide(a.size, x + i * a.size, diagonal);
    } else {
      // Stride 0 repeats one divisor along the row of n elements. With i = 1, order 2, r = 1 and
      // ldx = 4, the row begins at x + 12. Only this path reads ldx.
      for (Index r = 0; r < a.size; ++r) divide(n, x + (i * a.size + r) * *ldx, {&diagonal[r], 0});
    }
  }
}

}  // namespace
}  // namespace ryn::classic::bsr

namespace ryn {

// The spelling of the kernel's name selects the base at compile time, so renaming an entry can
// change how its indices are read.
#define RYN_ENTRY(name, T)                                                                 \
  RYN_API void name(const Int* diag, RYN_PRODUCT_PARAMETERS(T)) {                          \
    classic::bsr::multiply<classic::bsr::base_of(#name)>(*diag, RYN_PRODUCT_ARGUMENTS(T)); \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_BSR_ELEMENT_OF(name))
#include "ryn/spblas/bsr/diagonal_mm.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                           \
  RYN_API void name(const Int* mb, const Int* n, const Int* lb, const T* values, const Int* columns, \
                    const Int* starts, const Int* ends, T* x, const Int* ldx, const Int* shift) {    \
    classic::bsr::divide_by_diagonal<classic::bsr::base_of(#name), T>(                               \
        *mb, *n, {lb, values, columns, starts, ends, shift}, x, ldx);                                \
  }
#include "ryn/spblas/bsr/invdiag.def"

}  // namespace ryn
