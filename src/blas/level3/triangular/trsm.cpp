// The blocked solve: each diagonal block goes to the level below, and is then subtracted from all that depends on it.
#include <bit>
#include <limits>
#include <span>

#include "blas/level3/triangular/kernels.h"

namespace ryn::blas::triangular {
namespace {

template <class T>
Levels levels_of(const Shape& s) {
  const bool upper_as_stored = s.upper() && !s.transposed();
  if constexpr (std::is_same_v<T, ComplexD>) {
    return {{{32}}};
  } else if constexpr (std::is_same_v<T, ComplexF>) {
    if (s.left() && !upper_as_stored) return {{{256, 1024}, {32, 1024}}};
    return {{{256, 1024}, {64, 1024}, {32, 1024}}};
  } else if (!s.left()) {
    return {{{256, 1024}, {128, 1024}, {64, 256}}};
  } else if constexpr (is_single<T>) {
    const Int panel = upper_as_stored ? 1024 : 2048;
    return {{{256, panel}, {64, panel}}};
  } else {
    constexpr std::array<Levels, 4> by_case = {{
        {{{64}, {32}}},    // upper N
        {{{512}, {256}}},  // lower N
        {{{256}, {128}}},  // upper T
        {{{512}, {128}}},  // lower T
    }};
    return by_case[s.case_row()];
  }
}

/// Double complex data take alpha block by block, once the block has served its update, and even if alpha is one.
/// The other types take it before the solve.
template <class T>
constexpr bool scales_last = std::is_same_v<T, ComplexD>;

/// What the levels below the entry ask the core: side, uplo and transa at each blocked level of single data and of
/// double data on the right, and side, diag, uplo and transa in the single kernel on the right, side, uplo, transa and
/// diag in the double one; side, diag, uplo and transa at each blocked level of single complex data. The other
/// kernels, and double data on the left, look at their letters themselves.
template <class T>
constexpr Questions questions = by_type<T>(Questions{{{"sut"}, ""}, {{"sut", "sut"}, "snut"}},
                                           Questions{{{}, ""}, {{"sut", "sut"}, "sutn"}},
                                           Questions{{{"snut", "snut"}, ""}, {{"snut", "snut"}, ""}}, Questions{});

template <class T>
void solve_blocked(const Problem<T>& called, std::span<const Level> levels, const Words& words, std::size_t depth) {
  const bool kernel = levels.empty() || levels.front().block == 0;
  const Problem<T> p = called.as_core_finds(&words, questions<T>.at(depth, called.left(), kernel));
  if (kernel) {
    if constexpr (std::is_same_v<T, double>) {
      if (p.left()) return trsm_by_halving(p);
    }
    return trsm_kernel(p);
  }
  walk_blocks(p.all_elements(), levels.front().block, p.solve_direction(), [&](Span block) {
    for_each_block(p.all_systems(), levels.front().panel, [&](Span systems) {
      const Problem<T> panel = p.panel(systems);
      solve_blocked(panel.block(block), levels.subspan(1), words, depth + 1);
      panel.add_product(-one<T>, p.deeper_than(block), block);
      if constexpr (scales_last<T>) panel.block(block).scale(p.alpha);
    });
  });
}

/// Goes by the bits, since a comparison sees no subnormal numbers if the caller has them treated as zeros.
template <class R>
bool is_subnormal(R x) {
  using Bits = std::conditional_t<is_single<R>, std::uint32_t, std::uint64_t>;
  const auto magnitude = std::bit_cast<Bits>(std::abs(x));
  return magnitude != 0 && magnitude < std::bit_cast<Bits>(std::numeric_limits<R>::min());
}

template <class T>
bool diag_has_subnormal(Index order, Strided<const T> diagonal) {
  bool found = false;
  for (Index i = 0; i < order; ++i)
    found |= is_subnormal(real_part(diagonal[i])) || is_subnormal(imag_part(diagonal[i]));
  return found;
}

/// The solve by division for a diagonal with subnormal numbers, from the caller's letters, which it reads again:
/// single data ask the core about side, diag and uplo, complex data about side, transa against "T", diag and uplo, and
/// both then about transa against "N" once there is something to solve. Double data look at the letters themselves.
template <class T>
void solve_by_division(RYN_TRIANGULAR_PARAMETERS(T)) {
  if constexpr (std::is_same_v<T, double>) {
    if (*m <= 0 || *n <= 0) return;
    const Op op = real_op_of(*transa);
    const Diag diagonal = side_of(*side) == Side::left ? non_unit_by_default(*diag) : diag_of(*diag);
    const Problem<T> p = {shape_of(*side, *uplo, op, diagonal, *m, *n), *alpha, {a, *lda}, {b, *ldb}};
    return is_zero(p.alpha) ? p.scale(p.alpha) : trsm_unblocked(p);
  }
  const bool left = core_says(side, "L");
  const bool plain_transpose = is_complex<T> && core_says(transa, "T");
  const bool non_unit = core_says(diag, "N");
  const bool upper = core_says(uplo, "U");
  if (*m == 0 || *n == 0) return;
  const Problem<T> p = {{left ? Side::left : Side::right, upper ? Uplo::upper : Uplo::lower, Op::none,
                         non_unit ? Diag::non_unit : Diag::unit, left ? *m : *n, left ? *n : *m},
                        *alpha,
                        {a, *lda},
                        {b, *ldb}};
  if (clears_for_zero(p.alpha, *m, *n, p.b)) return;
  const bool plain = core_says(transa, "N");
  if (*m < 0 || *n < 0) return;
  Problem<T> solved = p;
  solved.op = plain ? Op::none : !is_complex<T> || plain_transpose ? Op::transpose : Op::conj_transpose;
  trsm_unblocked(solved);
}

/// Single, double and single complex data ask the core about side, diag and uplo on entry, and about transa once there
/// is something to solve; double complex data look at their letters themselves. Only n = 0 returns before the diagonal
/// is scanned, so that a subnormal number sends even a solve without rows to the solve by division, which asks the
/// core about the letters.
template <class T>
void trsm(RYN_TRIANGULAR_PARAMETERS(T)) {
  constexpr bool asks = !std::is_same_v<T, ComplexD>;
  if (!asks && *n == 0) return;
  const Side a_side = option_is(asks, side, "L") ? Side::left : Side::right;
  const bool non_unit = option_is(asks, diag, "N");
  const Uplo triangle = option_is(asks, uplo, "U") ? Uplo::upper : Uplo::lower;
  if (*n == 0) return;

  const Int order = a_side == Side::left ? *m : *n;
  if (non_unit && diag_has_subnormal(order, Strided<const T>{a, *lda + 1})) {
    return solve_by_division(side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb);
  }
  const Matrix<T> rhs = {b, *ldb};
  if (clears_for_zero(*alpha, *m, *n, rhs)) return;
  const bool plain = option_is(asks, transa, "N");
  // With no rows or no columns nothing is left to write; a negative size, which would take the kernels outside B,
  // never reaches them.
  if (*m <= 0 || *n <= 0) return;

  // The kernels look at transa and diag themselves.
  const Op op = plain ? Op::none : is_complex<T> ? op_of(*transa) : Op::transpose;
  const bool by_halving = std::is_same_v<T, double> && a_side == Side::left;
  const Diag diagonal = by_halving ? non_unit_by_default(*diag) : diag_of(*diag);
  const Int systems = a_side == Side::left ? *n : *m;
  const Problem<T> p{{a_side, triangle, op, diagonal, order, systems}, *alpha, {a, *lda}, rhs};
  if (!scales_last<T> && !is_one(p.alpha)) p.scale(p.alpha);
  solve_blocked<T>(p, levels_of<T>(p), {side, uplo, transa, diag}, 0);
}

}  // namespace
}  // namespace ryn::blas::triangular

namespace ryn {

RYN_TRIANGULAR_ENTRY(ryn_blas_avx_xstrsm, float, trsm)
RYN_TRIANGULAR_ENTRY(ryn_blas_avx_xdtrsm, double, trsm)
RYN_TRIANGULAR_ENTRY(ryn_blas_avx_xctrsm, ComplexF, trsm)
RYN_TRIANGULAR_ENTRY(ryn_blas_avx_xztrsm, ComplexD, trsm)

}  // namespace ryn
