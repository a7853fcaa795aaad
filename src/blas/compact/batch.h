// Views of a batch of matrices in the compact format. The kernels work on a slice of a group, as many matrices as one
// vector has lanes, and are written as for a single matrix whose elements are `Lanes`.
#pragma once

#include <algorithm>
#include <type_traits>

#include "common/planar.h"
#include "common/sweep.h"
#include "ryn/compact.h"

namespace ryn::compact {

/// The matrices in a group of the given format, or `otherwise` for a code that names none.
template <class T>
constexpr Int pack_width(Int format, Int otherwise) {
  if (format < code::format_128 || format > code::format_512) return otherwise;
  return Int{16 / sizeof(RealOf<T>)} << (format - code::format_128);
}

/// One element of N matrices.
template <class T, int N>
using Lanes = std::conditional_t<is_complex<T>, Planar<RealOf<T>, N>, Vec<RealOf<T>, N>>;

/// The reals of an array of T, const if T is.
template <class T>
using Reals = std::conditional_t<std::is_const_v<T>, const RealOf<T>, RealOf<T>>*;

/// N neighbouring matrices of a group. Distances count reals.
template <class T, int N>
struct Slice {
  using Value = Lanes<T, N>;

  Reals<T> data;
  Index row_step;
  Index column_step;
  Index part_step;

  RYN_INLINE Value operator()(Index i, Index j) const {
    const auto* element = data + i * row_step + j * column_step;
    if constexpr (is_complex<T>) {
      return {load(element, Width<N>{}), load(element + part_step, Width<N>{})};
    } else {
      return load(element, Width<N>{});
    }
  }

  RYN_INLINE void set(Index i, Index j, Value value) const {
    auto* element = data + i * row_step + j * column_step;
    if constexpr (is_complex<T>) {
      store(element, value.re);
      store(element + part_step, value.im);
    } else {
      store(element, value);
    }
  }
};

template <class T>
struct Batch {
  Reals<T> data;
  Index width;
  Index row_step;
  Index column_step;
  Index group_step;

  /// Matrices of `columns` columns that are `ld` element positions apart, in groups of `width`.
  static Batch by_columns(Reals<T> data, Index width, Index ld, Index columns) {
    const Index position = width * parts_of<T>;
    return {data, width, position, position * ld, position * ld * columns};
  }

  Batch transposed_if(bool transpose) const {
    return transpose ? Batch{data, width, column_step, row_step, group_step} : *this;
  }

  template <int N>
  RYN_INLINE Slice<T, N> slice(Index group, Index lane, Width<N>) const {
    return {data + group * group_step + lane, row_step, column_step, width};
  }
};

/// Calls body(group, first lane, Width<N>) for every slice of a batch, with the widest N that a group fills. `Narrow`
/// lists the widths below a full vector that can occur.
template <class R, int... Narrow, class Body>
RYN_INLINE void for_each_slice(Index groups, Index width, Body&& body) {
  with_constant<Narrow..., lanes_of<R>>(std::min<Index>(width, lanes_of<R>), [&](auto lanes) {
    for (Index group = 0; group < groups; ++group) {
      for (Index lane = 0; lane < width; lane += lanes) body(group, lane, lanes);
    }
  });
}

/// Covers [begin, end) with calls of body(first, count). Several independent sums in one loop share its loads and hide
/// the latency of the additions.
template <class Value, class Body>
RYN_INLINE void in_tiles(Index begin, Index end, Body&& body) {
  constexpr int tile = sizeof(Value) > 32 ? 2 : 4;
  for (; begin <= end - tile; begin += tile) body(begin, Width<tile>{});
  sweep_rest<tile / 2>(begin, end, body);
}

}  // namespace ryn::compact
