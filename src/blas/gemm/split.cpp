// The copies around the 3M method and the products of a real and a complex matrix.
#include "blas/gemm/split.h"

#include "ryn/gemm_split.h"

namespace ryn::blas {
namespace {

/// The real and the imaginary parts of N elements of a pointer or a vector view.
template <class View, int N>
RYN_INLINE auto load_parts(View x, Width<N>) {
  if constexpr (N == 1) {
    // One complex number is already a pair of reals, so its low half is the real part and its high
    // half the imaginary one.
    const auto parts = load(x, Width<1>{}).parts();
    return Complex<decltype(parts.low())>{parts.low(), parts.high()};
  } else {
    // N parts of each kind take N complex numbers, read as two vectors of N / 2. With N = 8, two
    // vectors of 4 numbers become 8 real and 8 imaginary parts.
    return deinterleave(load(x, Width<N / 2>{}), load(x + N / 2, Width<N / 2>{}));
  }
}

/// Covers op(X) with calls of put(i, j, re, im), for vectors of parts that run down column j from row i.
template <class R, class Put>
RYN_FLATTEN void for_each_part(Index m, Index n, Operand<Complex<R>> x, Put put) {
  const bool conjugated = x.conjugated();
  // Generic in `column` because a stored column is a contiguous pointer, while a row of the stored
  // matrix is a strided view. load_parts accepts both.
  const auto split_column = [&](auto column, Index j) {
    sweep<R>(0, m, [&](Index i, auto width) {
      const auto [re, im] = load_parts(column + i, width);
      // Conjugation happens here, before `put` sees the parts, so the callers below need no case
      // for it.
      put(i, j, re, conjugated ? -im : im);
    });
  };
  if (m <= 0) return;
  for (Index j = 0; j < n; ++j) {
    if (x.transposed()) {
      // Column j of a transposed op(X) is row j of the stored matrix.
      split_column(x.stored.row(j), j);
    } else {
      split_column(x.stored.column(j), j);
    }
  }
}

// The offsets count rows and columns of op(X), from zero, not those of the stored matrix. With a
// transposing op, first_row = 2 and first_column = 5 lead to the element in row 5 of stored column
// 2.
template <class R>
Operand<Complex<R>> block_of(Op op, const Complex<R>* x, Int ldx, Int first_row, Int first_column) {
  return Operand<Complex<R>>{{x, ldx}, op}.block(first_row, first_column);
}

}  // namespace

template <class R>
void split_parts(Index m, Index n, Operand<Complex<R>> x, Matrix<R> re, Matrix<R> im) {
  for_each_part(m, n, x, [=](Index i, Index j, auto x_re, auto x_im) {
    store(&re(i, j), x_re);
    store(&im(i, j), x_im);
  });
}

template <class R>
void split_scaled(Index m, Index n, Complex<R> alpha, Operand<Complex<R>> x, Matrix<R> re, Matrix<R> im) {
  // This is more than a shortcut: the general formula would form 0 * x_im, which is NaN for an
  // infinite part, where the plain split keeps the other part intact.
  if (is_one(alpha)) return split_parts(m, n, x, re, im);
  for_each_part(m, n, x, [=](Index i, Index j, auto x_re, auto x_im) {
    store(&re(i, j), alpha.re * x_re - alpha.im * x_im);
    store(&im(i, j), alpha.re * x_im + alpha.im * x_re);
  });
}

// The sums are what lets the 3M method form a complex product from three real ones: the imaginary
// part is (Ar + Ai)(Br + Bi) - ArBr - AiBi. They are taken after conjugation, so 3 + 4i under
// conj_transpose gives 3, -4 and -1.
template <class R>
void gemm3m_copy(Index m, Index n, Operand<Complex<R>> x, R* re, R* im, R* sum) {
  for_each_part(m, n, x, [=](Index i, Index j, auto x_re, auto x_im) {
    // The three outputs are dense, without gaps between columns, so each needs room for m * n
    // reals.
    const Index at = i + j * m;
    store(re + at, x_re);
    store(im + at, x_im);
    store(sum + at, x_re + x_im);
  });
}

template <class R>
RYN_FLATTEN void join_parts(Index m, Index n, ConstMatrix<R> re, ConstMatrix<R> im, Matrix<Complex<R>> c) {
  if (m <= 0) return;
  for (Index j = 0; j < n; ++j) {
    sweep<R>(0, m, [&](Index i, auto width) {
      // N real and N imaginary parts make N complex numbers, which fill two vectors once N exceeds
      // 1. `offset` is the place of the second one, N / 2 elements further down the column.
      with_interleaved(load(&re(i, j), width), load(&im(i, j), width),
                       [&](Index offset, auto v) { store(&c(i + offset, j), v); });
    });
  }
}

// The header declares these templates but their bodies are here, so a new element type needs its
// own instantiations.
template void split_parts(Index, Index, Operand<ComplexF>, Matrix<float>, Matrix<float>);
template void split_parts(Index, Index, Operand<ComplexD>, Matrix<double>, Matrix<double>);
template void split_scaled(Index, Index, ComplexF, Operand<ComplexF>, Matrix<float>, Matrix<float>);
template void split_scaled(Index, Index, ComplexD, Operand<ComplexD>, Matrix<double>, Matrix<double>);
template void gemm3m_copy(Index, Index, Operand<ComplexF>, float*, float*, float*);
template void gemm3m_copy(Index, Index, Operand<ComplexD>, double*, double*, double*);
template void join_parts(Index, Index, ConstMatrix<float>, ConstMatrix<float>, Matrix<ComplexF>);
template void join_parts(Index, Index, ConstMatrix<double>, ConstMatrix<double>, Matrix<ComplexD>);

}  // namespace ryn::blas

namespace ryn {

/// The entries of A and of B split alike, by the op of their last letter.
#define RYN_ENTRY(name, R)                                                                     \
  RYN_API void name(RYN_GEMM3M_COPY_PARAMETERS(R)) {                                           \
    constexpr Op op = blas::op_named(#name);                                                   \
    blas::gemm3m_copy(m, n, blas::block_of(op, x, ldx, first_row, first_column), re, im, sum); \
  }
// The last letter of the name selects the op at compile time, so renaming an entry can change what
// it does.
RYN_ENTRY(ryn_blas_avx_cgemm3m_copyan, float)
RYN_ENTRY(ryn_blas_avx_cgemm3m_copyat, float)
RYN_ENTRY(ryn_blas_avx_cgemm3m_copyac, float)
RYN_ENTRY(ryn_blas_avx_cgemm3m_copybn, float)
RYN_ENTRY(ryn_blas_avx_cgemm3m_copybt, float)
RYN_ENTRY(ryn_blas_avx_cgemm3m_copybc, float)
RYN_ENTRY(ryn_blas_avx_zgemm3m_copyan, double)
RYN_ENTRY(ryn_blas_avx_zgemm3m_copyat, double)
RYN_ENTRY(ryn_blas_avx_zgemm3m_copyac, double)
RYN_ENTRY(ryn_blas_avx_zgemm3m_copybn, double)
RYN_ENTRY(ryn_blas_avx_zgemm3m_copybt, double)
RYN_ENTRY(ryn_blas_avx_zgemm3m_copybc, double)
#undef RYN_ENTRY

RYN_API void ryn_blas_avx_dzgemm_copyb(const char* trans, const Int* rows, const Int* columns, const ComplexD* b,
                                       const Int* ldb, double* re, double* im, const Int* ld, const ComplexD* alpha) {
  // rows and columns are those of op(B). Alpha goes into the parts of B here, so they hold alpha *
  // op(B) and it must not be applied to them again.
  blas::split_scaled<double>(*rows, *columns, *alpha, {{b, *ldb}, op_of(*trans)}, {re, *ld}, {im, *ld});
}

RYN_API void ryn_blas_avx_scgemm_copyc_fwd(const Int* m, const Int* n, const ComplexF* c, const Int* ldc, float* re,
                                           float* im, const Int* ld) {
  // R is spelled out because the braced arguments give the compiler nothing to deduce it from.
  blas::split_parts<float>(*m, *n, {{c, *ldc}, Op::none}, {re, *ld}, {im, *ld});
}

RYN_API void ryn_blas_avx_dzgemm_copyc_fwd(const Int* m, const Int* n, const ComplexD* c, const Int* ldc, double* re,
                                           double* im, const Int* ld) {
  blas::split_parts<double>(*m, *n, {{c, *ldc}, Op::none}, {re, *ld}, {im, *ld});
}

RYN_API void ryn_blas_avx_scgemm_copyc_bwd(const Int* m, const Int* n, ComplexF* c, const Int* ldc, const float* re,
                                           const float* im, const Int* ld) {
  // The reverse of the fwd copy. It overwrites the m x n elements of C without reading them, so
  // whatever should remain of the old C has to be in re and im already.
  blas::join_parts<float>(*m, *n, {re, *ld}, {im, *ld}, {c, *ldc});
}

RYN_API void ryn_blas_avx_dzgemm_copyc_bwd(const Int* m, const Int* n, ComplexD* c, const Int* ldc, const double* re,
                                           const double* im, const Int* ld) {
  blas::join_parts<double>(*m, *n, {re, *ld}, {im, *ld}, {c, *ldc});
}

}  // namespace ryn
