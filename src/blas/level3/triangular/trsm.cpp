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

template <class T>
void solve_blocked(const Problem<T>& p, std::span<const Level> levels) {
  if (levels.empty() || levels.front().block == 0) {
    if constexpr (std::is_same_v<T, double>) {
      if (p.left()) return trsm_by_halving(p);
    }
    return trsm_kernel(p);
  }
  walk_blocks(p.all_elements(), levels.front().block, p.solve_direction(), [&](Span block) {
    for_each_block(p.all_systems(), levels.front().panel, [&](Span systems) {
      const Problem<T> panel = p.panel(systems);
      solve_blocked(panel.block(block), levels.subspan(1));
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

template <class T>
void trsm(RYN_TRIANGULAR_PARAMETERS(T)) {
  if (*n <= 0 || *m <= 0) return;
  const Op op = is_complex<T> ? op_of(*transa) : real_op_of(*transa);
  const bool by_halving = std::is_same_v<T, double> && side_of(*side) == Side::left;
  const Diag diagonal = by_halving ? non_unit_by_default(*diag) : diag_of(*diag);
  const Problem<T> p{shape_of(*side, *uplo, op, diagonal, *m, *n), *alpha, {a, *lda}, {b, *ldb}};

  const bool must_divide = is_letter(*diag, 'N') && diag_has_subnormal(p.order, p.a.diagonal());
  if (is_zero(p.alpha)) return p.scale(p.alpha);
  if (must_divide) return trsm_unblocked(p);
  if (!scales_last<T> && !is_one(p.alpha)) p.scale(p.alpha);
  solve_blocked<T>(p, levels_of<T>(p));
}

}  // namespace
}  // namespace ryn::blas::triangular

namespace ryn {

using blas::triangular::trsm;

RYN_API void ryn_blas_avx_xstrsm(RYN_TRIANGULAR_PARAMETERS(float)) { trsm(RYN_TRIANGULAR_ARGUMENTS); }
RYN_API void ryn_blas_avx_xdtrsm(RYN_TRIANGULAR_PARAMETERS(double)) { trsm(RYN_TRIANGULAR_ARGUMENTS); }
RYN_API void ryn_blas_avx_xctrsm(RYN_TRIANGULAR_PARAMETERS(ComplexF)) { trsm(RYN_TRIANGULAR_ARGUMENTS); }
RYN_API void ryn_blas_avx_xztrsm(RYN_TRIANGULAR_PARAMETERS(ComplexD)) { trsm(RYN_TRIANGULAR_ARGUMENTS); }

}  // namespace ryn
