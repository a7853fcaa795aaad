// symm and hemm. Each diagonal block of A is expanded into a full square in a work area; gemm multiplies by that, and
// by the panels beside it where they lie.
#include "blas/level3/symmetric/symm.h"

#include "common/scratch.h"
#include "common/transpose.h"
#include "ryn/level3_symmetric.h"

namespace ryn::blas::symmetric {
namespace {

/// Fills both triangles of `w` with value(A). The stored one is read by square tiles, each of which is written twice.
template <bool Hermitian, class T, class Value>
RYN_FLATTEN void expand(Triangle<const T> a, Matrix<T> w, Value value) {
  const auto copy_tile = [&](Index i, Index j, auto width) {
    auto tile = level2::array_of<width>([&](auto k) { return value(load(&a(i, j + k), width)); });
    unrolled<width>([&](auto k) { store(&w(i, j + k), tile[k]); });
    transpose(tile);
    unrolled<width>([&](auto k) { store(&w(j, i + k), conj_if<Hermitian>(tile[k])); });
  };
  const auto copy_singly = [&](Run rows, Index j) {
    for (Index i = rows.begin; i < rows.end; ++i) copy_tile(i, j, Width<1>{});
  };

  level2::for_column_blocks<lanes_of<T>, 1>(0, a.n, [&](Index first, auto width) {
    const Index end = first + width;
    Run beside = level2::rows_beside(a.uplo, {first, end}, a.n);
    for (; beside.size() >= width; beside.begin += width) copy_tile(beside.begin, first, width);
    for (Index j = first; j < end; ++j) {
      copy_singly(beside, j);
      copy_singly(a.upper() ? Run{first, j} : Run{j + 1, end}, j);
      w(j, j) = Hermitian ? from_real<T>(real_part(a(j, j))) : value(load(&a(j, j), Width<1>{}))[0];
    }
  });
}

/// The products of blocks of A with some `lines` of B: columns on the left side, rows on the right. A block takes the
/// positions `from` of each line of B to the positions `to` of the same line of C.
template <bool Hermitian, class T>
struct BlockProducts {
  const SymmCall<T>& call;
  Span lines;

  void add(Span to, Span from, T alpha, Operand<T> block) const {
    if (call.left()) {
      gemm<T>(block.op, Op::none, to.count, lines.count, from.count, alpha, block.stored,
              call.b.block(from.first, lines.first), one<T>, call.c.block(to.first, lines.first));
    } else {
      gemm<T>(Op::none, block.op, lines.count, to.count, from.count, alpha, call.b.block(lines.first, from.first),
              block.stored, one<T>, call.c.block(lines.first, to.first));
    }
  }

  void add_expanded(Span block, T alpha, Matrix<T> w) const { add(block, block, alpha, {w, Op::none}); }

  /// A block off the diagonal, from whichever triangle holds it.
  void add_panel(Span to, Span from) const {
    if (to.count == 0 || from.count == 0) return;
    const Int i = call.left() ? to.first : from.first;
    const Int j = call.left() ? from.first : to.first;
    const Matrix<const T> a = call.a.matrix;
    add(to, from, call.alpha,
        (i < j) == call.a.upper() ? Operand<T>{a.block(i, j), Op::none}
                                  : Operand<T>{a.block(j, i), mirror_op<Hermitian>});
  }

  static Span all_lines(const SymmCall<T>& call) { return {0, call.left() ? call.n : call.m}; }
};

template <class T>
void symm(const char* side, const char* uplo, const SymmCall<T>& call) {
  using Products = BlockProducts<false, T>;
  const Int order = std::is_same_v<T, ComplexD> && !call.left() ? 128 : 256;
  const Int chunk = std::is_same_v<T, double> && call.left() && call.a.upper() ? 1000 : 5000;

  const Scratch<T> work(order * order, 64);
  if (ryn_serv_check_ptr_and_warn(work.data(), by_type<T>("SSYMM", "DSYMM", "CSYMM", "ZSYMM")) != 0) {
    return symm_unbuffered<false>(side, uplo, call);
  }
  if (call.changes_nothing()) return;
  call.apply_beta();
  if (is_zero(call.alpha)) return;

  for_each_block(Products::all_lines(call), chunk, [&](Span lines) {
    const Products products = {call, lines};
    for_each_block({0, call.a.n}, order, [&](Span block) {
      const Matrix<T> w(work.data(), block.count);
      products.add_panel(before(block), block);
      expand<false>(call.a.diagonal_block(block), w, [alpha = call.alpha](auto x) { return alpha * x; });
      products.add_expanded(block, one<T>, w);
      products.add_panel(after(block, call.a.n), block);
    });
  });
}

template <class T>
void hemm(const char* side, const char* uplo, const SymmCall<T>& call) {
  using Products = BlockProducts<true, T>;
  constexpr Int order = 128;
  if (call.changes_nothing()) return;

  const Scratch<T> work(order * (order + 1), 128);
  if (core_refuses(work.data(), by_precision<T>("CHEMM", "ZHEMM"))) {
    return symm_unbuffered<true>(side, uplo, call);
  }
  call.apply_beta();

  const Matrix<T> w(work.data(), order);
  const Products products = {call, Products::all_lines(call)};
  for_each_block({0, call.a.n}, order, [&](Span block) {
    expand<true>(call.a.diagonal_block(block), w, [](auto x) { return x; });
    products.add_expanded(block, call.alpha, w);
    // The panel between this block and the earlier ones: as it is stored, and then mirrored.
    const auto [to, from] =
        call.left() == call.a.upper() ? std::pair(before(block), block) : std::pair(block, before(block));
    products.add_panel(to, from);
    products.add_panel(from, to);
  });
}

/// symm looks at its letters itself, and hemm asks the core about them.
template <bool Hermitian, class T>
SymmCall<T> symm_call(RYN_SYMM_PARAMETERS(T)) {
  const Side a_side = Hermitian ? (core_says(side, "L") ? Side::left : Side::right) : side_of(*side);
  const Triangle<const T> triangle = {
      Hermitian ? core_uplo(uplo) : uplo_of(*uplo), a_side == Side::left ? *m : *n, {a, *lda}};
  return {a_side, *m, *n, *alpha, triangle, {b, *ldb}, *beta, {c, *ldc}};
}

}  // namespace
}  // namespace ryn::blas::symmetric

namespace ryn {

using blas::symmetric::hemm, blas::symmetric::symm, blas::symmetric::symm_call;

RYN_API void ryn_blas_avx_xssymm(RYN_SYMM_PARAMETERS(float)) {
  symm(side, uplo, symm_call<false>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc));
}

RYN_API void ryn_blas_avx_xdsymm(RYN_SYMM_PARAMETERS(double)) {
  symm(side, uplo, symm_call<false>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc));
}

RYN_API void ryn_blas_avx_xcsymm(RYN_SYMM_PARAMETERS(ComplexF)) {
  symm(side, uplo, symm_call<false>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc));
}

RYN_API void ryn_blas_avx_xzsymm(RYN_SYMM_PARAMETERS(ComplexD)) {
  symm(side, uplo, symm_call<false>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc));
}

RYN_API void ryn_blas_avx_xchemm(RYN_SYMM_PARAMETERS(ComplexF)) {
  hemm(side, uplo, symm_call<true>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc));
}

RYN_API void ryn_blas_avx_xzhemm(RYN_SYMM_PARAMETERS(ComplexD)) {
  hemm(side, uplo, symm_call<true>(side, uplo, m, n, alpha, a, lda, b, ldb, beta, c, ldc));
}

}  // namespace ryn
