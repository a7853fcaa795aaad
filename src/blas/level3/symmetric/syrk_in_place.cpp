// dsyrk and zherk, which need no work area: gemm takes the rectangles, and a register kernel the small triangles that
// remain on the diagonal, a slice of k at a time.
#include <algorithm>
#include <array>

#include "blas/level3/symmetric/syrk.h"
#include "common/inline_lambda.h"

namespace ryn::blas::symmetric {
namespace {

/// Rows [i, i + Stack * Height) of the columns [j, j + Columns) of A * A^H, from k columns of A, as Stack vectors to a
/// column. Complex rows are multiplied by the real and the imaginary part of each A(j + c, l) apart, and the two sums
/// joined at the end, so that no lane moves inside the loop.
template <int Stack, int Height, int Columns, class T>
RYN_INLINE auto outer_products(Index k, Matrix<const T> a, Index i, Index j) {
  using Column = std::array<Vec<T, Height>, Stack>;
  const auto add = [](Column& sum, auto factor, const Column& rows)
                       RYN_INLINE_LAMBDA { unrolled<Stack>([&](auto s) { sum[s] += factor * rows[s]; }); };
  const auto rows_of = [&](Index l) RYN_INLINE_LAMBDA {
    return level2::array_of<Stack>([&](auto s) { return Vec<T, Height>::load(&a(i + s * Height, l)); });
  };

  std::array<Column, Columns> sums{};
  if constexpr (is_complex<T>) {
    std::array<Column, Columns> by_imaginary{};
    for (Index l = 0; l < k; ++l) {
      const Column rows = rows_of(l);
      unrolled<Columns>([&](auto c) {
        add(sums[c], a(j + c, l).re, rows);
        add(by_imaginary[c], a(j + c, l).im, rows);
      });
    }
    unrolled<Columns>(
        [&](auto c) { unrolled<Stack>([&](auto s) { sums[c][s] += times_minus_i(by_imaginary[c][s]); }); });
  } else {
    for (Index l = 0; l < k; ++l) {
      const Column rows = rows_of(l);
      unrolled<Columns>([&](auto c) { add(sums[c], a(j + c, l), rows); });
    }
  }
  return sums;
}

/// The same tile of A^H * A, one vector to a column, from k rows of A. Complex sums keep, lane by lane, the products
/// of a column of A with the other column and with its parts swapped, and find the real and imaginary parts from them
/// at the end.
template <int Height, int Columns, class T>
RYN_FLATTEN auto inner_products(Index k, Matrix<const T> a, Index i, Index j) {
  std::array<std::array<T, Columns>, Height> rows{};
  if constexpr (is_complex<T>) {
    using Parts = Vec<RealOf<T>>;
    constexpr int lanes = lanes_of<T>;
    std::array<std::array<Parts, Columns>, Height> same{};
    std::array<std::array<Parts, Columns>, Height> crossed{};
    Index l = 0;
    for (; l + lanes <= k; l += lanes) {
      const auto right = level2::array_of<Columns>([&](auto c) { return Vec<T>::load(&a(l, j + c)); });
      unrolled<Height>([&](auto r) {
        const Parts left = Vec<T>::load(&a(l, i + r)).parts();
        unrolled<Columns>([&](auto c) {
          same[r][c] += left * right[c].parts();
          crossed[r][c] += left * swap_parts(right[c]).parts();
        });
      });
    }
    unrolled<Height>([&](auto r) {
      unrolled<Columns>([&](auto c) {
        T& sum = rows[r][c];
        for (int p = 0; p < 2 * lanes; p += 2) {
          sum.re += same[r][c][p] + same[r][c][p + 1];
          sum.im += crossed[r][c][p] - crossed[r][c][p + 1];
        }
        for (Index rest = l; rest < k; ++rest) sum += conj(a(rest, i + r)) * a(rest, j + c);
      });
    });
  } else {
    for (Index r = 0; r < Height; ++r) {
      rows[r] =
          level2::sum_run<level2::OneVector<T>>({0, k}, std::array<T, Columns>{}, [&](Index l, auto width, auto sum) {
            unrolled<Columns>([&](auto c) { sum(c) += load(&a(l, i + r), width) * load(&a(l, j + c), width); });
          });
    }
  }
  std::array<std::array<Vec<T, Height>, 1>, Columns> sums;
  unrolled<Columns>([&](auto c) { sums[c][0] = Vec<T, Height>::generate([&](int r) { return rows[r][c]; }); });
  return sums;
}

/// C += alpha * op(A) * op(A)^H in strips of columns. Each element gets one addition, of alpha times its whole sum.
template <bool Transposed, class T>
RYN_FLATTEN void syrk_kernel(Index k, RealOf<T> alpha, Matrix<const T> a, Triangle<T> c) {
  constexpr int lanes = lanes_of<T>;
  // Beside the diagonal, outer products take two vectors of rows at a time where there are registers for their sums.
  constexpr int stack = Transposed || vector_registers < 16 ? 1 : 2;
  const auto tile = [&](Index i, Index j, auto stack_of, auto height, auto columns) RYN_INLINE_LAMBDA {
    if constexpr (Transposed) {
      return inner_products<height, columns>(k, a, i, j);
    } else {
      return outer_products<stack_of, height, columns>(k, a, i, j);
    }
  };

  level2::for_column_blocks<lanes, 1>(0, c.n, [&](Index j, auto columns) RYN_INLINE_LAMBDA {
    const auto add_tile = [&](Index i, auto stack_of, auto height) RYN_INLINE_LAMBDA {
      const auto sums = tile(i, j, stack_of, height, columns);
      unrolled<columns>([&](auto q) {
        unrolled<stack_of>([&](auto s) {
          T* const x = &c(i + s * height, j + q);
          store(x, load(x, height) + alpha * sums[q][s]);
        });
      });
    };
    Run beside = level2::rows_beside(c.uplo, {j, j + columns}, c.n);
    for (; beside.size() >= stack * lanes; beside.begin += stack * lanes) {
      add_tile(beside.begin, Width<stack>{}, Width<lanes>{});
    }
    sweep<T>(beside.begin, beside.end,
             [&](Index i, auto height) RYN_INLINE_LAMBDA { add_tile(i, Width<1>{}, height); });

    const auto square = tile(j, j, Width<1>{}, columns, columns);
    unrolled<columns>([&](auto q) {
      const auto terms = alpha * square[q][0];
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
    // An empty sum adds nothing, not alpha times zero, so that an infinite alpha leaves beta * C as it is.
    if (product.k != 0) kernel_dispatch(product, c);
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
