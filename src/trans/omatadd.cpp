// omatadd: c := alpha * op(a) + beta * op(b). Both products are always formed, and rounded before they are added, so
// the two terms may be exchanged and three kernels serve all sixteen pairs of operations.
#include "ryn/trans.h"
#include "trans/kernels.h"

namespace ryn::trans {
namespace {

/// One operand with its factor.
template <class T>
struct Term {
  Matrix<const T> matrix;
  Scale<T> scale;

  // The coordinates are those of the stored operand, so for a transposed one the caller passes
  // those of c exchanged.
  Term block(Index i, Index j) const { return {matrix.block(i, j), scale}; }
};

/// Neither operand is transposed. Either may be c itself.
template <class T>
RYN_FLATTEN void omatadd_nn(Extent extent, Term<T> x, Term<T> y, Matrix<T> c) {
  for (Index j = 0; j < extent.cols; ++j) {
    sweep_aligned<2>(c.column(j), extent.rows, [&](Index i, auto width) {
      // Both loads come before the store to the same places, which lets c be an operand if it has
      // the same leading dimension.
      store(&c(i, j), x.scale(load(&x.matrix(i, j), width)) + y.scale(load(&y.matrix(i, j), width)));
    });
  }
}

/// y is transposed. x may be c itself.
template <class T>
RYN_FLATTEN void omatadd_nt(Extent extent, Term<T> x, Term<T> y, Matrix<T> c) {
  cover_with_squares<T>(extent, [&]<int N>(Index i, Index j, Width<N> width) {
    // The whole square of y is in registers before c is written, and each column of x is read just
    // before that column of c is stored. So x may be c, but y may not: its square at (j, i) could
    // already hold results.
    const auto from_y = load_transposed(y.matrix.block(j, i), width);
    unrolled<N>([&](auto k) { store(&c(i, j + k), x.scale(load(&x.matrix(i, j + k), width)) + y.scale(from_y[k])); });
  });
}

/// Both operands are transposed, which is done once, to their sum.
template <class T>
RYN_FLATTEN void omatadd_tt(Extent extent, Term<T> x, Term<T> y, Matrix<T> c) {
  cover_with_squares<T>(extent, [&]<int N>(Index i, Index j, Width<N> width) {
    Square<T, N> sum;
    unrolled<N>([&](auto k) {
      // Vector k runs down column i + k of both operands from row j, which is row i + k of c from
      // column j on. Scaling and conjugating work element by element, so they can precede the
      // transposition.
      sum[k] = x.scale(load(&x.matrix(j, i + k), width)) + y.scale(load(&y.matrix(j, i + k), width));
    });
    transpose(sum);
    store_square(c.block(i, j), sum, Move{});
  });
}

template <class T>
void omatadd(char ordering, char transa, char transb, std::size_t rows, std::size_t cols, T alpha, ConstMatrix<T> a,
             T beta, ConstMatrix<T> b, Matrix<T> c) {
  const auto op_a = operation_of<T>(transa);
  const auto op_b = operation_of<T>(transb);
  // An unknown operation letter ends the call with c untouched and no status returned.
  if (rows == 0 || cols == 0 || !op_a || !op_b) return;
  const Extent extent = extent_of(ordering, rows, cols);
  Term<T> x{a, {alpha, op_a->conjugates}};
  // A factor of zero is still multiplied out, so a NaN in either operand reaches c.
  Term<T> y{b, {beta, op_b->conjugates}};
  if (!op_a->transposes && !op_b->transposes) return omatadd_nn(extent, x, y, c);

  // In a mixed pair the transposed operand must be y, as omatadd_nt expects. With 'T' and 'N', x
  // becomes b with beta, and y becomes a with alpha.
  if (!op_b->transposes) std::swap(x, y);
  const bool both_transposed = op_a->transposes && op_b->transposes;
  // Parts are at most 32 by 32. For a 100 by 40 float result the first cut falls at row 48, which
  // is 50 rounded down to tiles of 16; the lower part starts at c(48, 0) and reads y from (0, 48).
  by_halving<T>(extent, [&](Index i, Index j, Extent part) {
    if (both_transposed) {
      omatadd_tt(part, x.block(j, i), y.block(j, i), c.block(i, j));
    } else {
      omatadd_nt(part, x.block(i, j), y.block(j, i), c.block(i, j));
    }
  });
}

}  // namespace
}  // namespace ryn::trans

namespace ryn {

RYN_API void ryn_trans_avx_ryn_somatadd(char ordering, char transa, char transb, std::size_t rows, std::size_t cols,
                                        float alpha, const float* a, std::size_t lda, float beta, const float* b,
                                        std::size_t ldb, float* c, std::size_t ldc) {
  trans::omatadd(ordering, transa, transb, rows, cols, alpha, Matrix(a, lda), beta, Matrix(b, ldb), Matrix(c, ldc));
}

RYN_API void ryn_trans_avx_ryn_domatadd(char ordering, char transa, char transb, std::size_t rows, std::size_t cols,
                                        double alpha, const double* a, std::size_t lda, double beta, const double* b,
                                        std::size_t ldb, double* c, std::size_t ldc) {
  trans::omatadd(ordering, transa, transb, rows, cols, alpha, Matrix(a, lda), beta, Matrix(b, ldb), Matrix(c, ldc));
}

// For complex data 'R' conjugates in place of 'N', and 'C' in place of 'T'; the real entries treat
// each pair alike.
RYN_API void ryn_trans_avx_ryn_comatadd(char ordering, char transa, char transb, std::size_t rows, std::size_t cols,
                                        ComplexF alpha, const ComplexF* a, std::size_t lda, ComplexF beta,
                                        const ComplexF* b, std::size_t ldb, ComplexF* c, std::size_t ldc) {
  trans::omatadd(ordering, transa, transb, rows, cols, alpha, Matrix(a, lda), beta, Matrix(b, ldb), Matrix(c, ldc));
}

RYN_API void ryn_trans_avx_ryn_zomatadd(char ordering, char transa, char transb, std::size_t rows, std::size_t cols,
                                        ComplexD alpha, const ComplexD* a, std::size_t lda, ComplexD beta,
                                        const ComplexD* b, std::size_t ldb, ComplexD* c, std::size_t ldc) {
  trans::omatadd(ordering, transa, transb, rows, cols, alpha, Matrix(a, lda), beta, Matrix(b, ldb), Matrix(c, ldc));
}

}  // namespace ryn
