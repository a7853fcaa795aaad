// A real matrix times a complex one: two real products, on panels that hold the real and the imaginary parts.
#include <cstdint>

#include "blas/gemm/gemm.h"
#include "blas/gemm/split.h"
#include "blas/mixed/real_complex.h"
#include "ryn/mixed.h"

namespace ryn::blas::mixed {
namespace {

// Both precisions get a C panel of 20,000,000 bytes: 4 * 1000 * 5000 in single, 8 * 500 * 5000 in
// double. `getbufs` sizes the panels from these extents and `add_blocked` steps by them, so no
// block outgrows its panel.
template <class R>
constexpr GemmExtents block_size = {.m = by_precision<R>(1000, 500), .n = 5000, .k = 128};

/// The work block, which the core may also take and lay out for itself.
template <class R>
struct Panels {
  void* block;
  R* c_re;
  R* c_im;
  R* b_re;
  R* b_im;
};

template <class R>
Panels<R> getbufs() {
  constexpr std::size_t page = 4096;
  constexpr std::size_t c_bytes = sizeof(R) * block_size<R>.m * block_size<R>.n;
  constexpr std::size_t b_bytes = sizeof(R) * block_size<R>.k * block_size<R>.n;
  // Rounding a start up to a page skips at most 4095 bytes, so four spare pages cover the four
  // panels.
  void* const block = ryn_serv_allocate(2 * c_bytes + 2 * b_bytes + 4 * page, 128);

  // As integers, because the block may be null.
  auto end = reinterpret_cast<std::uintptr_t>(block);
  const auto next_panel = [&](std::size_t bytes) {
    const std::uintptr_t start = round_up(end, page);
    end = start + bytes;
    return reinterpret_cast<R*>(start);
  };
  // A braced list is evaluated from left to right, which `next_panel` needs because each call
  // moves `end`. With a null block the later panels are still not null, so only `block` tells
  // whether there is memory.
  return {block, next_panel(c_bytes), next_panel(c_bytes), next_panel(b_bytes), next_panel(b_bytes)};
}

// All five results are written even if the allocation failed; the caller has to test `*block`.
template <class R>
void getbufs(void** block, R** c_re, R** c_im, R** b_re, R** b_im) {
  const Panels<R> panels = getbufs<R>();
  *block = panels.block;
  *c_re = panels.c_re;
  *c_im = panels.c_im;
  *b_re = panels.b_re;
  *b_im = panels.b_im;
}

// Takes the block itself, not a panel, whose start may have been rounded up.
void freebufs(void* block) {
  if (block != nullptr) ryn_serv_deallocate(block);
}

/// C += alpha * op(A) * op(B).
template <class R>
struct Product {
  using T = Complex<R>;

  GemmExtents size;
  T alpha;
  Operand<R> a;
  Operand<T> b;
  Matrix<T> c;

  /// False, with C untouched, if there is no memory.
  bool add_blocked() const {
    const Panels<R> panels = getbufs<R>();
    // This comes before the first write to C, so that after a failure `add_unblocked` can still
    // add the whole product.
    if (ryn_serv_check_ptr_and_warn(panels.block, by_precision<R>("CSCGEMM", "ZDZGEMM")) != 0) return false;
    for_each_block({0, size.n}, block_size<R>.n, [&](Span columns) {
      for_each_block({0, size.m}, block_size<R>.m, [&](Span rows) { add_block(rows, columns, panels); });
    });
    freebufs(panels.block);
    return true;
  }

  void add_unblocked() const {
    for (Index j = 0; j < size.n; ++j) {
      const auto factor = [&](Index l) { return alpha * b(l, j); };
      T* const y = c.column(j);
      if (!a.transposed()) {
        const auto column = [stored = a.stored](Index l) { return stored.column(l); };
        add_columns<8, 4, 2, 1>(size.m, size.k, column, factor, y);
      } else if (b.conjugated()) {
        // Column l of op(A) is row l of the stored matrix.
        const auto row = [stored = a.stored](Index l) { return stored.row(l); };
        add_columns<2, 1>(size.m, size.k, row, factor, y);
      } else {
        // The product with one is a complex one and not always an identity: an infinite real part
        // of y[i] times the zero imaginary part gives a NaN.
        const auto finish = [&](Index i, T sum) { y[i] = one<T> * y[i] + alpha * sum; };
        level2::with_views([&](auto x) { dot_columns<2, 1>(size.k, size.m, a.stored, x, finish); }, b.column(j));
      }
    }
  }

 private:
  // C's block stays in the panels while all steps of k add to it, and is written back once at the
  // end.
  void add_block(Span rows, Span columns, const Panels<R>& panels) const {
    const Matrix<T> target = c.block(rows.first, columns.first);
    const Matrix<R> c_re(panels.c_re, rows.count);
    const Matrix<R> c_im(panels.c_im, rows.count);
    split_parts<R>(rows.count, columns.count, {target, Op::none}, c_re, c_im);
    for_each_block({0, size.k}, block_size<R>.k, [&](Span steps) {
      const Matrix<R> b_re(panels.b_re, steps.count);
      const Matrix<R> b_im(panels.b_im, steps.count);
      // Alpha and op(B) are absorbed here, so both real products run with factor 1 and `Op::none`
      // for B. For alpha = 2i and an element 3 + 4i the panels hold -8 and 6; an element 5 of A
      // then adds -40 to `c_re` and 30 to `c_im`.
      split_scaled<R>(steps.count, columns.count, alpha, b.block(steps.first, columns.first), b_re, b_im);
      const Matrix<const R> a_block = a.block(rows.first, steps.first).stored;
      gemm<R>(a.op, Op::none, rows.count, columns.count, steps.count, 1, a_block, b_re, 1, c_re);
      gemm<R>(a.op, Op::none, rows.count, columns.count, steps.count, 1, a_block, b_im, 1, c_im);
    });
    join_parts<R>(rows.count, columns.count, c_re, c_im, target);
  }
};

template <class R>
void real_complex_gemm(RYN_REAL_COMPLEX_GEMM_PARAMETERS(R)) {
  constexpr Int least_blocked = 8;
  if (*m <= 0 || *n <= 0) return;
  // Beta comes before the test of alpha, since C must be scaled even when no product is added.
  if (!is_one(*beta)) gemm_mscale(*m, *n, *beta, Matrix(c, *ldc));
  if (is_zero(*alpha)) return;

  const Product<R> product = {
      {*m, *n, *k}, *alpha, {{a, *lda}, op_of(*transa)}, {{b, *ldb}, op_of(*transb)}, {c, *ldc}};
  // A size of 1000 x 1000 with k = 7 goes straight to the unblocked loops. From 8 on in all three,
  // they run only if `add_blocked` returns false, so the product is added once.
  if (std::min({*m, *n, *k}) < least_blocked || !product.add_blocked()) product.add_unblocked();
}

}  // namespace
}  // namespace ryn::blas::mixed

namespace ryn {

// The element type is deduced from the pointer arguments.
RYN_API void ryn_blas_avx_xscgemm(RYN_REAL_COMPLEX_GEMM_PARAMETERS(float)) {
  blas::mixed::real_complex_gemm(RYN_GEMM_ARGUMENTS);
}

RYN_API void ryn_blas_avx_xdzgemm(RYN_REAL_COMPLEX_GEMM_PARAMETERS(double)) {
  blas::mixed::real_complex_gemm(RYN_GEMM_ARGUMENTS);
}

RYN_API void ryn_blas_avx_scgemm_getbufs(RYN_GETBUFS_PARAMETERS(float)) {
  blas::mixed::getbufs(block, c_re, c_im, b_re, b_im);
}

RYN_API void ryn_blas_avx_dzgemm_getbufs(RYN_GETBUFS_PARAMETERS(double)) {
  blas::mixed::getbufs(block, c_re, c_im, b_re, b_im);
}

RYN_API void ryn_blas_avx_scgemm_freebufs(void* block) { blas::mixed::freebufs(block); }
RYN_API void ryn_blas_avx_dzgemm_freebufs(void* block) { blas::mixed::freebufs(block); }

// Forwards directly, without the tests for empty sizes and for a beta of one that
// `real_complex_gemm` makes first.
RYN_API void ryn_blas_avx_scgemm_mscale(const Int* m, const Int* n, const ComplexF* beta, ComplexF* c, const Int* ldc) {
  blas::gemm_mscale(*m, *n, *beta, Matrix(c, *ldc));
}

RYN_API void ryn_blas_avx_dzgemm_mscale(const Int* m, const Int* n, const ComplexD* beta, ComplexD* c, const Int* ldc) {
  blas::gemm_mscale(*m, *n, *beta, Matrix(c, *ldc));
}

}  // namespace ryn
