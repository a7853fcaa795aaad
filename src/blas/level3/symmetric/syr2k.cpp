// syr2k and her2k. Inside a diagonal block the second product is the mirror image of the first, so one gemm into a work
// area serves for both.
#include "blas/level3/symmetric/unbuffered.h"
#include "common/scratch.h"
#include "ryn/level3_symmetric.h"

namespace ryn::blas::symmetric {
namespace {

// The orders differ so that the square stays within 64 KiB for float (128 * 128 * 4 bytes) and
// ComplexD (64 * 64 * 16 bytes), which rank_2k_entry relies on to keep it on the stack.
template <class T>
constexpr Int work_order = by_type<T>(128, 128, 128, 64);

/// C += W + mirrored(W).
template <bool Hermitian, class T>
RYN_FLATTEN void fold_both(Matrix<T> w, Triangle<T> c) {
  for (Index j = 0; j < c.n; ++j) {
    // A Hermitian diagonal is left to the scalar step after the sweep, because it takes real parts
    // only.
    const Run rows = Hermitian ? c.strict_rows(j) : c.rows(j);
    sweep<T>(rows.begin, rows.end, [&](Index i, auto width) {
      const auto first = load(&c(i, j), width) + load(&w(i, j), width);
      // Row j of W holds the mirror images of column j, so W has to be filled on both sides of its
      // diagonal, whichever triangle C keeps.
      store(&c(i, j), first + conj_if<Hermitian>(load(w.row(j) + i, width)));
    });
    // An element plus its conjugate is twice its real part: 3+4i adds 6, and the imaginary part of
    // C stays untouched.
    if constexpr (Hermitian) c(j, j).re += w(j, j).re + w(j, j).re;
  }
}

/// What is added to C once it is scaled: alpha * op(A) * mirrored(op(B)), and the mirror image of that.
template <bool Hermitian, class T>
struct Rank2kUpdate {
  Int k;
  T alpha;
  Operand<T> a;
  Operand<T> b;
  Triangle<T> c;

  void add_by_blocks(T* work) const {
    const SquareProduct<T> first = {k, alpha, a, mirrored<Hermitian>(b)};
    // Conjugating alpha here makes this product the exact mirror image of the first one.
    const SquareProduct<T> second = {k, conj_if<Hermitian>(alpha), b, mirrored<Hermitian>(a)};
    const Matrix<T> w(work, work_order<T>);
    for_each_block({0, c.n}, work_order<T>, [&](Span block) {
      first.form_block(block, w);
      fold_both<Hermitian>(w, c.diagonal_block(block));
      // Off the diagonal the mirror image of the first product falls in the other triangle, which
      // is not stored, so the second has to be multiplied out as well.
      first.add_rectangle(block, after(block, c.n), c);
      second.add_rectangle(block, after(block, c.n), c);
    });
  }

  /// With beta one, from the caller's letters, which it asks the core about again: uplo first, trans once there is a
  /// product.
  void add_unbuffered(const char* uplo, const char* trans) const {
    // The letters are applied to a copy, since this method is const; the loop must therefore call
    // the copy's methods.
    Rank2kUpdate update = *this;
    update.c.uplo = core_uplo(uplo);
    if (k == 0) return;
    const Op op = core_says(trans, "N") ? Op::none : mirror_op<Hermitian>;
    update.a.op = op;
    update.b.op = op;
    for (Index j = 0; j < c.n; ++j) op == Op::none ? update.add_by_columns(j) : update.add_by_sums(j);
  }

 private:
  void add_by_columns(Index j) const {
    for (Index l = 0; l < k; ++l) {
      // One nonzero entry is enough to need the step, as each scales the other matrix's column.
      // Skipping also keeps an infinity or NaN in those columns from turning a zero factor into
      // NaN.
      if (is_zero(a.stored(j, l)) && is_zero(b.stored(j, l))) continue;
      add_multiples(c.rows(j), c.column(j), Multiple{alpha * conj_if<Hermitian>(b.stored(j, l)), a.stored.column(l)},
                    Multiple{conj_if<Hermitian>(alpha * a.stored(j, l)), b.stored.column(l)});
    }
    // The two terms on the diagonal are conjugates, so their sum is real; this clears rounding
    // residue and any imaginary part C came with.
    if constexpr (Hermitian) c(j, j).im = 0;
  }

  void add_by_sums(Index j) const {
    for (Index i = c.rows(j).begin; i < c.rows(j).end; ++i) {
      // Here op(A) is the mirrored A, so element (i, j) is a product of stored columns i and j,
      // and both are read contiguously.
      const T first = sum_of_products(a.stored.column(i), b.stored.column(j));
      const T second = sum_of_products(b.stored.column(i), a.stored.column(j));
      if constexpr (Hermitian) {
        // The sums carry different factors, alpha and its conjugate, so they cannot be added first
        // as in the symmetric case.
        c(i, j) = (c(i, j) + alpha * first) + conj(alpha) * second;
      } else {
        c(i, j) = alpha * (first + second) + one<T> * c(i, j);
      }
    }
    if constexpr (Hermitian) c(j, j).im = 0;
  }

  RYN_FLATTEN T sum_of_products(const T* x, const T* y) const {
    return lane_sum<SumOrder<T>>(
        k, [=](Index l, auto width) { return conj_if<Hermitian>(load(x + l, width)) * load(y + l, width); });
  }
};

/// A real beta on complex elements makes the update Hermitian.
template <class T, class Beta>
void rank_2k_entry(RYN_SYR2K_PARAMETERS(T, Beta)) {
  constexpr bool hermitian = !std::is_same_v<T, Beta>;
  // Both letters are put to the core before the early return, so it is asked even when there is
  // nothing to do.
  const Uplo triangle_of_c = core_uplo(uplo);
  const Op op = core_says(trans, "N") ? Op::none : mirror_op<hermitian>;
  if (changes_nothing(*n, *k, *alpha, *beta)) return;
  const Triangle<T> triangle = {triangle_of_c, *n, {c, *ldc}};
  // Beta must be applied before either path below, since both only add to C.
  scale_beta(*beta, triangle);
  if (is_zero(*alpha)) return;

  const Rank2kUpdate<hermitian, T> update = {*k, *alpha, {{a, *lda}, op}, {{b, *ldb}, op}, triangle};
  constexpr Index work_size = work_order<T> * work_order<T>;
  constexpr std::size_t largest_on_stack = 65536;
  // Double and ComplexF need 128 * 128 * 8 = 131072 bytes and take the other branch, which is why
  // only their routine names appear there.
  if constexpr (work_size * sizeof(T) <= largest_on_stack) {
    alignas(32) T work[work_size];
    update.add_by_blocks(work);
  } else {
    const Scratch<T> work(work_size, 128);
    const char* const name = hermitian ? "CHER2K" : is_complex<T> ? "CSYR2K" : "DSYR2K";
    // C is already scaled at this point, so the fallback adds the products without seeing beta.
    if (core_refuses(work.data(), name)) return update.add_unbuffered(uplo, trans);
    update.add_by_blocks(work.data());
  }
}

}  // namespace
}  // namespace ryn::blas::symmetric

namespace ryn {

using blas::symmetric::rank_2k_entry;

RYN_API void ryn_blas_avx_xssyr2k(RYN_SYR2K_PARAMETERS(float, float)) {
  rank_2k_entry(uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xdsyr2k(RYN_SYR2K_PARAMETERS(double, double)) {
  rank_2k_entry(uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xcsyr2k(RYN_SYR2K_PARAMETERS(ComplexF, ComplexF)) {
  rank_2k_entry(uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xzsyr2k(RYN_SYR2K_PARAMETERS(ComplexD, ComplexD)) {
  rank_2k_entry(uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

// Only beta is real here; alpha stays complex, and its conjugate scales the second product.
RYN_API void ryn_blas_avx_xcher2k(RYN_SYR2K_PARAMETERS(ComplexF, float)) {
  rank_2k_entry(uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xzher2k(RYN_SYR2K_PARAMETERS(ComplexD, double)) {
  rank_2k_entry(uplo, trans, n, k, alpha, a, lda, b, ldb, beta, c, ldc);
}

}  // namespace ryn
