// The product of compact batches. The order in which an element's terms are summed depends on the pack width: real data
// take partial sums in the wide formats; complex data take them in the narrow ones, and add C last.
#include <array>
#include <bit>
#include <utility>

#include "blas/compact/operand.h"
#include "common/lane_sum.h"

namespace ryn::compact {
namespace {

/// Folds the partial sums partial(r), for the r that `First` leads, by the first `Levels` levels of a tree. Going depth
/// first keeps few of them alive at a time.
template <int First, int Levels, int... Distances, class Partial>
RYN_INLINE auto fold_tiles(Tree<Distances...> tree, Partial& partial) {
  if constexpr (Levels == 0) {
    return partial(First);
  } else {
    constexpr int distance = std::array{Distances...}[Levels - 1];
    auto sums = fold_tiles<First, Levels - 1>(tree, partial);
    const auto partners = fold_tiles<First + distance, Levels - 1>(tree, partial);
    unrolled<sums.size()>([&](int t) { sums[t] += partners[t]; });
    return sums;
  }
}

/// `sums` plus the terms 0 to k - 1, which add_term(sums, p) adds. With `ByTree`, whole blocks go to the partial sums
/// of `Order` first, of which the first starts at `sums`.
template <class Order, bool ByTree, class Tile, class AddTerm>
RYN_INLINE Tile sum_terms(Tile sums, Index k, AddTerm add_term) {
  const Index blocked = ByTree ? round_down<Index>(k, Order::size) : 0;
  if constexpr (ByTree) {
    const auto partial = [&](int r) {
      Tile part = r == 0 ? sums : Tile{};
      add_term(part, r);
      for (Index p = r + Order::size; p < blocked; p += Order::size) add_term(part, p);
      return part;
    };
    sums = fold_tiles<0, std::countr_zero(unsigned{Order::size})>(Order{}, partial);
  }
  for (Index p = blocked; p < k; ++p) add_term(sums, p);
  return sums;
}

/// The operands of a product, as the caller gives them.
template <class T>
struct Product {
  Index m;
  Index n;
  Index k;
  T alpha;
  Batch<const T> a;
  Int op_a;
  Batch<const T> b;
  Int op_b;
  T beta;
  Batch<T> c;
};

/// C := alpha * A * B + beta * C on the slice of N matrices from `lane` on in a group, for k > 0. The slices are taken
/// here, so that a call passes little.
template <class T, int N>
RYN_FLATTEN void multiply(const Product<T>& product, Index group, Index lane, Width<N> width) {
  using Value = Lanes<T, N>;
  const Index m = product.m, n = product.n, k = product.k;
  const Operand<T, N> a(product.a.slice(group, lane, width), product.op_a);
  const Operand<T, N> b(product.b.slice(group, lane, width), product.op_b);
  const Slice<T, N> c = product.c.slice(group, lane, width);
  const T alpha = product.alpha, beta = product.beta;
  using Order = decltype(by_type<T>(Tree<8, 4, 2, 1>{}, Tree<2, 4, 1>{}, Tree<4, 2, 1>{}, Tree<2, 1>{}));
  constexpr bool by_tree = (N == lanes_of<RealOf<T>>) != is_complex<T>;
  constexpr bool apart = by_tree && is_complex<T>;
  const auto factor = Value::broadcast(alpha);
  const Scaling<T, N> scaling(beta);

  // The two orders are apart from the start, so that the running one does not carry the set-up of the other.
  with_flag(by_tree && k >= Order::size, [&](auto tree) {
    in_tiles<Value>(0, n, [&](Index j, auto count) {
      using Tile = std::array<Value, count>;
      for (Index i = 0; i < m; ++i) {
        Tile old{};
        if (!scaling.clears) unrolled<count>([&](int t) { old[t] = scaling.applied(c(i, j + t)); });
        const Tile sums = sum_terms<Order, tree>(apart ? Tile{} : old, k, [&](Tile& tile, Index p) {
          unrolled<count>([&](int t) {
            tile[t] += is_complex<T> ? factor * (a(i, p) * b(p, j + t)) : (factor * a(i, p)) * b(p, j + t);
          });
        });
        unrolled<count>([&](int t) { c.set(i, j + t, apart ? old[t] + sums[t] : sums[t]); });
      }
    });
  });
}

/// One factor as the caller gives it.
template <class T>
struct Factor {
  Reals<const T> data;
  Int ld;
  Int op;

  /// The factor after its operation, when it is then `rows` by `columns`.
  Batch<const T> view(Int width, Int rows, Int columns) const {
    return Batch<const T>::by_columns(data, width, ld, is_transposed(op) ? rows : columns)
        .transposed_if(is_transposed(op));
  }
};

template <class T>
void gemm(Int layout, Int m, Int n, Int k, T alpha, Factor<T> a, Factor<T> b, T beta, Reals<T> c, Int ldc, Int format,
          Int count) {
  if (m < 1 || n < 1) return;
  if (layout == code::row_major) {
    std::swap(m, n);
    std::swap(a, b);
  }
  const Int width = pack_width<T>(format, 1);
  const auto left = a.view(width, m, k);
  const auto right = b.view(width, k, n);
  const auto result = Batch<T>::by_columns(c, width, ldc, n);
  const Product<T> product{m, n, k, alpha, left, a.op, right, b.op, beta, result};
  for_each_full_slice<T>(format, count, [&](auto... at) {
    if (k < 1) return scale(m, n, beta, result.slice(at...));
    multiply(product, at...);
  });
}

}  // namespace

}  // namespace ryn::compact

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                         \
  RYN_API void name(Int layout, Int transa, Int transb, Int m, Int n, Int k, T alpha, const RealOf<T>* a, Int lda, \
                    const RealOf<T>* b, Int ldb, T beta, RealOf<T>* c, Int ldc, Int format, Int nm) {              \
    compact::gemm(layout, m, n, k, alpha, {a, lda, transa}, {b, ldb, transb}, beta, c, ldc, format, nm);           \
  }
RYN_ENTRY(ryn_blas_avx_xsgemm_compact, float)
RYN_ENTRY(ryn_blas_avx_xdgemm_compact, double)
RYN_ENTRY(ryn_blas_avx_xcgemm_compact, ComplexF)
RYN_ENTRY(ryn_blas_avx_xzgemm_compact, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
