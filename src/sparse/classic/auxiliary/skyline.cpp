// Products and solves with a skyline matrix. A row is dense from its first entry to the diagonal, so the work is left
// to the core's dot and axpy: one call for each row and right-hand side, even when it has no elements.
#include "ryn/spblas/skyline.h"

#include "common/quotient.h"
#include "sparse/classic/dense_vector.h"

namespace ryn::classic {
namespace {

/// The leading `count` entries of a row, the first of which lies in column `first`.
template <class T>
struct Segment {
  // Points at the row's own first entry, not at the start of the matrix, so it pairs with x +
  // first.
  const T* values;
  Index first;
  // An Int because the core routines take its address. It is -1 for a row with no entries when the
  // diagonal is left out.
  Int count;

  T dot(const T* x) const { return core_dot(&count, x + first, values); }
  void add_to(T* y, T factor) const { core_axpy(&count, &factor, values, y + first); }
};

template <class T>
struct Skyline {
  const T* values;
  // Holds one more element than there are rows. Offsets are taken relative to pointers[0], so the
  // base of the numbering does not matter.
  const Int* pointers;

  Segment<T> row(Index i, bool with_diagonal) const {
    const Int length = pointers[i + 1] - pointers[i];
    // The diagonal is the last entry, which fixes the first column from the length alone. With
    // pointers 1, 2, 4, 6, row 2 has length 2, starts at values + 3 and covers columns 1 and 2;
    // without its diagonal the count drops to 1.
    return {values + (pointers[i] - pointers[0]), i + 1 - length, with_diagonal ? length : length - 1};
  }

  // Needs a row with at least one entry; an empty one would yield the last entry of the row
  // before.
  T diagonal(Index i) const { return values[pointers[i + 1] - pointers[0] - 1]; }
};

/// The operands of C += alpha * A * B, where B and C are m by n.
template <class T>
struct Product {
  Index m;
  Index n;
  T alpha;
  Skyline<T> a;
  // Must not overlap C, because elements of B are still read after parts of C have been updated.
  Matrix<const T> b;
  Matrix<T> c;
};

// Compares the flags as truth values, so 1 and 2 agree.
bool agree(Int flag, Int other_flag) { return (flag != 0) == (other_flag != 0); }

// By rows, each element of C gathers a dot product with a stored row. Otherwise the transposed
// triangle is applied by scattering multiples of row i over the rows of C from its first column
// on. Without the diagonal, its term is dropped, not replaced by one.
template <class T>
void multiply_triangle(bool by_rows, bool with_diagonal, const Product<T>& operands) {
  const auto [m, n, alpha, a, b, c] = operands;
  for (Index i = 0; i < m; ++i) {
    const Segment<T> row = a.row(i, with_diagonal);
    for (Index j = 0; j < n; ++j) {
      if (by_rows) {
        c(i, j) += row.dot(b.column(j)) * alpha;
      } else {
        row.add_to(c.column(j), alpha * b(i, j));
      }
    }
  }
}

template <class T>
void multiply_symmetric(bool with_diagonal, const Product<T>& operands) {
  const auto [m, n, alpha, a, b, c] = operands;
  for (Index i = 0; i < m; ++i) {
    for (Index j = 0; j < n; ++j) {
      c(i, j) += a.row(i, with_diagonal).dot(b.column(j)) * alpha;
      // The mirrored half leaves the diagonal out, since the dot product has already counted it if
      // it was wanted. With rows (4) and (3, 5), alpha 1 and b = (1, 2), row 0 adds 4 to c0, and
      // row 1 adds 13 to c1 and 6 to c0, giving (10, 13).
      a.row(i, false).add_to(c.column(j), alpha * b(i, j));
    }
  }
}

// The stored diagonal is never used, and the mirrored half enters with the opposite sign.
// Transposing such a matrix only negates it, so the entry points handle that case by flipping
// alpha.
template <class T>
void multiply_skew(const Product<T>& operands) {
  const auto [m, n, alpha, a, b, c] = operands;
  for (Index i = 0; i < m; ++i) {
    const Segment<T> row = a.row(i, false);
    // Covers rows with just a diagonal (count 0) and rows with no entries (count -1).
    if (row.count <= 0) continue;
    for (Index j = 0; j < n; ++j) {
      c(i, j) += alpha * row.dot(b.column(j));
      row.add_to(c.column(j), -alpha * b(i, j));
    }
  }
}

/// Unlike the CSR solves, these keep a double complex quotient in double precision.
template <class T>
T divided(T x, T d) {
  return quotient_in_double(x, d);
}

// Solves in place, with x holding the right-hand side on entry. By rows this is forward
// substitution; otherwise it solves with the transposed triangle from the last row up.
template <class T>
void solve(bool by_rows, bool non_unit, Index n, Skyline<T> a, T* x) {
  for (Index step = 0; step < n; ++step) {
    const Index i = by_rows ? step : n - 1 - step;
    const Segment<T> row = a.row(i, false);
    // Reads only elements of x before i, which the rising order has already solved.
    if (by_rows) x[i] -= row.dot(x);
    if (non_unit) x[i] = divided(x[i], a.diagonal(i));
    // Comes after the division because it spreads the final x[i] to the earlier unknowns. With
    // rows (2) and (3, 4) and x = (8, 8), x1 becomes 2, x0 drops to 8 - 6 = 2, and its own
    // division gives 1.
    if (!by_rows) row.add_to(x, -x[i]);
  }
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                      \
  RYN_API void name(const Int* flag, const void*, const Int* m, const Int* n, const Int* other_flag,            \
                    const Int* with_diagonal, const T* alpha, const T* values, const Int* pointers, const T* b, \
                    const Int* ldb, T* c, const Int* ldc) {                                                     \
    classic::multiply_triangle<T>(classic::agree(*flag, *other_flag), *with_diagonal != 0,                      \
                                  {*m, *n, *alpha, {values, pointers}, {b, *ldb}, {c, *ldc}});                  \
  }
RYN_ENTRY(ryn_spblas_avx_sskymmgk, float)
RYN_ENTRY(ryn_spblas_avx_dskymmgk, double)
RYN_ENTRY(ryn_spblas_avx_cskymmgk, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zskymmgk, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(const void*, const Int* m, const Int* n, const Int* with_diagonal, const T* alpha,               \
                    const T* values, const Int* pointers, const T* b, const Int* ldb, T* c, const Int* ldc) {        \
    classic::multiply_symmetric<T>(*with_diagonal != 0, {*m, *n, *alpha, {values, pointers}, {b, *ldb}, {c, *ldc}}); \
  }
RYN_ENTRY(ryn_spblas_avx_sskymmsk, float)
RYN_ENTRY(ryn_spblas_avx_dskymmsk, double)
RYN_ENTRY(ryn_spblas_avx_cskymmsk, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zskymmsk, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(const Int* flag, const void*, const Int* m, const Int* n, const Int* other_flag, const T* alpha, \
                    const T* values, const Int* pointers, const T* b, const Int* ldb, T* c, const Int* ldc) {        \
    const T signed_alpha = classic::agree(*flag, *other_flag) ? *alpha : -*alpha;                                    \
    classic::multiply_skew<T>({*m, *n, signed_alpha, {values, pointers}, {b, *ldb}, {c, *ldc}});                     \
  }
RYN_ENTRY(ryn_spblas_avx_sskymmkk, float)
RYN_ENTRY(ryn_spblas_avx_dskymmkk, double)
RYN_ENTRY(ryn_spblas_avx_cskymmkk, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zskymmkk, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                  \
  RYN_API void name(const Int* flag, const void*, const Int* other_flag, const Int* non_unit, const Int* n, \
                    const T* values, const Int* pointers, T* x) {                                           \
    classic::solve(classic::agree(*flag, *other_flag), *non_unit != 0, *n, {values, pointers}, x);          \
  }
RYN_ENTRY(ryn_spblas_avx_sskysvk, float)
RYN_ENTRY(ryn_spblas_avx_dskysvk, double)
RYN_ENTRY(ryn_spblas_avx_cskysvk, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zskysvk, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
