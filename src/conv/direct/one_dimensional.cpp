// The direct method in one dimension: the entries of every precision pair, and the block driver that sums the window.
//
// A convolution is summed as a correlation: the entry copies the operand with fewer elements reversed, and lowers the
// start by its length less one. The driver takes the outputs four at a time; the range that a block's four outputs
// share is summed for all four at once, and each output is then (leading edge + core) + trailing edge. Outputs of a
// block without a shared range, and those of the last, partial block, are each one dot over their whole range.
#include <algorithm>
#include <cstdint>

#include "common/scratch.h"
#include "conv/direct/sums.h"
#include "conv/entries.h"
#include "conv/validate.h"

namespace ryn::conv {
namespace direct {
namespace {

/// The orders of one line and job, for the two ways of reading its operands: contiguous, or lane by lane at a stride.
struct Orders {
  DotScheme dot;
  int core_lanes;
};

constexpr DotScheme four_lanes{.accumulators = 8, .lanes = 4, .block = 32, .step_lanes = 4};

template <class T, class S>
constexpr Orders orders_of(Job job, bool unit) {
  const bool correlate = job == Job::correlate;
  if constexpr (std::is_same_v<T, double>) {
    if (correlate && !unit) return {{.accumulators = 8, .lanes = 2, .block = 16}, 2};
    return {four_lanes, 4};
  } else if constexpr (std::is_same_v<S, double>) {
    return {four_lanes, 4};
  } else if constexpr (std::is_same_v<T, float>) {
    if (correlate && !unit) return {{.accumulators = 1, .lanes = 2, .block = 2}, 8};
    return {{.four = Four::paired, .accumulators = 8, .lanes = 8, .block = 64, .step_lanes = 8}, 8};
  } else if constexpr (std::is_same_v<T, ComplexD>) {
    if (unit) return {{}, 2};
    return {{.accumulators = 1, .lanes = 2, .block = 16, .step_lanes = correlate ? 2 : 0}, 2};
  } else if constexpr (std::is_same_v<S, ComplexD>) {
    return {{.four = Four::crossed, .accumulators = 1, .lanes = 2, .block = 16, .step_lanes = 2}, 2};
  } else {
    if (unit) return {{.accumulators = 1, .lanes = 4, .block = 32, .step_lanes = 4}, 4};
    if (correlate) return {{.four = Four::crossed, .accumulators = 1, .lanes = 2, .block = 16, .step_lanes = 2}, 4};
    return {{.four = Four::crossed, .accumulators = 1, .lanes = 4, .block = 32, .step_lanes = 4}, 4};
  }
}

/// A dot kept out of the block loop, whose many places would otherwise each hold a copy of it.
template <DotScheme K, class S, class X, class Y>
[[gnu::noinline]] S dot_apart(X x, Y y, Index n) {
  return dot<K, S>(x, y, n);
}

/// The overlap ranges of the four outputs of a block, and the range that they share.
struct Block {
  std::array<Index, 4> q, lo, hi;
  Index shared_lo, shared_hi;

  bool shares() const { return shared_lo <= shared_hi; }
  bool shares_as(const Block& other) const { return shared_lo == other.shared_lo && shared_hi == other.shared_hi; }
};

/// The operands of a window of outputs, with the sums that make each output.
template <Orders O, class T, class S, class X, class Y>
struct Window {
  X x;
  Index nx;
  Y y;
  Index ny;
  T* z;
  Index zstride;
  std::int64_t shift;
  std::int64_t decimation;

  Index position(Index k) const { return static_cast<Index>(shift + k * decimation); }
  S one(Index q, Index lo, Index hi) const {
    return hi < lo ? S{} : dot_apart<O.dot, S>(x.from(lo), y.from(q + lo), hi - lo + 1);
  }
  Index low(Index q) const { return std::max<Index>(0, -q); }
  Index high(Index q) const { return std::min<Index>(nx - 1, ny - 1 - q); }

  Block block_at(Index k) const {
    Block b;
    unrolled<4>([&](auto d) {
      b.q[d] = position(k + d);
      b.lo[d] = low(b.q[d]);
      b.hi[d] = high(b.q[d]);
    });
    // The ranges move up with the output, so the largest low is the first one and the smallest high the last one.
    b.shared_lo = b.lo[0];
    b.shared_hi = b.hi[3];
    return b;
  }

  void store(Index k, const std::array<S, 4>& sums) const {
    unrolled<4>([&](auto d) { z[(k + d) * zstride] = rounded<T>(sums[d]); });
  }

  /// Adds the edges of each output of a block to its core: (leading + core) + trailing.
  void finish(const Block& b, Index k, const S* cores) const {
    std::array<S, 4> sums;
    unrolled<4>([&](auto d) {
      const S leading = one(b.q[d], b.lo[d], b.shared_lo - 1);
      const S trailing = one(b.q[d], b.shared_hi + 1, b.hi[d]);
      sums[d] = (leading + cores[d]) + trailing;
    });
    store(k, sums);
  }
};

/// Writes output k of z, k = 0 .. nz - 1, as the sum of x[i] y[shift + k decimation + i] over the i where both
/// exist. x and y are the runs of their elements with index 0. Two blocks that share the same range run their cores
/// together, which changes no sum.
template <Orders O, class T, class S, class X, class Y>
RYN_FLATTEN void sum_window(X x, Index nx, Y y, Index ny, T* z, Index nz, Index zstride, std::int64_t shift,
                            std::int64_t decimation) {
  const Window<O, T, S, X, Y> w{x, nx, y, ny, z, zstride, shift, decimation};
  Index k = 0;
  while (k + 4 <= nz) {
    // Blocks inside the result have no edges, and with decimation 1 their outputs are one position apart.
    if (decimation == 1 && k + 8 <= nz) {
      const Index q = w.position(k);
      if (q >= 0 && q + 7 <= ny - nx) {
        const auto cores = sliding_core<O.core_lanes, 8, S>(x, y.from(q), nx);
        unrolled<8>([&](auto d) { z[(k + d) * zstride] = rounded<T>((S{} + cores[d]) + S{}); });
        k += 8;
        continue;
      }
    }
    const Block a = w.block_at(k);
    const Index n = a.shared_hi - a.shared_lo + 1;
    if (!a.shares()) {
      std::array<S, 4> sums;
      unrolled<4>([&](auto d) { sums[d] = w.one(a.q[d], a.lo[d], a.hi[d]); });
      w.store(k, sums);
      k += 4;
      continue;
    }
    // With decimation 1 two blocks share a range only inside the result, which the path above has taken.
    if (decimation != 1 && k + 8 <= nz) {
      const Block b = w.block_at(k + 4);
      if (b.shares_as(a)) {
        std::array<Y, 8> ys;
        unrolled<4>([&](auto d) {
          ys[d] = y.from(a.q[d] + a.shared_lo);
          ys[d + 4] = y.from(b.q[d] + a.shared_lo);
        });
        const auto cores = core<O.core_lanes, S>(x.from(a.shared_lo), ys, n);
        w.finish(a, k, cores.data());
        w.finish(b, k + 4, cores.data() + 4);
        k += 8;
        continue;
      }
    }
    std::array<Y, 4> ys;
    unrolled<4>([&](auto d) { ys[d] = y.from(a.q[d] + a.shared_lo); });
    w.finish(a, k, core<O.core_lanes, S>(x.from(a.shared_lo), ys, n).data());
    k += 4;
  }
  for (; k < nz; ++k) {
    const Index q = w.position(k);
    z[k * zstride] = rounded<T>(w.one(q, w.low(q), w.high(q)));
  }
}

/// The kernel of a line: a correlation reads both operands at their strides, a convolution its first contiguously.
template <class T, class S, Job job>
void sum_window_of(const T* x, Int nx, Int xstride, const T* y, Int ny, Int ystride, T* z, Int nz, Int zstride,
                   Int shift, Int decimation) {
  if (nz <= 0) return;
  const bool correlate = job == Job::correlate;
  const bool unit = ystride == 1 && (!correlate || xstride == 1);
  const T* x0 = correlate ? first_element(x, nx, xstride) : x;
  const T* y0 = first_element(y, ny, ystride);
  T* z0 = first_element(z, nz, zstride);
  if (unit) {
    sum_window<orders_of<T, S>(job, true), T, S>(Run<T, S, true>{x0, 1}, nx, Run<T, S, true>{y0, 1}, ny, z0, nz,
                                                 zstride, shift, decimation);
  } else if (correlate) {
    sum_window<orders_of<T, S>(job, false), T, S>(Run<T, S, false>{x0, xstride}, nx, Run<T, S, false>{y0, ystride}, ny,
                                                  z0, nz, zstride, shift, decimation);
  } else {
    sum_window<orders_of<T, S>(job, false), T, S>(Run<T, S, true>{x0, 1}, nx, Run<T, S, false>{y0, ystride}, ny, z0, nz,
                                                  zstride, shift, decimation);
  }
}

/// The correlation kernel of a line, on the operands as its entry hands them on.
template <class T, class S>
void conv_direct_1d_correlate_kernel(const T* x, Int nx, Int xstride, const T* y, Int ny, Int ystride, T* z, Int nz,
                                     Int zstride, Int shift, Int decimation) {
  sum_window_of<T, S, Job::correlate>(x, nx, xstride, y, ny, ystride, z, nz, zstride, shift, decimation);
}

/// The convolution kernel of a line: x is the reversed smaller operand, contiguous whatever xstride says.
template <class T, class S>
void conv_direct_1d_convolve_kernel(const T* x, Int nx, Int xstride, const T* y, Int ny, Int ystride, T* z, Int nz,
                                    Int zstride, Int shift, Int decimation) {
  sum_window_of<T, S, Job::convolve>(x, nx, xstride, y, ny, ystride, z, nz, zstride, shift, decimation);
}

/// Copies n elements of a strided operand to a contiguous buffer, bit for bit, in order or reversed.
template <class T>
void copy_operand(T* destination, const T* source, Index n, Index stride, bool reverse) {
  const T* first = first_element(source, n, stride);
  for (Index i = 0; i < n; ++i) destination[reverse ? n - 1 - i : i] = first[i * stride];
}

/// A product of the copy rules as a double. The complex entries form it in 32 bits, as it has always been formed;
/// it only chooses a summation path.
template <class T>
double copy_product(Int a, Int b) {
  if constexpr (is_complex<T>) {
    return static_cast<Int>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
  } else {
    return static_cast<double>(a) * b;
  }
}

constexpr Int buffer_alignment = 128;

/// An operand as the kernel reads it: the caller's array, or a contiguous copy that the call owns.
template <class T>
struct Prepared {
  MallocScratch<T> copy;
  const T* data;
  Int stride;

  /// False when the copy was refused or cannot be had.
  bool take(const T* source, Int n, Int source_stride, bool reverse) {
    copy = MallocScratch<T>(n, buffer_alignment);
    if (!copy) return false;
    copy_operand(copy.data(), source, n, source_stride, reverse);
    data = copy.data();
    stride = 1;
    return true;
  }
};

template <class T, class S>
Int correlate(const T* x, Int xstride, const T* y, Int ystride, T* z, Int zstride, Int xshape, Int yshape, Int start,
              Int zshape, Int decimation) {
  const Int status = check_1d_arguments(Job::correlate, x, xshape, y, yshape, z, zshape, zstride, start, decimation);
  if (status != conv_status_ok) return status;
  const auto kernel = [&](const T* xp, Int xs, const T* yp, Int ys) {
    conv_direct_1d_correlate_kernel<T, S>(xp, xshape, xs, yp, yshape, ys, z, zshape, zstride, start, decimation);
    return conv_status_ok;
  };
  if (copy_product<T>(2, yshape) > copy_product<T>(xshape, zshape) ||
      copy_product<T>(2, xshape) > copy_product<T>(yshape, zshape)) {
    return kernel(x, xstride, y, ystride);
  }
  Prepared<T> xp{{}, x, xstride}, yp{{}, y, ystride};
  if (xstride != 1 && !xp.take(x, xshape, xstride, false)) return conv_status_no_work_memory;
  if (ystride != 1 && !yp.take(y, yshape, ystride, false)) return conv_status_no_work_memory;
  return kernel(xp.data, xp.stride, yp.data, yp.stride);
}

template <class T, class S>
Int convolve(const T* x, Int xstride, const T* y, Int ystride, T* z, Int zstride, Int xshape, Int yshape, Int start,
             Int zshape, Int decimation) {
  const Int status = check_1d_arguments(Job::convolve, x, xshape, y, yshape, z, zshape, zstride, start, decimation);
  if (status != conv_status_ok) return status;
  const bool swap = yshape < xshape;
  const T* a = swap ? y : x;
  const T* b = swap ? x : y;
  const Int m = swap ? yshape : xshape, n = swap ? xshape : yshape;
  const Int sa = swap ? ystride : xstride, sb = swap ? xstride : ystride;
  Prepared<T> reversed, longer{{}, b, sb};
  if (!reversed.take(a, m, sa, true)) return conv_status_no_work_memory;
  if (sb != 1 && copy_product<T>(zshape, m) > copy_product<T>(2, n) && !longer.take(b, n, sb, false)) {
    return conv_status_no_work_memory;
  }
  conv_direct_1d_convolve_kernel<T, S>(reversed.data, m, 1, longer.data, n, longer.stride, z, zshape, zstride,
                                       start - (m - 1), decimation);
  return conv_status_ok;
}

}  // namespace
}  // namespace direct

template <class T, class S>
Int conv_direct_1d_correlate(const T* x, Int xstride, const T* y, Int ystride, T* z, Int zstride, Int xshape,
                             Int yshape, Int start, Int zshape, Int decimation) {
  return direct::correlate<T, S>(x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape, decimation);
}

template <class T, class S>
Int conv_direct_1d_convolve(const T* x, Int xstride, const T* y, Int ystride, T* z, Int zstride, Int xshape, Int yshape,
                            Int start, Int zshape, Int decimation) {
  return direct::convolve<T, S>(x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape, decimation);
}

Int conv_direct_1d_correlate_nodecimation_s(const float* x, Int xstride, const float* y, Int ystride, float* z,
                                            Int zstride, Int xshape, Int yshape, Int start, Int zshape) {
  return direct::correlate<float, float>(x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape, 1);
}

Int conv_direct_1d_convolve_nodecimation_s(const float* x, Int xstride, const float* y, Int ystride, float* z,
                                           Int zstride, Int xshape, Int yshape, Int start, Int zshape) {
  return direct::convolve<float, float>(x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape, 1);
}

#define RYN_CONV_DIRECT_1D(T, S)                                          \
  template Int conv_direct_1d_correlate<T, S>(RYN_CONV_1D_PARAMETERS(T)); \
  template Int conv_direct_1d_convolve<T, S>(RYN_CONV_1D_PARAMETERS(T));
RYN_CONV_FOR_EACH_PAIR(RYN_CONV_DIRECT_1D)
#undef RYN_CONV_DIRECT_1D

}  // namespace ryn::conv
