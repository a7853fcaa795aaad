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

/// What the levels below the entry ask the core: real data side, uplo and transa at each of the two levels, and in
/// their kernels diag against "U" on the left; on the right single data side, diag, uplo and transa, double data side,
/// uplo, transa and diag against "N". Complex data look at their letters themselves.
template <class T>
constexpr Questions questions = by_type<T>(Questions{{{"sut", "sut"}, "d"}, {{"sut", "sut"}, "snut"}},
                                           Questions{{{"sut", "sut"}, "d"}, {{"sut", "sut"}, "sutn"}}, Questions{},
                                           Questions{});

template <class T>
void multiply_blocked(const Problem<T>& called, std::span<const Level> levels, const Words& words, std::size_t depth) {
  const bool kernel = levels.empty() || levels.front().block == 0;
  const Problem<T> p = called.as_core_finds(&words, questions<T>.at(depth, called.left(), kernel));
  if (kernel) return trmm_kernel(p);
  for_each_block(p.all_systems(), levels.front().panel, [&](Span systems) {
    const Problem<T> panel = p.panel(systems);
    walk_blocks(p.all_elements(), levels.front().block, p.product_direction(), [&](Span block) {
      multiply_blocked(panel.block(block), levels.subspan(1), words, depth + 1);
      panel.add_product(p.alpha, block, p.shallower_than(block));
    });
  });
}

}  // namespace

template <class T>
void trmm(RYN_TRIANGULAR_PARAMETERS(T)) {
  static_assert(std::ranges::all_of(blocking<T>.left, fits_kernel<T>));
  static_assert(std::ranges::all_of(blocking<T>.right, fits_kernel<T>));
  // Real data ask the core about side and uplo on entry, and about transa once there is a product; complex data look
  // at their letters themselves.
  constexpr bool asks = !is_complex<T>;
  if (!asks && (*n <= 0 || *m <= 0)) return;
  const Side a_side = option_is(asks, side, "L") ? Side::left : Side::right;
  const Uplo triangle = option_is(asks, uplo, "U") ? Uplo::upper : Uplo::lower;
  if (*n == 0) return;
  const Matrix<T> rhs = {b, *ldb};
  if (clears_for_zero(*alpha, *m, *n, rhs)) return;
  const bool plain = option_is(asks, transa, "N");
  if (*m <= 0 || *n <= 0) return;

  const Op op = plain ? Op::none : is_complex<T> && is_letter(*transa, 'C') ? Op::conj_transpose : Op::transpose;
  const bool left = a_side == Side::left;
  const Diag diagonal = !is_complex<T> && left ? non_unit_by_default(*diag) : diag_of(*diag);
  const Problem<T> p{{a_side, triangle, op, diagonal, left ? *m : *n, left ? *n : *m}, *alpha, {a, *lda}, rhs};
  multiply_blocked<T>(p, (p.left() ? blocking<T>.left : blocking<T>.right)[p.case_row()], {side, uplo, transa, diag},
                      0);
}

template void trmm(RYN_TRIANGULAR_PARAMETERS(float));
template void trmm(RYN_TRIANGULAR_PARAMETERS(double));

}  // namespace ryn::blas::triangular

namespace ryn {

RYN_TRIANGULAR_ENTRY(ryn_blas_avx_xstrmm, float, trmm)
RYN_TRIANGULAR_ENTRY(ryn_blas_avx_xdtrmm, double, trmm)
RYN_TRIANGULAR_ENTRY(ryn_blas_avx_xctrmm, ComplexF, trmm)
RYN_TRIANGULAR_ENTRY(ryn_blas_avx_xztrmm, ComplexD, trmm)

}  // namespace ryn
