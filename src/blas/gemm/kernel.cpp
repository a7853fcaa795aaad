// The micro-kernels, which multiply packed panels, and their driver.
//
// An element of a whole panel of rows is one running sum in the order of k. The rows left over are summed in lanes, so
// their last bits may differ from what a whole panel would give.
#include "blas/gemm/kernel.h"

#include <algorithm>
#include <array>

#include "blas/gemm/operand.h"

namespace ryn::blas {
namespace {

/// A block of C and the packed blocks whose product it receives. A column of `a` or `b` is a panel.
template <class T>
struct Block {
  Index n;
  Index depth;
  Matrix<const T> a;
  Matrix<const T> b;
  Matrix<T> c;
  bool overwrite;
};

/// Zero sums, set one by one: `{}` becomes a block fill of the stack, which costs as much as several steps of k.
template <class T, int Count>
RYN_INLINE std::array<Vec<T>, Count> zero_sums() {
  std::array<Vec<T>, Count> sums;
  unrolled<Count>([&](auto i) { sums[i] = Vec<T>::broadcast({}); });
  return sums;
}

/// How many panels of A make a tile: four sums each, and room for the operands.
constexpr int tile_panels = vector_registers / 8;

/// For each real of a step of B, its products with a step of A, summed over all steps.
template <class R>
using PanelSums = std::array<Vec<R>, reals_per_b_step>;

/// The sums of a tile of `Panels` panels of A, a `PanelSums` for each.
template <int Panels, class R>
using TileSums = std::array<PanelSums<R>, Panels>;

/// The sums of a tile before its first step, and of a tile with no steps at all.
template <int Panels, class R>
RYN_INLINE TileSums<Panels, R> zero_tile_sums() {
  TileSums<Panels, R> sums;
  unrolled<Panels>([&](auto v) { sums[v] = zero_sums<R, reals_per_b_step>(); });
  return sums;
}

/// The inner loop of every blocked product, for a depth of at least one turn of steps. Complex panels are just pairs of
/// reals to it.
template <int Panels, class R>
RYN_INLINE TileSums<Panels, R> sum_products(Index depth, Matrix<const R> a, const R* b) {
  constexpr int steps = gemm_unroll<R>.k;
  auto sums = zero_tile_sums<Panels, R>();
  do {
    unrolled<steps>([&](auto p) {
      std::array<Vec<R>, Panels> rows;
      unrolled<Panels>([&](auto v) { rows[v] = Vec<R>::load(a.column(v) + p * lanes_of<R>); });
      unrolled<reals_per_b_step>([&](auto j) {
        const auto factor = Vec<R>::broadcast(b[p * reals_per_b_step + j]);
        unrolled<Panels>([&](auto v) {
          auto sum = (sums[v][j] + rows[v] * factor).raw;
          // Keeps the compiler from putting off the additions, and spilling. Written on the bare register: through
          // in_register the compiler lays out the loop otherwise, and large double products run some 5% slower.
          asm volatile("" : "+x"(sum));
          sums[v][j].raw = sum;
        });
      });
    });
    depth -= steps, a.data += steps * lanes_of<R>, b += steps * reals_per_b_step;
  } while (depth >= steps);
  return sums;
}

/// Column j of a tile. A complex element is put together from its four real sums only now.
template <class T>
RYN_INLINE Vec<T> tile_column(const PanelSums<RealOf<T>>& sums, int j) {
  if constexpr (is_complex<T>) {
    return sub_add(as_complex(sums[2 * j]), swap_parts(as_complex(sums[2 * j + 1])));
  } else {
    return sums[j];
  }
}

/// The tile that starts at panel v of A and panel u of B, which is summed over the depth of the block if `Summed`, and
/// else has too little depth for a turn of steps. Columns beyond the block are computed and dropped.
template <int Panels, bool Summed, class T>
RYN_INLINE void multiply_tile(const Block<T>& block, Index v, Index u) {
  constexpr int height = gemm_unroll<T>.m;
  constexpr int width = gemm_unroll<T>.n;
  const Index columns = block.n - u * width;
  const Matrix<T> c = block.c.block(v * height, u * width);
  unrolled<width>([&](auto j) {
    if (j < columns) __builtin_prefetch(c.column(j) + Panels * height - 1);
  });

  const auto sums = [&] {
    if constexpr (Summed) {
      const Matrix a(as_reals(block.a.column(v)), block.a.ld * parts_of<T>);
      return sum_products<Panels>(block.depth, a, as_reals(block.b.column(u)));
    } else {
      return zero_tile_sums<Panels, RealOf<T>>();
    }
  }();
  unrolled<width>([&](auto j) {
    if (j >= columns) return;
    unrolled<Panels>([&](auto panel) {
      T* const to = c.column(j) + panel * height;
      const Vec<T> product = tile_column<T>(sums[panel], j);
      store(to, block.overwrite ? product : Vec<T>::load(to) + product);
    });
  });
}

/// The first `panels` panels of rows. The panels of A of a tile stay in the nearest cache while the panels of B
/// stream past them, in strips that fit the next one.
template <bool Summed, class T>
RYN_INLINE void multiply_tiles(Index panels, const Block<T>& block) {
  constexpr Index strip = 24;  // 192 KiB of double panels at the greatest usual depth.
  const Index b_panels = ceil_div(block.n, Index{gemm_unroll<T>.n});
  for (Index first = 0; first < b_panels; first += strip) {
    const Index end = std::min(first + strip, b_panels);
    Index v = 0;
    for (; v + tile_panels <= panels; v += tile_panels) {
      for (Index u = first; u < end; ++u) multiply_tile<tile_panels, Summed>(block, v, u);
    }
    if constexpr (tile_panels > 1) {
      for (; v < panels; ++v) {
        for (Index u = first; u < end; ++u) multiply_tile<1, Summed>(block, v, u);
      }
    }
  }
}

/// A depth too small for a turn of steps has tiles of their own. Were the sums of both kinds to meet on their way to C,
/// they would be kept on the stack, whose stores slow the loads of the panels by up to several percent, depending on
/// where the stack lies in a page.
template <class T>
RYN_FLATTEN void gemm_kernel(Index panels, Block<T> block) {
  if (block.depth >= gemm_unroll<T>.k) {
    multiply_tiles<true>(panels, block);
  } else {
    multiply_tiles<false>(panels, block);
  }
}

/// The dot products of the first `rows` rows of a panel of A, side by side, with one column of B.
template <class T>
struct RowProducts {
  Index rows;
  Index depth;
  const T* a;
  Strided<const T> b;
  Conjugation<T> conjugation;

  /// `sum` plus the products of step p. The two halves of a complex product are added in turn.
  RYN_INLINE Vec<T> add_step(Vec<T> sum, Index p) const {
    const auto x = Vec<T>::load_first(a + p * lanes_of<T>, rows);
    const auto y = conjugation(Vec<T>::load_broadcast(&b[p]));
    if constexpr (is_complex<T>) {
      return sub_add(sum + as_complex(real_twice(x) * y.parts()), as_complex(imag_twice(x) * swap_parts(y).parts()));
    } else {
      return sum + x * y;
    }
  }

  /// Whole groups of `group` steps go to the partial sums p mod `Lanes`, which are then folded by halves. The other
  /// steps follow one by one.
  template <int Lanes>
  RYN_INLINE Vec<T> sum_in_lanes(Index group) const {
    auto lanes = zero_sums<T, Lanes>();
    Index p = 0;
    for (const Index end = round_down(depth, group); p < end; p += Lanes) {
      unrolled<Lanes>([&](auto q) { lanes[q] = add_step(lanes[q], p + q); });
    }
    Vec<T> sum = folded(lanes);
    for (; p < depth; ++p) sum = add_step(sum, p);
    return sum;
  }

  template <std::size_t Count>
  RYN_INLINE static Vec<T> folded(const std::array<Vec<T>, Count>& lanes) {
    if constexpr (Count == 1) {
      return lanes[0];
    } else {
      std::array<Vec<T>, Count / 2> half;
      unrolled<Count / 2>([&](auto q) { half[q] = lanes[q] + lanes[q + Count / 2]; });
      return folded(half);
    }
  }

  /// Real data have orders of their own for few rows in a column beyond the last whole panel of B. With so few rows a
  /// step has little work, so such a column takes sixteen steps a turn: up to three rows of float, and one of double.
  /// Two or three rows of double follow with turns of four steps, which leave the same sums as groups of four, and
  /// complex data have no turn of sixteen.
  RYN_INLINE Vec<T> sum(bool leftover_column) const {
    constexpr int lanes = lanes_of<RealOf<T>>;
    constexpr int long_group = 16;
    const bool few_rows = leftover_column && rows <= by_type<T>(3, 1, 0, 0);
    if constexpr (std::is_same_v<T, float>) {
      if (few_rows && rows == 1) return sum_in_lanes<long_group>(long_group);
    }
    return few_rows ? sum_in_lanes<lanes>(long_group) : sum_in_lanes<lanes>(lanes);
  }
};

/// The first `rows` rows of panel v; the rest of the panel is not read. `stored_b`, if given, replaces the packed B.
template <class T>
RYN_FLATTEN void gemm_kernel_rem(Index v, Index rows, Block<T> block, const Operand<T>* stored_b) {
  constexpr int height = gemm_unroll<T>.m;
  constexpr int width = gemm_unroll<T>.n;
  const Conjugation<T> conjugation(stored_b != nullptr && stored_b->conjugated());
  for (Index j = 0; j < block.n; ++j) {
    const auto column =
        stored_b != nullptr ? stored_b->column(j) : Strided(block.b.column(j / width) + j % width, width);
    const RowProducts<T> products{rows, block.depth, block.a.column(v), column, conjugation};
    const Vec<T> sum = products.sum(j >= round_down(block.n, width));
    T* const to = &block.c(v * height, j);
    (block.overwrite ? sum : Vec<T>::load_first(to, rows) + sum).store_first(to, rows);
  }
}

}  // namespace

template <class T>
void gemm_kernel_driver(const char*, const char* transb, const Int* m, const Int* n, const Int* k, const T*, const T* a,
                        const Int* a_stride, const T* b, const Int* b_stride, const T* beta, T* c, const Int* ldc, T*,
                        GemmBForm b_form) {
  constexpr Index height = gemm_unroll<T>.m;
  const Block<T> block{*n, *k, {a, *a_stride}, {b, *b_stride}, {c, *ldc}, is_zero(*beta)};
  const Index panels = *m / height;
  const Index rest = *m % height;
  if (b_form == GemmBForm::packed) {
    if (panels > 0) gemm_kernel(panels, block);
    if (rest > 0) gemm_kernel_rem<T>(panels, rest, block, nullptr);
  } else {
    const Operand<T> stored_b{block.b, op_of(*transb)};
    for (Index v = 0; v < panels; ++v) gemm_kernel_rem(v, height, block, &stored_b);
    if (rest > 0) gemm_kernel_rem(panels, rest, block, &stored_b);
  }
}

template GemmKernelDriver<float> gemm_kernel_driver<float>;
template GemmKernelDriver<double> gemm_kernel_driver<double>;
template GemmKernelDriver<ComplexF> gemm_kernel_driver<ComplexF>;
template GemmKernelDriver<ComplexD> gemm_kernel_driver<ComplexD>;

}  // namespace ryn::blas
