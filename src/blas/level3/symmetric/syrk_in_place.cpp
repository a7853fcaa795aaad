// dsyrk and zherk, which need no work area: gemm takes the rectangles, and a register kernel the small triangles that
// remain on the diagonal, a slice of k at a time.
#include <algorithm>
#include <array>

#include "blas/level3/symmetric/syrk.h"
#include "common/inline_lambda.h"

namespace ryn::blas::symmetric {
namespace {

/// Rows [i, i + Height) of the columns [j, j + Columns) of A * A^H, from k columns of A.
template <int Height, int Columns, class T>
RYN_INLINE auto outer_products(Index k, Matrix<const T> a, Index i, Index j) {
  std::array<Vec<T, Height>, Columns> sums{};
  for (Index l = 0; l < k; ++l) {
    const auto rows = Vec<T, Height>::load(&a(i, l));
    unrolled<Columns>([&](auto c) { sums[c] += rows * conj(Vec<T, Height>::load_broadcast(&a(j + c, l))); });
  }
  return sums;
}

/// The same tile of A^H * A, from k rows of A.
template <int Height, int Columns, class T>
RYN_FLATTEN auto inner_products(Index k, Matrix<const T> a, Index i, Index j) {
  std::array<std::array<T, Columns>, Height> rows;
  for (Index r = 0; r < Height; ++r) {
    rows[r] =
        level2::sum_run<level2::OneVector<T>>({0, k}, std::array<T, Columns>{}, [&](Index l, auto width, auto sum) {
          const auto left = conj(load(&a(l, i + r), width));
          unrolled<Columns>([&](auto c) { sum(c) += left * load(&a(l, j + c), width); });
        });
  }
  return level2::array_of<Columns>([&](auto c) { return Vec<T, Height>::generate([&](int r) { return rows[r][c]; }); });
}

/// C += alpha * op(A) * op(A)^H in strips of columns. Each element gets one addition, of alpha times its whole sum.
template <bool Transposed, class T>
RYN_FLATTEN void syrk_kernel(Index k, RealOf<T> alpha, Matrix<const T> a, Triangle<T> c) {
  const auto tile = [&](Index i, Index j, auto height, auto columns) RYN_INLINE_LAMBDA {
    if constexpr (Transposed) {
      return inner_products<height, columns>(k, a, i, j);
    } else {
      return outer_products<height, columns>(k, a, i, j);
    }
  };

  level2::for_column_blocks<lanes_of<T>, 1>(0, c.n, [&](Index j, auto columns) RYN_INLINE_LAMBDA {
    const Run beside = level2::rows_beside(c.uplo, {j, j + columns}, c.n);
    sweep<T>(beside.begin, beside.end, [&](Index i, auto height) RYN_INLINE_LAMBDA {
      auto sums = tile(i, j, height, columns);
      unrolled<columns>([&](auto q) { store(&c(i, j + q), load(&c(i, j + q), height) + alpha * sums[q]); });
    });

    auto square = tile(j, j, columns, columns);
    unrolled<columns>([&](auto q) {
      const auto terms = alpha * square[q];
      c(j + q, j + q) = from_real<T>(real_part(c(j + q, j + q)) + real_part(terms[q]));
      unrolled<columns>([&](auto r) {
        if (c.upper() ? r < q : r > q) c(j + r, j + q) += terms[r];
      });
    });
  });
}

template <class T>
void kernel_dispatch(const SquareProduct<T>& product, Triangle<T> c) {
  const auto kernel = product.left.transposed() ? syrk_kernel<true, T> : syrk_kernel<false, T>;
  kernel(product.k, real_part(product.alpha), product.left.stored, c);
}

/// One level of blocking.
struct SyrkLevel {
  Int nb;  ///< The order of its diagonal blocks.
  Int kb;  ///< The slices of k in which they are handed down.
};

/// Hands the diagonal blocks to add_diagonal(product, block of C), and the rectangles to gemm: each block's column
/// above it before the block, or else everything beyond it afterwards.
template <class T, class AddDiagonal>
void add_by_level(SyrkLevel level, bool columns_above, const SquareProduct<T>& product, Triangle<T> c,
                  AddDiagonal add_diagonal) {
  for_each_block({0, c.n}, level.nb, [&](Span block) {
    if (columns_above) product.add_rectangle(before(block), block, c);
    for_each_block({0, product.k}, level.kb, [&](Span steps) {
      add_diagonal(product.diagonal_block(block).slice(steps), c.diagonal_block(block));
    });
    if (!columns_above) product.add_rectangle(block, after(block, c.n), c);
  });
}

using Levels = std::array<SyrkLevel, 4>;
constexpr Levels untransposed_levels = {{{512, 128}, {128, 64}, {32, 32}, {16, 16}}};
constexpr Levels transposed_levels = {{{512, 256}, {128, 128}, {32, 128}, {16, 32}}};

void syrk_recursive(const SyrkLevel* level, const SyrkLevel& last, const SquareProduct<double>& product,
                    Triangle<double> c) {
  const bool transposed = product.left.transposed();
  const bool bottom = level == &last || c.n <= last.nb || (!transposed && product.k <= last.kb);
  add_by_level(*level, c.upper() && !transposed, product, c, [&](const auto& part, Triangle<double> block) {
    if (bottom) return kernel_dispatch(part, block);
    syrk_recursive(level + 1, last, part, block);
  });
}

}  // namespace

void syrk_in_place(const SquareProduct<double>& product, Triangle<double> c) {
  constexpr Int largest_unblocked = 8;
  const bool transposed = product.left.transposed();
  if (c.n <= largest_unblocked) {
    // Only the upper untransposed form adds alpha times an empty sum.
    if (product.k != 0 || (c.upper() && !transposed)) kernel_dispatch(product, c);
    return;
  }

  const Levels& levels = transposed ? transposed_levels : untransposed_levels;
  const auto fitting =
      std::ranges::find_if(levels, [&](SyrkLevel level) { return transposed ? level.nb < c.n : level.nb <= c.n; });
  syrk_recursive(fitting == levels.end() ? &levels.front() : &*fitting, levels.back(), product, c);
}

void herk_in_place(const SquareProduct<ComplexD>& product, Triangle<ComplexD> c) {
  add_by_level({32, 32}, false, product, c, kernel_dispatch<ComplexD>);
}

}  // namespace ryn::blas::symmetric
