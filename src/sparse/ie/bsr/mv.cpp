// y := alpha * A * x + beta * y for general, block triangular, block diagonal and triangular BSR matrices.
//
// There are two forms, which round differently. One sums each row apart from y and applies alpha last; the other scales
// y first, and adds to it products with alpha * x. The type, the layout and the block size decide between them.
#include "common/options.h"
#include "ryn/sparse_bsr.h"
#include "sparse/ie/bsr/orders.h"
#include "sparse/ie/rows.h"
#include "sparse/ie/scaling.h"

namespace ryn::sparse::bsr {
namespace {

template <class T>
struct Product {
  Index first;
  Index end;
  Index size;
  BsrMatrix<T> a;
  Scaling<T> scaling;
  const T* x;
  T* y;
};

/// The selection of a general matrix.
struct AllBlocks {
  static constexpr bool takes(Index, Index) { return true; }
  static constexpr bool cuts(Index, Index) { return false; }
  static constexpr Uplo triangle = Uplo::lower;
};

/// The diagonal blocks, and those of at most one side.
struct SomeBlocks {
  MatrixType type;
  Uplo triangle;

  bool takes(Index i, Index j) const {
    return j == i || (type != MatrixType::block_diagonal && (j < i) == (triangle == Uplo::lower));
  }

  /// Whether only the triangle of a block that is taken counts.
  bool cuts(Index i, Index j) const { return j == i && type == MatrixType::triangular; }
};

/// The order of the general double product by rows: the first columns reach the running value as one tree, and the
/// last one to four as another.
struct Trees {
  template <class V, class P, int N>
  RYN_INLINE V operator()(V running, P p, std::integral_constant<int, N>) const {
    if constexpr (N == 3) {
      return running + tree<3>(p, 0);
    } else if constexpr (N == 4) {
      return running + tree<4>(p, 0);
    } else if constexpr (N <= 8) {
      return (running + tree<4>(p, 0)) + tree<N - 4>(p, 4);
    } else {
      return (running + wide_tree<N - 2>(p)) + tree<2>(p, N - 2);
    }
  }

  template <int Count, class P>
  RYN_INLINE static typename P::Vector tree(P p, Index k) {
    if constexpr (Count == 1) {
      return p(k);
    } else if constexpr (Count == 2) {
      return p.pair_sum(k);
    } else {
      return p.pair_sum(k) + tree<Count - 2>(p, k + 2);
    }
  }

  /// Four sums, each of every fourth column. The last two rows of a block fold them in another way than the rest.
  template <int Count, class P>
  RYN_INLINE static typename P::Vector wide_tree(P p) {
    auto low = p.pair(0);
    auto high = p.pair(2);
    for_each_group<4, 4>(constant<Count>, [&](Index k) RYN_INLINE_LAMBDA {
      auto next_low = p.pair(k);
      auto next_high = p.pair(k + 2);
      low = {low[0] + next_low[0], low[1] + next_low[1]};
      high = {high[0] + next_high[0], high[1] + next_high[1]};
    });
    if constexpr (P::Vector::lanes == 2) return (low[0] + low[1]) + (high[0] + high[1]);
    return (low[0] + high[0]) + (low[1] + high[1]);
  }
};

/// Adds the triangle of a block times x to the sums, each row as one term.
template <class T, Layout Storage, int N>
RYN_INLINE void add_triangle(Uplo triangle, Block<T, Storage> a, const T* x, RowSums<T, N>& sums) {
  const auto row_sum = [&](Index r) RYN_INLINE_LAMBDA {
    const Index first = triangle == Uplo::lower ? 0 : r;
    const Index last = triangle == Uplo::lower ? r : N - 1;
    T sum = a(r, first) * x[first];
    for (Index k = first + 1; k <= last; ++k) sum += a(r, k) * x[k];
    return sum;
  };
  sums.for_each([&]<class V>(Index r, V& running) RYN_INLINE_LAMBDA {
    running += V::generate([&](int lane) RYN_INLINE_LAMBDA { return row_sum(r + lane); });
  });
}

/// Adds the triangle of a block times alpha * x to y, one product at a time. Each strip is a rectangle, and a corner
/// that is taken by single elements.
template <class T, Layout Storage>
[[gnu::noinline]] RYN_FLATTEN void add_triangle(Uplo triangle, Block<T, Storage> a, Index n, T alpha, const T* x,
                                                T* y) {
  for_each_strip<T>(n, [&](Index r, auto width) RYN_INLINE_LAMBDA {
    const Index last = r + width - 1;
    const auto add_rectangle = [&](Index from, Index to) RYN_INLINE_LAMBDA {
      const Block<T, Storage> columns{&a(0, from), n};
      store(y + r, update_strip(InOrder{}, AddingScaled(alpha), columns, to - from, x + from, r, load(y + r, width)));
    };
    const auto add_in_row = [&](Index i, Index from, Index to) RYN_INLINE_LAMBDA {
      for (Index k = from; k < to; ++k) y[i] += a(i, k) * (alpha * x[k]);
    };
    if (triangle == Uplo::lower) {
      add_rectangle(0, r + 1);
      for (Index i = r + 1; i <= last; ++i) add_in_row(i, r + 1, i + 1);
    } else {
      for (Index i = r; i < last; ++i) add_in_row(i, i, last);
      add_rectangle(last, n);
    }
  });
}

/// The first form, for a block size whose sums fit in registers.
template <Layout Storage, int N, class T, class Order, class Selection>
[[gnu::noinline]] RYN_FLATTEN void multiply_by_sums(const Product<T> product, Order order, Selection selection) {
  for (Index i = product.first; i < product.end; ++i) {
    T* const y = product.y + i * N;
    // The kernels of this order keep alpha out of a block row that stores nothing.
    if (std::is_same_v<Order, Trees> && product.a.begin(i) == product.a.end(i)) {
      scale_or_clear(constant<N>, product.scaling.beta, y);
      continue;
    }
    prefetch_ahead(product.a.col_index + product.a.begin(i));
    prefetch_ahead(y);
    RowSums<T, N> sums;
    product.a.for_each_in_row(i, N, [&](Index j, const T* block) RYN_INLINE_LAMBDA {
      if (!selection.takes(i, j)) return;
      prefetch_ahead<ceil_div<int>(N * N * sizeof(T), 64)>(block);
      const T* const x = product.x + j * N;
      if (selection.cuts(i, j)) return add_triangle(selection.triangle, Block<T, Storage>{block, N}, x, sums);
      update_sums<Storage>(order, Adding{}, block, x, sums);
    });
    sums.for_each([&](Index r, auto sum) RYN_INLINE_LAMBDA { product.scaling.update(y + r, sum); });
  }
}

/// The first form for any block size: each strip walks the block row by itself, so the sums need no memory.
template <Layout Storage, class T>
[[gnu::noinline]] RYN_FLATTEN void multiply_by_strips(const Product<T> product) {
  const Index n = product.size;
  for (Index i = product.first; i < product.end; ++i) {
    for_each_strip<T>(n, [&](Index r, auto width) RYN_INLINE_LAMBDA {
      Vec<T, width> sum{};
      product.a.for_each_in_row(i, n, [&](Index j, const T* block) RYN_INLINE_LAMBDA {
        sum = update_strip(BlockSum{}, Adding{}, Block<T, Storage>{block, n}, n, product.x + j * n, r, sum);
      });
      product.scaling.update(product.y + i * n + r, sum);
    });
  }
}

/// The second form.
template <Layout Storage, class T, class Size, class Order, class Selection>
[[gnu::noinline]] RYN_FLATTEN void multiply_in_place(const Product<T> product, Size n, Order order,
                                                     Selection selection) {
  const T alpha = product.scaling.alpha;
  for (Index i = product.first; i < product.end; ++i) {
    T* const y = product.y + i * n;
    scale_or_clear(n, product.scaling.beta, y);
    product.a.for_each_in_row(i, n, [&](Index j, const T* block) RYN_INLINE_LAMBDA {
      if (!selection.takes(i, j)) return;
      const T* const x = product.x + j * n;
      if (selection.cuts(i, j)) return add_triangle(selection.triangle, Block<T, Storage>{block, n}, n, alpha, x, y);
      update_segment<Storage>(order, AddingScaled(alpha), block, n, x, y);
    });
  }
}

/// The usual choice of form and order.
template <Layout Storage, class T, class Selection>
void multiply(const Product<T>& product, Selection selection) {
  if (product.size == 2) return multiply_by_sums<Storage, 2>(product, BlockSum{}, selection);
  if (product.size == 3) return multiply_by_sums<Storage, 3>(product, BlockSum{}, selection);
  if (product.size == 5) return multiply_in_place<Storage>(product, constant<5>, InOrder{}, selection);
  if constexpr (Storage == Layout::row_major) {
    const auto order = by_type<T>(Streams<2>{}, Streams<2>{}, Streams<4>{}, InOrder{});
    multiply_in_place<Storage>(product, product.size, order, selection);
  } else {
    multiply_in_place<Storage>(product, product.size, InOrder{}, selection);
  }
}

/// Runs the first form if the block size is among `Sizes`, and returns whether it is.
template <Layout Storage, int... Sizes, class T, class Order>
bool multiply_fixed(const Product<T>& product, Order order) {
  return with_constant<Sizes...>(product.size,
                                 [&](auto n) { multiply_by_sums<Storage, n>(product, order, AllBlocks{}); });
}

template <Layout Storage, class T>
void multiply_general(const Product<T>& product) {
  if constexpr (Storage == Layout::column_major && !is_complex<T>) {
    if (multiply_fixed<Storage, 2, 3, 4, 5, 6>(product, InOrder{})) return;
    if (!multiply_fixed<Storage, 7, 8>(product, BlockSum{})) multiply_by_strips<Storage>(product);
  } else {
    if constexpr (std::is_same_v<T, double>) {
      if (multiply_fixed<Storage, 3, 4, 5, 6, 7, 8, 10, 14, 18>(product, Trees{})) return;
    }
    multiply<Storage>(product, AllBlocks{});
  }
}

constexpr SomeBlocks selection_of(Int type, Int fill) {
  return {MatrixType{type}, FillMode{fill} == FillMode::lower ? Uplo::lower : Uplo::upper};
}

template <Layout Storage, class T>
void multiply_block_triangle(const Product<T>& product, SomeBlocks selection) {
  if (selection.type != MatrixType::block_triangular && selection.type != MatrixType::block_diagonal) return;
  multiply<Storage>(product, selection);
}

template <Layout Storage, class T>
void multiply_triangle(const Product<T>& product, SomeBlocks selection) {
  if (selection.type == MatrixType::triangular) multiply<Storage>(product, selection);
}

}  // namespace
}  // namespace ryn::sparse::bsr

namespace ryn {

using namespace sparse::bsr;
using enum sparse::Layout;

/// The layout of a kernel's blocks: by rows (bsr0) or by columns (bsr1).
consteval sparse::Layout block_layout_of(std::string_view name) {
  return sparse::which_of(name, {"_bsr0", "_bsr1"}) == 0 ? row_major : column_major;
}

#define RYN_PRODUCT(T, first, end) \
  Product<T> { first, end, block_size, {row_start, row_start + 1, col_index, values, base}, {alpha, beta}, x, y }

#define RYN_ENTRY(name)                                                   \
  RYN_API void name(RYN_BSR_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) { \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                \
    multiply_general<block_layout_of(#name)>(RYN_PRODUCT(T, first, end)); \
  }
#include "ryn/sparse/bsr_mv.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                          \
  RYN_API Int name(RYN_BSR_WHOLE_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                   \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                       \
    with_layout(by_columns != 0, [&](auto layout) { multiply_general<layout>(RYN_PRODUCT(T, 0, block_rows)); }); \
    return 0;                                                                                                    \
  }
#include "ryn/sparse/bsr_mv_whole.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                    \
  RYN_API void name(RYN_BSR_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)), Int type, Int fill, Int) {         \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                 \
    multiply_block_triangle<block_layout_of(#name)>(RYN_PRODUCT(T, first, end), selection_of(type, fill)); \
  }
#include "ryn/sparse/bsr_mv_block_triangle.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                              \
  RYN_API void name(RYN_BSR_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)), Int type, Int fill) {        \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                           \
    multiply_triangle<block_layout_of(#name)>(RYN_PRODUCT(T, first, end), selection_of(type, fill)); \
  }
#include "ryn/sparse/bsr_mv_triangle.def"
#undef RYN_ENTRY

}  // namespace ryn
