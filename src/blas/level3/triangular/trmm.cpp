// The blocked product: each diagonal block goes to the level below, and then receives the product with the part of B
// that is still unchanged. alpha travels down to the kernels and into every general product.
#include <algorithm>
#include <span>

#include "blas/level3/triangular/kernels.h"

namespace ryn::blas::triangular {
namespace {

/// The levels {block, panel} of the cases of each side.
template <std::size_t Cases>
struct Blocking {
  std::array<Levels, Cases> left;
  std::array<Levels, Cases> right;
};

constexpr Blocking<4> single_blocking = {
    .left = {{
        {{{512, 1024}, {256, 512}, {128, 128}}},  // upper N
        {{{512, 1024}, {256, 512}, {128, 256}}},  // lower N
        {{{512, 1024}, {256, 256}, {64, 256}}},   // upper T
        {{{256, 1024}, {128, 256}, {128, 128}}},  // lower T
    }},
    .right = {{
        {{{128, 1024}, {64, 512}, {8, 64}}},  // upper N
        {{{128, 1024}, {64, 512}, {8, 64}}},  // lower N
        {{{128, 1024}, {64, 512}, {8, 64}}},  // upper T
        {{{256, 512}, {64, 128}, {8, 64}}},   // lower T
    }},
};

constexpr Blocking<4> double_blocking = {
    .left = {{
        {{{256, 2048}, {128, 512}, {128, 128}}},  // upper N
        {{{256, 2048}, {128, 512}, {128, 128}}},  // lower N
        {{{256, 1024}, {128, 512}, {64, 128}}},   // upper T
        {{{512, 1024}, {64, 512}, {64, 32}}},     // lower T
    }},
    .right = {{
        {{{128, 1024}, {64, 128}, {8, 32}}},   // upper N
        {{{128, 1024}, {64, 128}, {8, 32}}},   // lower N
        {{{128, 1024}, {64, 128}, {16, 32}}},  // upper T
        {{{128, 1024}, {64, 128}, {16, 32}}},  // lower T
    }},
};

constexpr Blocking<6> single_complex_blocking = {
    .left = {{
        {{{256, 1024}, {128, 1024}, {32, 1024}}},  // upper N
        {{{256, 1024}, {128, 1024}, {32, 1024}}},  // lower N
        {{{256, 1024}, {64, 1024}, {32, 1024}}},   // upper T
        {{{256, 1024}, {128, 1024}, {32, 1024}}},  // lower T
        {{{256, 1024}, {64, 1024}, {32, 1024}}},   // upper C
        {{{128, 1024}, {64, 1024}, {32, 1024}}},   // lower C
    }},
    .right = {{
        {{{128, 1024}, {64, 1024}, {16, 1024}}},  // upper N
        {{{128, 1024}, {64, 1024}, {16, 256}}},   // lower N
        {{{128, 1024}, {32, 1024}, {16, 1024}}},  // upper T
        {{{128, 1024}, {32, 1024}, {16, 1024}}},  // lower T
        {{{256, 1024}, {64, 1024}, {16, 1024}}},  // upper C
        {{{128, 1024}, {64, 1024}, {16, 1024}}},  // lower C
    }},
};

constexpr Blocking<6> double_complex_blocking = {
    .left = {{
        {{{128, 512}, {32, 256}}},    // upper N
        {{{128, 512}, {32, 256}}},    // lower N
        {{{128, 1024}, {64, 256}}},   // upper T
        {{{128, 512}, {32, 256}}},    // lower T
        {{{128, 1024}, {32, 512}}},   // upper C
        {{{128, 1024}, {32, 1024}}},  // lower C
    }},
    .right = {{
        {{{128, 1024}, {32, 256}}},  // upper N
        {{{128, 1024}, {32, 256}}},  // lower N
        {{{64, 1024}, {32, 512}}},   // upper T
        {{{128, 1024}, {32, 256}}},  // lower T
        {{{64, 1024}, {32, 512}}},   // upper C
        {{{128, 1024}, {32, 256}}},  // lower C
    }},
};

template <class T>
constexpr auto blocking = by_type<T>(single_blocking, double_blocking, single_complex_blocking,
                                     double_complex_blocking);

template <class T>
constexpr bool fits_kernel(const Levels& levels) {
  return std::ranges::any_of(levels,
                             [](Level level) { return level.block > 0 && level.block <= trmm_kernel_order<T>; });
}

template <class T>
void multiply_blocked(const Problem<T>& p, std::span<const Level> levels) {
  if (levels.empty() || levels.front().block == 0) return trmm_kernel(p);
  for_each_block(p.all_systems(), levels.front().panel, [&](Span systems) {
    const Problem<T> panel = p.panel(systems);
    walk_blocks(p.all_elements(), levels.front().block, p.product_direction(), [&](Span block) {
      multiply_blocked(panel.block(block), levels.subspan(1));
      panel.add_product(p.alpha, block, p.shallower_than(block));
    });
  });
}

}  // namespace

template <class T>
void trmm(RYN_TRIANGULAR_PARAMETERS(T)) {
  static_assert(std::ranges::all_of(blocking<T>.left, fits_kernel<T>));
  static_assert(std::ranges::all_of(blocking<T>.right, fits_kernel<T>));
  if (*n <= 0 || *m <= 0) return;
  const Op op = is_complex<T> && is_letter(*transa, 'C') ? Op::conj_transpose : real_op_of(*transa);
  const Diag diagonal = !is_complex<T> && side_of(*side) == Side::left ? non_unit_by_default(*diag) : diag_of(*diag);
  const Problem<T> p{shape_of(*side, *uplo, op, diagonal, *m, *n), *alpha, {a, *lda}, {b, *ldb}};
  if (is_zero(p.alpha)) return p.scale(p.alpha);
  multiply_blocked<T>(p, (p.left() ? blocking<T>.left : blocking<T>.right)[p.case_row()]);
}

template void trmm(RYN_TRIANGULAR_PARAMETERS(float));
template void trmm(RYN_TRIANGULAR_PARAMETERS(double));

}  // namespace ryn::blas::triangular

namespace ryn {

using blas::triangular::trmm;

RYN_API void ryn_blas_avx_xstrmm(RYN_TRIANGULAR_PARAMETERS(float)) { trmm(RYN_TRIANGULAR_ARGUMENTS); }
RYN_API void ryn_blas_avx_xdtrmm(RYN_TRIANGULAR_PARAMETERS(double)) { trmm(RYN_TRIANGULAR_ARGUMENTS); }
RYN_API void ryn_blas_avx_xctrmm(RYN_TRIANGULAR_PARAMETERS(ComplexF)) { trmm(RYN_TRIANGULAR_ARGUMENTS); }
RYN_API void ryn_blas_avx_xztrmm(RYN_TRIANGULAR_PARAMETERS(ComplexD)) { trmm(RYN_TRIANGULAR_ARGUMENTS); }

}  // namespace ryn
