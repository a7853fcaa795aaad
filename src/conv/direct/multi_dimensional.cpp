// The direct method for ranks 2 to 7: the entries of every precision pair, their gathers, and the one loop nest that
// walks the window for every rank.
//
// Dimensions 0 and 1 are summed by the plane dot, which carries its running sum from row to row; the loop nest walks
// dimensions 2 and up around it. Along dimension 1 the outputs go in groups of four: the dimension-1 indices that the
// four share are summed for all four at once, term by term, before the edges of each are added as plane dots.
#include <algorithm>
#include <array>
#include <cstdint>

#include "common/scratch.h"
#include "conv/direct/sums.h"
#include "conv/entries.h"
#include "conv/validate.h"

namespace ryn::conv {
namespace direct {
namespace {

/// The row orders of the plane dot of a line: rows read contiguously, and rows read at a stride.
template <class T, class S>
constexpr DotScheme row_scheme(bool unit) {
  constexpr DotScheme four_lanes{.accumulators = 8, .lanes = 4, .block = 32, .step_lanes = 4};
  constexpr DotScheme crossed_pairs{.four = Four::crossed, .accumulators = 1, .lanes = 2, .block = 16, .step_lanes = 2};
  if constexpr (std::is_same_v<T, double>) {
    return unit ? four_lanes : DotScheme{.accumulators = 8, .lanes = 2, .block = 16};
  } else if constexpr (std::is_same_v<S, double>) {
    return four_lanes;
  } else if constexpr (std::is_same_v<T, float>) {
    return unit ? DotScheme{.accumulators = 8, .lanes = 8, .block = 64, .step_lanes = 8}
                : DotScheme{.accumulators = 1, .lanes = 2, .block = 2};
  } else if constexpr (std::is_same_v<T, ComplexD>) {
    return unit ? DotScheme{.three_sums = true}
                : DotScheme{.accumulators = 1, .lanes = 2, .block = 16, .step_lanes = 2};
  } else if constexpr (std::is_same_v<S, ComplexD>) {
    return crossed_pairs;
  } else {
    return unit ? DotScheme{.accumulators = 1, .lanes = 4, .block = 32, .step_lanes = 4} : crossed_pairs;
  }
}

template <bool Unit, class T, class S>
S plane(const T* x, const Index* xstride, const T* y, const Index* ystride, Index last0, Index last1) {
  constexpr DotScheme scheme = row_scheme<T, S>(Unit);
  S s{};
  for (Index r = 0; r <= last1; ++r) {
    s = add_row<scheme, S>(s, Run<T, S, Unit>{x + r * xstride[1], xstride[0]},
                           Run<T, S, Unit>{y + r * ystride[1], ystride[0]}, last0 + 1);
  }
  return s;
}

/// The plane dot: the sum over rows 0 .. last1 of terms 0 .. last0 of x[j0 xs0 + j1 xs1] y[j0 ys0 + j1 ys1].
template <class T, class S>
S conv_direct_nd_dot(const T* x, const Index* xstride, const T* y, const Index* ystride, Index last0, Index last1) {
  if (xstride[0] == 1 && ystride[0] == 1) return plane<true, T, S>(x, xstride, y, ystride, last0, last1);
  return plane<false, T, S>(x, xstride, y, ystride, last0, last1);
}

/// An operand of the loop nest: the address of its element (0, ..., 0), and its extents and strides.
template <class T>
struct Operand {
  T* first;
  std::array<Index, conv_highest_rank> shape, stride;

  Operand(Int rank, T* data, const Int* shapes, const Int* strides) : first(data), shape{}, stride{} {
    for (Int d = 0; d < rank; ++d) {
      shape[d] = shapes[d];
      stride[d] = strides[d];
      first = first_element(first, shape[d], stride[d]);
    }
  }

  T* at(Int rank, const Index* index) const {
    T* p = first;
    for (Int d = 0; d < rank; ++d) p += index[d] * stride[d];
    return p;
  }
};

/// The summation ranges of one output: x indices lo .. hi, y indices lo + t .. hi + t.
struct Ranges {
  std::array<Index, conv_highest_rank> t, lo, hi, ylo;
};

template <class T, class S>
class LoopNest {
 public:
  LoopNest(Int rank, const Operand<const T>& x, const Operand<const T>& y) : rank_(rank), x_(x), y_(y) {}

  /// Calls f(x, y) at every combination of the indices of dimensions 2 and up, dimension 2 fastest.
  template <class F>
  void walk_outer(const Ranges& r, const T* xp, const T* yp, F f) const {
    std::array<Index, conv_highest_rank> k = r.lo;
    for (;;) {
      f(xp, yp);
      Int d = 2;
      for (; d < rank_; ++d) {
        if (k[d] < r.hi[d]) {
          ++k[d];
          xp += x_.stride[d];
          yp += y_.stride[d];
          break;
        }
        xp -= (r.hi[d] - r.lo[d]) * x_.stride[d];
        yp -= (r.hi[d] - r.lo[d]) * y_.stride[d];
        k[d] = r.lo[d];
      }
      if (d == rank_) return;
    }
  }

  /// The sum of one output over dimension-1 indices lo1 .. hi1 with shift t1, plane by plane, from `sum`.
  S add_planes(S sum, const Ranges& r, Index lo1, Index hi1, Index t1) const {
    if (hi1 < lo1) return sum;
    Ranges at = r;
    at.lo[1] = lo1;
    at.ylo[1] = lo1 + t1;
    const T* xp = x_.at(rank_, at.lo.data());
    const T* yp = y_.at(rank_, at.ylo.data());
    walk_outer(at, xp, yp, [&](const T* xq, const T* yq) {
      sum = sum + conv_direct_nd_dot<T, S>(xq, x_.stride.data(), yq, y_.stride.data(), r.hi[0] - r.lo[0], hi1 - lo1);
    });
    return sum;
  }

  /// The four outputs of dimension-1 shifts t1 + j decimation, j = 0 .. 3.
  std::array<S, 4> group(const Ranges& r, Index decimation) const {
    std::array<Index, 4> t1, lo1, hi1;
    for (int j = 0; j < 4; ++j) {
      t1[j] = r.t[1] + j * decimation;
      lo1[j] = std::max<Index>(-t1[j], 0);
      hi1[j] = std::min<Index>(y_.shape[1] - 1 - t1[j], x_.shape[1] - 1);
    }
    const Index shared_lo = std::max({lo1[0], lo1[1], lo1[2], lo1[3]});
    const Index shared_hi = std::min({hi1[0], hi1[1], hi1[2], hi1[3]});
    std::array<S, 4> acc{};
    if (shared_hi < shared_lo) {
      for (int j = 0; j < 4; ++j) acc[j] = add_planes(S{}, r, lo1[j], hi1[j], t1[j]);
      return acc;
    }
    Ranges at = r;
    at.lo[1] = shared_lo;
    at.ylo[1] = shared_lo + t1[0];
    const Index ystep = decimation * y_.stride[1];
    walk_outer(at, x_.at(rank_, at.lo.data()), y_.at(rank_, at.ylo.data()), [&](const T* xp, const T* yp) {
      for (Index k1 = shared_lo; k1 <= shared_hi; ++k1, xp += x_.stride[1], yp += y_.stride[1]) {
        for (Index k0 = 0; k0 <= r.hi[0] - r.lo[0]; ++k0) {
          const S v = widened<S>(xp[k0 * x_.stride[0]]);
          const T* yk = yp + k0 * y_.stride[0];
          for (int j = 0; j < 4; ++j) acc[j] = acc[j] + v * widened<S>(yk[j * ystep]);
        }
      }
    });
    for (int j = 0; j < 4; ++j) {
      acc[j] = add_planes(acc[j], r, lo1[j], shared_lo - 1, t1[j]);
      acc[j] = add_planes(acc[j], r, shared_hi + 1, hi1[j], t1[j]);
    }
    return acc;
  }

  /// The groups of `Lanes` positions along dimension 0, `decimation0` apart, that have the same range in dimension 0:
  /// their shared blocks run side by side, a lane to each position, with the same additions. Result [lane][j].
  template <int Lanes>
  std::array<std::array<S, 4>, Lanes> groups(const Ranges& r, Index decimation1, Index decimation0) const {
    std::array<Ranges, Lanes> lane;
    for (int l = 0; l < Lanes; ++l) {
      lane[l] = r;
      lane[l].t[0] += l * decimation0;
      lane[l].ylo[0] += l * decimation0;
    }
    std::array<Index, 4> t1, lo1, hi1;
    for (int j = 0; j < 4; ++j) {
      t1[j] = r.t[1] + j * decimation1;
      lo1[j] = std::max<Index>(-t1[j], 0);
      hi1[j] = std::min<Index>(y_.shape[1] - 1 - t1[j], x_.shape[1] - 1);
    }
    const Index shared_lo = lo1[0], shared_hi = hi1[3];
    std::array<std::array<S, 4>, Lanes> sums{};
    if (shared_hi >= shared_lo) {
      Ranges at = r;
      at.lo[1] = shared_lo;
      at.ylo[1] = shared_lo + t1[0];
      const Index ystep = decimation1 * y_.stride[1], lane_step = decimation0 * y_.stride[0];
      std::array<Vec<S, Lanes>, 4> acc{};
      const auto shared = [&](auto unit) {
        walk_outer(at, x_.at(rank_, at.lo.data()), y_.at(rank_, at.ylo.data()), [&](const T* xp, const T* yp) {
          for (Index k1 = shared_lo; k1 <= shared_hi; ++k1, xp += x_.stride[1], yp += y_.stride[1]) {
            for (Index k0 = 0; k0 <= r.hi[0] - r.lo[0]; ++k0) {
              const auto v = Vec<S, Lanes>::broadcast(widened<S>(xp[k0 * x_.stride[0]]));
              const T* yk = yp + k0 * y_.stride[0];
              unrolled<4>([&](auto j) {
                acc[j] += v * Run<T, S, decltype(unit)::value>{yk + j * ystep, lane_step}.template load<Lanes>(0);
              });
            }
          }
        });
      };
      if (lane_step == 1) {
        shared(std::true_type{});
      } else {
        shared(std::false_type{});
      }
      for (int l = 0; l < Lanes; ++l) {
        for (int j = 0; j < 4; ++j) sums[l][j] = acc[j][l];
      }
    }
    for (int l = 0; l < Lanes; ++l) {
      for (int j = 0; j < 4; ++j) {
        if (shared_hi < shared_lo) {
          sums[l][j] = add_planes(S{}, lane[l], lo1[j], hi1[j], t1[j]);
        } else {
          sums[l][j] = add_planes(sums[l][j], lane[l], lo1[j], shared_lo - 1, t1[j]);
          sums[l][j] = add_planes(sums[l][j], lane[l], shared_hi + 1, hi1[j], t1[j]);
        }
      }
    }
    return sums;
  }

  const Int rank_;
  const Operand<const T>& x_;
  const Operand<const T>& y_;
};

/// Writes every output of the window: z at window index i is the sum over k of x(k) y(k + start + i decimation).
template <class T, class S>
Int conv_direct_nd_loop_correlate(RYN_CONV_ND_PARAMETERS(T)) {
  if (rank == 1) return conv_status_bad_rank;
  const Operand<const T> xo(rank, x, xshape, xstride), yo(rank, y, yshape, ystride);
  const Operand<T> zo(rank, z, zshape, zstride);
  const LoopNest<T, S> nest(rank, xo, yo);
  std::array<Index, conv_highest_rank> i{};
  Ranges r;
  const auto set = [&](Int d) {
    r.t[d] = static_cast<Index>(start[d] + std::int64_t{i[d]} * decimation[d]);
    r.lo[d] = std::max<Index>(-r.t[d], 0);
    r.hi[d] = std::min<Index>(yo.shape[d] - 1 - r.t[d], xo.shape[d] - 1);
    r.ylo[d] = r.lo[d] + r.t[d];
  };
  for (Int d = 2; d < rank; ++d) set(d);
  for (;;) {
    for (i[1] = 0; i[1] < zo.shape[1];) {
      const bool grouped = i[1] + 4 <= zo.shape[1];
      set(1);
      for (i[0] = 0; i[0] < zo.shape[0]; ++i[0]) {
        set(0);
        T* zp = zo.at(rank, i.data());
        if constexpr (!is_complex<S>) {
          // Positions inside the result along dimension 0 share their range there, and go side by side.
          constexpr int lanes = 4;
          const Index last = r.t[0] + (lanes - 1) * Index{decimation[0]};
          if (grouped && i[0] + lanes <= zo.shape[0] && r.t[0] >= 0 && last <= yo.shape[0] - xo.shape[0]) {
            const auto sums = nest.template groups<lanes>(r, decimation[1], decimation[0]);
            for (int l = 0; l < lanes; ++l) {
              for (int j = 0; j < 4; ++j) zp[l * zo.stride[0] + j * zo.stride[1]] = rounded<T>(sums[l][j]);
            }
            i[0] += lanes - 1;
            continue;
          }
        }
        if (grouped) {
          const auto sums = nest.group(r, decimation[1]);
          for (int j = 0; j < 4; ++j) zp[j * zo.stride[1]] = rounded<T>(sums[j]);
        } else {
          *zp = rounded<T>(nest.add_planes(S{}, r, r.lo[1], r.hi[1], r.t[1]));
        }
      }
      i[1] += grouped ? 4 : 1;
    }
    Int d = 2;
    for (; d < rank; ++d) {
      if (++i[d] < zo.shape[d]) {
        set(d);
        break;
      }
      i[d] = 0;
      set(d);
    }
    if (d >= rank) return conv_status_ok;
  }
}

/// The loop nest of a convolution, which its entry has made a correlation of the reversed smaller operand.
template <class T, class S>
Int conv_direct_nd_loop_convolve(RYN_CONV_ND_PARAMETERS(T)) {
  return conv_direct_nd_loop_correlate<T, S>(rank, x, xshape, xstride, y, yshape, ystride, z, zshape, zstride, start,
                                             decimation);
}

/// Copies every element of a strided operand into a packed buffer, dimension 0 fastest, in order or reversed.
template <class T>
void conv_direct_nd_gather_convolve(T* destination, const T* source, Int rank, const Int* shape, const Int* stride,
                                    bool reverse) {
  const Operand<const T> from(rank, source, shape, stride);
  std::array<Index, conv_highest_rank> i{};
  Index count = 1;
  for (Int d = 0; d < rank; ++d) count *= from.shape[d];
  Index position = reverse ? count - 1 : 0;
  const Index step = reverse ? -1 : 1;
  for (;;) {
    const T* row = from.at(rank, i.data());
    for (Index k = 0; k < from.shape[0]; ++k, position += step) destination[position] = row[k * from.stride[0]];
    Int d = 1;
    for (; d < rank; ++d) {
      if (++i[d] < from.shape[d]) break;
      i[d] = 0;
    }
    if (d >= rank) return;
  }
}

/// The packed strides of a shape, and its element count when a buffer of it can be had.
struct Packing {
  std::array<Int, conv_highest_rank> strides{};
  Int count = 0;  ///< 0 when the count does not fit.

  Packing(Int rank, const Int* shape) {
    std::int64_t product = 1;
    for (Int d = 0; d < rank; ++d) {
      strides[d] = static_cast<Int>(std::min<std::int64_t>(product, INT32_MAX));
      product = std::min<std::int64_t>(product * shape[d], std::int64_t{INT32_MAX} + 1);
    }
    count = product <= INT32_MAX ? static_cast<Int>(product) : 0;
  }

  /// Whether strides beyond dimension 0 differ from the packed ones. An unrepresentable packed stride always differs.
  bool differs(Int rank, const Int* shape, const Int* other) const {
    std::int64_t product = shape[0];
    for (Int d = 1; d < rank; ++d) {
      if (product != other[d]) return true;
      product = std::min<std::int64_t>(product * shape[d], std::int64_t{INT32_MAX} + 1);
    }
    return false;
  }
};

/// The element counts of the copy rules. The lines of real and double complex data take them and their products in
/// 32 unsigned bits, as they always have; the single complex lines take them as they are. They only choose a path.
template <class T>
struct Counts {
  double x, y, z;

  Counts(Int rank, const Int* xshape, const Int* yshape, const Int* zshape)
      : x(count(rank, xshape)), y(count(rank, yshape)), z(count(rank, zshape)) {}

  static double count(Int rank, const Int* shape) {
    std::uint32_t wrapped = 1;
    double exact = 1;
    for (Int d = 0; d < rank; ++d) {
      wrapped *= static_cast<std::uint32_t>(shape[d]);
      exact *= shape[d];
    }
    return wrapped_rules ? wrapped : exact;
  }

  static double product(double a, double b) {
    if constexpr (wrapped_rules)
      return static_cast<std::uint32_t>(static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b));
    return a * b;
  }

  static constexpr bool wrapped_rules = !std::is_same_v<T, ComplexF>;
};

constexpr Int buffer_alignment = 128;

/// A packed copy of an operand, owned by the call.
template <class T>
struct Packed {
  MallocScratch<T> block;

  bool take(const T* source, Int rank, const Int* shape, const Int* stride, const Packing& packing, bool reverse) {
    if (packing.count > 0) block = MallocScratch<T>(packing.count, buffer_alignment);
    if (!block) return false;
    conv_direct_nd_gather_convolve(block.data(), source, rank, shape, stride, reverse);
    return true;
  }

  /// Takes the operand in its own order and points `data` and `stride` at the copy.
  bool take_in_order(const T*& data, const Int*& stride, Int rank, const Int* shape, const Packing& packing) {
    if (!take(data, rank, shape, stride, packing, false)) return false;
    data = block.data();
    stride = packing.strides.data();
    return true;
  }
};

}  // namespace
}  // namespace direct

template <class T, class S>
Int conv_direct_nd_correlate(RYN_CONV_ND_PARAMETERS(T)) {
  using namespace direct;
  const Int status =
      check_nd_arguments(Job::correlate, 2, rank, x, xshape, y, yshape, z, zshape, zstride, start, decimation);
  if (status != conv_status_ok) return status;
  const Counts<T> n(rank, xshape, yshape, zshape);
  if (2 * n.y > n.product(n.x, n.z) || 2 * n.x > n.product(n.y, n.z)) {
    return conv_direct_nd_loop_correlate<T, S>(rank, x, xshape, xstride, y, yshape, ystride, z, zshape, zstride, start,
                                               decimation);
  }
  const Packing px(rank, xshape), py(rank, yshape);
  Packed<T> xb, yb;
  if (px.differs(rank, xshape, xstride) && !xb.take_in_order(x, xstride, rank, xshape, px)) {
    return conv_status_no_work_memory;
  }
  if (py.differs(rank, yshape, ystride) && !yb.take_in_order(y, ystride, rank, yshape, py)) {
    return conv_status_no_work_memory;
  }
  return conv_direct_nd_loop_correlate<T, S>(rank, x, xshape, xstride, y, yshape, ystride, z, zshape, zstride, start,
                                             decimation);
}

template <class T, class S>
Int conv_direct_nd_convolve(RYN_CONV_ND_PARAMETERS(T)) {
  using namespace direct;
  const Int status =
      check_nd_arguments(Job::convolve, 2, rank, x, xshape, y, yshape, z, zshape, zstride, start, decimation);
  if (status != conv_status_ok) return status;
  const Counts<T> n(rank, xshape, yshape, zshape);
  const bool swap = n.x > n.y;
  const T* first = swap ? y : x;
  const T* second = swap ? x : y;
  const Int* n1 = swap ? yshape : xshape;
  const Int* n2 = swap ? xshape : yshape;
  const Int* s1 = swap ? ystride : xstride;
  const Int* s2 = swap ? xstride : ystride;
  const double c1 = swap ? n.y : n.x, c2 = swap ? n.x : n.y;
  const Packing p1(rank, n1), p2(rank, n2);
  Packed<T> reversed, packed;
  if (!reversed.take(first, rank, n1, s1, p1, true)) return conv_status_no_work_memory;
  std::array<Int, conv_highest_rank> lowered{};
  for (Int d = 0; d < rank; ++d) lowered[d] = start[d] - (n1[d] - 1);
  if (p2.differs(rank, n2, s2) && n.product(c1, n.z) > 2 * c2 && !packed.take_in_order(second, s2, rank, n2, p2)) {
    return conv_status_no_work_memory;
  }
  return conv_direct_nd_loop_convolve<T, S>(rank, reversed.block.data(), n1, p1.strides.data(), second, n2, s2, z,
                                            zshape, zstride, lowered.data(), decimation);
}

#define RYN_CONV_DIRECT_ND(T, S)                                          \
  template Int conv_direct_nd_correlate<T, S>(RYN_CONV_ND_PARAMETERS(T)); \
  template Int conv_direct_nd_convolve<T, S>(RYN_CONV_ND_PARAMETERS(T));
RYN_CONV_FOR_EACH_PAIR(RYN_CONV_DIRECT_ND)
#undef RYN_CONV_DIRECT_ND

}  // namespace ryn::conv
