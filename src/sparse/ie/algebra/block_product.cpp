// The kernels of the block product. They run across the columns of the result in vectors and keep a few of its rows in
// registers, so that the order of each sum is the same for every size and layout.
#include "sparse/ie/algebra/block_product.h"

#include <array>

#include "common/inline_lambda.h"
#include "common/sweep.h"

namespace ryn::sparse::algebra {
namespace {

constexpr int tile_rows = 4;

/// In the place of a size: one that is not known at compile time.
constexpr int any_size = 0;

/// Row i of a block, from column j on.
template <Layout Stored, class T>
RYN_INLINE auto row_of(const T* block, Index size, Index i, Index j) {
  if constexpr (Stored == Layout::row_major) {
    return block + i * size + j;
  } else {
    return Strided(block + i + j * size, size);
  }
}

template <class T, int Size, Layout Left, Layout Right>
RYN_FLATTEN void multiply(const T* left, const T* right, T* result, Target target, Index given_size) {
  const Index size = Size == any_size ? given_size : Size;

  const auto tile = [&](Index i, auto rows, Index j, auto width) RYN_INLINE_LAMBDA {
    using Sum = Vec<T, decltype(width)::value>;
    std::array<Sum, rows> sums;
    const auto term = [&](int r, Index k) RYN_INLINE_LAMBDA {
      return row_of<Left>(left, size, i + r, k)[0] * load(row_of<Right>(right, size, k, j), width);
    };
    const auto add_terms = [&](Index k) RYN_INLINE_LAMBDA { unrolled<rows>([&](auto r) { sums[r] += term(r, k); }); };
    unrolled<rows>([&](auto r) { sums[r] = term(r, 0); });
    if constexpr (Size == any_size) {
      for (Index k = 1; k < size; ++k) add_terms(k);
    } else {
      unrolled<Size - 1>([&](auto k) { add_terms(k + 1); });
    }

    T* const corner = result + i * size + j;
    if (target == Target::used) {
      unrolled<rows>([&](auto r) { sums[r] += Sum::load(corner + r * size); });
    } else if constexpr (Size != 2 && Size != 3) {
      unrolled<rows>([&](auto r) { sums[r] += Sum{}; });
    }
    unrolled<rows>([&](auto r) { sums[r].store(corner + r * size); });
  };

  const auto strip = [&](Index i, auto rows) RYN_INLINE_LAMBDA {
    sweep<T>(0, size, [&](Index j, auto width) RYN_INLINE_LAMBDA { tile(i, rows, j, width); });
  };
  if constexpr (Size == any_size) {
    Index i = 0;
    for (; i <= size - tile_rows; i += tile_rows) strip(i, constant<tile_rows>);
    sweep_rest<tile_rows / 2>(i, size, strip);
  } else {
    strip(0, constant<Size>);
  }
}

constexpr Layout flipped(Layout layout) {
  return layout == Layout::row_major ? Layout::column_major : Layout::row_major;
}

}  // namespace

template <class T>
BlockProduct<T>::BlockProduct(Index size, Layout left, Layout right, Layout result)
    : size_(size), transposed_(result == Layout::column_major) {
  using enum Layout;
  with_constant<row_major, column_major>(transposed_ ? flipped(right) : left, [&](auto first) {
    with_constant<row_major, column_major>(transposed_ ? flipped(left) : right, [&](auto second) {
      kernel_ = multiply<T, any_size, first, second>;
      with_constant<1, 2, 3, 4>(size, [&](auto fixed) { kernel_ = multiply<T, fixed, first, second>; });
    });
  });
}

template class BlockProduct<float>;
template class BlockProduct<double>;
template class BlockProduct<ComplexF>;
template class BlockProduct<ComplexD>;

}  // namespace ryn::sparse::algebra
