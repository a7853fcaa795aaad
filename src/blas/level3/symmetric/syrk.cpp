// syrk and herk. Except in dsyrk and zherk, each diagonal block is formed whole in a work area, which doubles its
// arithmetic but leaves all of it to gemm.
#include "blas/level3/symmetric/syrk.h"

#include "blas/level3/symmetric/unbuffered.h"
#include "common/scratch.h"
#include "ryn/level3_symmetric.h"

namespace ryn::blas::symmetric {
namespace {

constexpr Int work_order = 128;

template <class T, class Factor>
T as_element(Factor factor) {
  if constexpr (std::is_same_v<T, Factor>) {
    return factor;
  } else {
    return from_real<T>(factor);
  }
}

/// C += W. A symmetric update takes the lower triangle of W for either triangle of C, a Hermitian one its own.
template <bool Hermitian, class T>
RYN_FLATTEN void fold(Matrix<T> w, Triangle<T> c) {
  for (Index j = 0; j < c.n; ++j) {
    const Run rows = Hermitian ? c.strict_rows(j) : c.rows(j);
    const auto add = [&, column = c.column(j)](auto source) {
      sweep<T>(rows.begin, rows.end,
               [&](Index i, auto width) { store(column + i, load(column + i, width) + load(source + i, width)); });
    };
    if (!Hermitian && c.upper()) {
      add(w.row(j));
    } else {
      add(w.column(j));
    }
    if constexpr (Hermitian) c(j, j) = from_real<T>(c(j, j).re + w(j, j).re);
  }
}

template <bool Hermitian, class T>
void add_by_blocks(const SquareProduct<T>& product, T* work, Triangle<T> c) {
  constexpr Int transposed_order = Hermitian ? 64 : by_type<T>(64, 0, 128, 32);
  const Matrix<T> w(work, work_order);
  for_each_block({0, c.n}, product.left.transposed() ? transposed_order : work_order, [&](Span block) {
    product.form_block(block, w);
    fold<Hermitian>(w, c.diagonal_block(block));
    product.add_rectangle(block, after(block, c.n), c);
  });
}

/// C += alpha * A * mirrored(A), by multiples of the columns of A.
template <bool Hermitian, class T>
void add_by_columns(Int k, FactorOf<T, Hermitian> alpha, Matrix<const T> a, Triangle<T> c) {
  for (Index j = 0; j < c.n; ++j) {
    for (Index l = 0; l < k; ++l) {
      if (Hermitian && is_zero(a(j, l))) continue;
      add_multiples(c.rows(j), c.column(j), Multiple{alpha * conj_if<Hermitian>(a(j, l)), a.column(l)});
    }
    if constexpr (Hermitian) c(j, j).im = 0;
  }
}

/// C := alpha * mirrored(A) * A + beta * C, by sums down the columns of A.
template <bool Hermitian, class T, class Factor>
void update_by_sums(Int k, Factor alpha, Matrix<const T> a, Factor beta, Triangle<T> c) {
  const auto updated = [=](const auto& old, auto sum) {
    return is_zero(beta) ? alpha * sum : alpha * sum + beta * old;
  };
  for (Index j = 0; j < c.n; ++j) {
    const auto terms = [=](Index i, Index l, auto width) {
      return load(&a(l, j), width) * conj_if<Hermitian>(load(&a(l, i), width));
    };
    for_each_sum<T>(Hermitian ? c.strict_rows(j) : c.rows(j), k, terms,
                    [&](Index i, T sum) { c(i, j) = updated(c(i, j), sum); });
    if constexpr (Hermitian) {
      const T squares = add_in_order(T{}, 0, k, [&](Index l, auto width) { return terms(j, l, width); });
      c(j, j) = from_real<T>(updated(c(j, j).re, squares.re));
    }
  }
}

/// Takes the caller's letters, and asks the core about them again: uplo first, trans once there is a product.
template <bool Hermitian, class T, class Factor>
void syrk_unbuffered(const char* uplo, const char* trans, Int k, Factor alpha, Matrix<const T> a, Factor beta,
                     Triangle<T> c) {
  c.uplo = core_uplo(uplo);
  if (changes_nothing(c.n, k, alpha, beta)) return;
  if (is_zero(alpha)) return scale_beta(beta, c);
  if (!core_says(trans, "N")) return update_by_sums<Hermitian>(k, alpha, a, beta, c);
  if (!is_one(beta)) scale_beta(beta, c);
  add_by_columns<Hermitian>(k, alpha, a, c);
}

template <bool Hermitian, class T, class Factor>
void rank_k_update(const char* uplo, const char* trans, Int k, Factor alpha, Operand<T> a, Factor beta, Triangle<T> c) {
  if (changes_nothing(c.n, k, alpha, beta)) return;

  // Applies beta, and has the product added if there is one.
  const auto update = [&](auto add) {
    const bool always_scaled = is_complex<T> && !Hermitian && a.transposed();
    if (always_scaled || !is_one(beta)) scale_beta(beta, c);
    if (!is_zero(alpha)) add(SquareProduct<T>{k, as_element<T>(alpha), a, mirrored<Hermitian>(a)});
  };

  if constexpr (std::is_same_v<T, double>) {
    update([&](const auto& product) { syrk_in_place(product, c); });
  } else if constexpr (Hermitian && !is_single<T>) {
    update([&](const auto& product) { herk_in_place(product, c); });
  } else if constexpr (std::is_same_v<T, float>) {
    alignas(32) T work[work_order * work_order];
    update([&](const auto& product) { add_by_blocks<false>(product, work, c); });
  } else {
    const Scratch<T> work(work_order * work_order, 128);
    if (core_refuses(work.data(), Hermitian ? "CHERK" : by_precision<T>("CSYRK", "ZSYRK"))) {
      return syrk_unbuffered<Hermitian>(uplo, trans, k, alpha, a.stored, beta, c);
    }
    update([&](const auto& product) { add_by_blocks<Hermitian>(product, work.data(), c); });
  }
}

/// Real factors on complex elements make the update Hermitian. Only dsyrk looks at its letters itself; the others ask
/// the core, before anything else.
template <class T, class Factor>
void rank_k_entry(RYN_SYRK_PARAMETERS(T, Factor)) {
  constexpr bool hermitian = !std::is_same_v<T, Factor>;
  constexpr bool looks = std::is_same_v<T, double>;
  const Uplo triangle = looks ? uplo_of(*uplo) : core_uplo(uplo);
  const bool plain = looks ? is_letter(*trans, 'N') : core_says(trans, "N");
  const Operand<T> op_a = {{a, *lda}, plain ? Op::none : mirror_op<hermitian>};
  rank_k_update<hermitian>(uplo, trans, *k, *alpha, op_a, *beta, Triangle<T>{triangle, *n, {c, *ldc}});
}

}  // namespace
}  // namespace ryn::blas::symmetric

namespace ryn {

using blas::symmetric::rank_k_entry;

RYN_API void ryn_blas_avx_xssyrk(RYN_SYRK_PARAMETERS(float, float)) {
  rank_k_entry(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xdsyrk(RYN_SYRK_PARAMETERS(double, double)) {
  rank_k_entry(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xcsyrk(RYN_SYRK_PARAMETERS(ComplexF, ComplexF)) {
  rank_k_entry(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xzsyrk(RYN_SYRK_PARAMETERS(ComplexD, ComplexD)) {
  rank_k_entry(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xcherk(RYN_SYRK_PARAMETERS(ComplexF, float)) {
  rank_k_entry(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}

RYN_API void ryn_blas_avx_xzherk(RYN_SYRK_PARAMETERS(ComplexD, double)) {
  rank_k_entry(uplo, trans, n, k, alpha, a, lda, beta, c, ldc);
}

}  // namespace ryn
