// What sets the families apart: their checks, what they make of unknown codes, and their shortcuts for alpha and beta.
#include "xblas/families.h"

namespace ryn::xblas {
namespace {

bool known_order(Int order) { return order == row_major || order == column_major; }

/// `x_position` is that of x; a tail moves the later arguments back by one.
template <class T>
Outcome check_increments(Int x_position, const Operands<T>& operands) {
  // With x at 8, as in gemv, incx is 9 and incy 12; a tail at 9 makes them 10 and 13. If both
  // increments are zero, incx is the one reported.
  const Int incx_position = x_position + (operands.split() ? 2 : 1);
  if (operands.incx == 0) return BadArgument{incx_position, 0};
  if (operands.incy == 0) return BadArgument{incx_position + 3, 0};
  return {};
}

/// Turns the walk of A into that of op(A).
Walk applied(Int trans, Walk walk) {
  // Set before the transposition, which copies the flag. Codes other than no_transpose and
  // conj_transpose transpose without conjugating.
  walk.conjugate = trans == conj_transpose;
  return trans == no_transpose ? walk : walk.transposed();
}

/// The common rest of symv and hemv.
template <class T>
Outcome triangle_product(Walk::Kind kind, Int order, Int uplo, Int n, const Operands<T>& operands) {
  if (operands.lda < n) return BadArgument{operands.split() ? 6 : 3, n};
  if (const Outcome bad = check_increments(7, operands)) return bad;

  // As built, element (i, j) is a[i + j * lda], which for j <= i is the lower triangle by columns
  // or the upper by rows. The other two cases swap the strides: by columns, upper, with lda 3,
  // element (2, 0) is read at a[6], row 0 of column 2. An upper triangle holds the conjugates of
  // the elements left of the diagonal, hence the flag.
  Walk walk = {kind, n, n, 1, operands.lda, kind == Walk::Kind::hermitian && uplo != lower};
  if ((order == column_major && uplo == upper) || (order == row_major && uplo == lower)) walk = walk.transposed();

  // The beta term is dropped only when alpha is one and beta zero. With another alpha, a zero beta
  // still multiplies y, so a NaN in y stays.
  const Steps whole = {.form_sum = !is_zero(operands.alpha),
                       .apply_alpha = !is_one(operands.alpha),
                       .add_beta_term = !(is_one(operands.alpha) && is_zero(operands.beta))};
  multiply(walk, operands.split() ? Steps{.join_parts_first = true} : whole, operands);
  return {};
}

}  // namespace

// An m of zero is accepted while an n of zero is reported; with m zero and a transposed matrix, y
// still becomes beta * y. The leading dimension is checked last, and only for a known order.
template <class T>
Outcome gemv_x(Int order, Int trans, Int m, Int n, const Operands<T>& operands) {
  const Int lda = operands.lda;
  if (!operands.known_precision()) return {};
  if (m < 0) return BadArgument{3, m};
  if (n <= 0) return BadArgument{4, n};
  if (const Outcome bad = check_increments(8, operands)) return bad;
  if (known_order(order) && lda < (order == row_major ? n : m)) return BadArgument{7, lda};

  const Walk stored =
      order == row_major ? Walk{Walk::Kind::general, m, n, lda, 1} : Walk{Walk::Kind::general, m, n, 1, lda};
  // With a whole vector and a nonzero beta, even an alpha of one is multiplied. For complex sums
  // that can show: an infinite part times the zero imaginary part of alpha gives NaN.
  const bool unit_alpha_skipped = operands.split() || is_zero(operands.beta);
  const Steps steps = {.form_sum = !is_zero(operands.alpha),
                       .apply_alpha = !(is_one(operands.alpha) && unit_alpha_skipped),
                       .add_beta_term = !is_zero(operands.beta)};
  // An unknown order always transposes.
  multiply(applied(!known_order(order) && trans == no_transpose ? transpose : trans, stored), steps, operands);
  return {};
}

template <class T>
Outcome gbmv_x(Int order, Int trans, Int m, Int n, Int kl, Int ku, const Operands<T>& operands) {
  const Int lda = operands.lda;
  if (!operands.known_precision()) return {};
  if (!known_order(order)) return BadArgument{1, order};
  if (trans < no_transpose || trans > conj_transpose) return BadArgument{2, trans};
  if (m < 0) return BadArgument{3, m};
  if (n < 0) return BadArgument{4, n};
  // An m of zero passes its own check but leaves no valid kl, so it is reported here at position
  // 5; an n of zero ends likewise at ku.
  if (kl < 0 || kl >= m) return BadArgument{5, kl};
  if (ku < 0 || ku >= n) return BadArgument{6, ku};
  if (std::int64_t{kl} + ku >= lda) return BadArgument{9, lda};
  if (const Outcome bad = check_increments(10, operands)) return bad;
  if (operands.change_nothing()) return {};

  // By columns, element (i, j) lies at ku + i - j in column j, which is ku + i + j * (lda - 1).
  // With kl = ku = 1 and lda = 3, element (2, 1) is a[5].
  const Walk stored = order == row_major ? Walk{Walk::Kind::band, m, n, lda - 1, 1, false, kl, kl, ku}
                                         : Walk{Walk::Kind::band, m, n, 1, lda - 1, false, ku, kl, ku};
  multiply(applied(trans, stored), {}, operands);
  return {};
}

template <class T>
Outcome symv_x(Int order, Int uplo, Int n, const Operands<T>& operands) {
  if (!operands.known_precision() || n < 1 || operands.change_nothing()) return {};
  return triangle_product(Walk::Kind::symmetric, order, uplo, n, operands);
}

// A whole vector has its precision and codes checked, a split one does not. An n below one or an
// update that changes nothing returns before the codes are looked at.
template <class T>
Outcome hemv_x(Int order, Int uplo, Int n, const Operands<T>& operands) {
  const bool checks_codes = !operands.split();
  if (!operands.known_precision()) return checks_codes ? Outcome({12, operands.prec}) : Outcome();
  if (n < 1 || operands.change_nothing()) return {};
  if (checks_codes && !known_order(order)) return BadArgument{1, order};
  if (checks_codes && uplo != upper && uplo != lower) return BadArgument{2, uplo};
  return triangle_product(Walk::Kind::hermitian, order, uplo, n, operands);
}

#define RYN_INSTANTIATE(T)                                                   \
  template Outcome gemv_x(Int, Int, Int, Int, const Operands<T>&);           \
  template Outcome gbmv_x(Int, Int, Int, Int, Int, Int, const Operands<T>&); \
  template Outcome symv_x(Int, Int, Int, const Operands<T>&);
RYN_INSTANTIATE(float)
RYN_INSTANTIATE(double)
RYN_INSTANTIATE(ComplexF)
RYN_INSTANTIATE(ComplexD)
#undef RYN_INSTANTIATE

template Outcome hemv_x(Int, Int, Int, const Operands<ComplexF>&);
template Outcome hemv_x(Int, Int, Int, const Operands<ComplexD>&);

}  // namespace ryn::xblas
