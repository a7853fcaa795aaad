// What the compact factorisations share: the walk over the batch, and the arithmetic of their two paths.
//
// A batch in the 256-bit format, on a processor that prefers it, takes the native path; every other batch takes the
// generic one. Both run the same loops, but they round differently, and callers see which they got.
#pragma once

#include <array>
#include <cstdint>
#include <limits>

#include "blas/compact/batch.h"
#include "common/vec_math.h"
#include "frame/core/services.h"
#include "lapack/small/order.h"
#include "lapack/work_size.h"

namespace ryn::compact {

/// The format that the running processor prefers: 256 bits for the AVX classes, 512 bits for the two classes after
/// them, and 128 bits for any other. The core is asked anew on every call.
inline Int format_from_cpu() {
  const Int processor = ryn_serv_cpu_detect();
  if (processor == avx_processor_class || processor == avx_processor_class + 1) return code::format_256;
  if (processor == avx_processor_class + 2 || processor == avx_processor_class + 3) return code::format_512;
  return code::format_128;
}

/// Up to this order, a square matrix on the native path has its last multiplier divided, not multiplied by a
/// reciprocal.
inline constexpr Index largest_dividing_order = 5;

struct Path {
  bool native;

  /// The generic path works on eight singles with refined estimates in place of divisions and square roots.
  template <class R, int N>
  static constexpr bool has_estimates = is_single<R>&& N == 8;

  template <class R, int N>
  RYN_INLINE Vec<R, N> divide(Vec<R, N> x, Vec<R, N> d) const {
    if constexpr (has_estimates<R, N>) {
      if (!native) return x * refined_reciprocal(d);
    }
    return x / d;
  }

  template <class R, int N>
  RYN_INLINE Vec<R, N> root(Vec<R, N> x) const {
    if constexpr (has_estimates<R, N>) {
      using V = Vec<R, N>;
      if (!native) {
        const V normal = compare<_CMP_GE_OQ>(abs(x), V::broadcast(std::numeric_limits<R>::min()));
        const V estimate = normal & V{_mm256_rsqrt_ps(x.raw)};
        const V rough = x * estimate;
        return rough * (rough * estimate - V::broadcast(3)) * -0.5F;
      }
    }
    return sqrt(x);
  }

  template <class R, int N>
  RYN_INLINE Vec<R, N> reciprocal(Vec<R, N> d) const {
    return divide(Vec<R, N>::broadcast(1), d);
  }

  /// Through the unscaled squared modulus on the native path, and by Smith's method on the generic one.
  template <class R, int N>
  RYN_INLINE Planar<R, N> reciprocal(Planar<R, N> d) const {
    using V = Vec<R, N>;
    if (native) return Planar<R, N>{d.re, V{} - d.im} / squared_modulus(d);
    const V flat = compare<_CMP_GE_OQ>(abs(d.re), abs(d.im));
    const V larger = select(flat, d.re, d.im);
    const V smaller = select(flat, d.im, d.re);
    const V ratio = smaller / larger;
    const V unit = V::broadcast(1);
    return Planar<R, N>{select(flat, unit, ratio), -select(flat, ratio, unit)} / (larger + smaller * ratio);
  }
};

/// Calls kernel(order) with a constant for the small squares of the native path, which then become straight-line code.
/// Returns whether the shape was one of them.
template <class R, int N, class Kernel>
RYN_INLINE bool with_fixed_order(Path path, Index m, Index n, Kernel&& kernel) {
  if constexpr (N == lanes_of<R>) return path.native && m == n && with_constant<2, 3, 4, 5>(n, kernel);
  return false;
}

using lapack::small::for_up;
using lapack::small::is_fixed;

/// Calls body(first, count) over [begin, end) of a matrix of `order` rows or columns: in tiles, or, for a fixed order,
/// element by element in straight-line code.
template <class Value, class Order, class Body>
RYN_INLINE void for_each_tile(Order order, Index begin, Index end, Body&& body) {
  if constexpr (is_fixed<Order>) {
    for_up(order, begin, end, [&](Index i) { body(i, Width<1>{}); });
  } else {
    in_tiles<Value>(begin, end, body);
  }
}

/// A copy of the leading `Order` by `Order` block of a slice in the routine's own frame. There the compiler knows every
/// address, so that a small matrix stays in registers from its loads to its stores.
template <class T, int N, int Order>
class Local {
 public:
  RYN_INLINE explicit Local(Slice<T, N> from) {
    unrolled<Order * Order>([&](auto e) { view().set(e % Order, e / Order, from(e % Order, e / Order)); });
  }

  RYN_INLINE Slice<T, N> view() {
    constexpr Index position = Index{N} * parts_of<T>;
    return {reals_.data(), position, position * Order, N};
  }

  /// Writes the rows from `first` on back to `to`.
  RYN_INLINE void store(Slice<T, N> to, Index first = 0) {
    unrolled<Order * Order>([&](auto e) {
      if (e % Order >= first) to.set(e % Order, e / Order, view()(e % Order, e / Order));
    });
  }

 private:
  std::array<RealOf<T>, Order * Order * N * parts_of<T>> reals_;
};

/// One call of a factorisation on matrices of type T.
template <class T>
class Call {
 public:
  using R = RealOf<T>;

  /// No call fails, so `info` is cleared at once.
  Call(Int layout, Int format, Int* info) : by_columns_(layout == code::column_major), format_(format) { *info = 0; }

  Batch<T> matrices(R* data, Int m, Int n, Int ld) const {
    return Batch<T>::by_columns(data, width(), ld, by_columns_ ? n : m).transposed_if(!by_columns_);
  }

  /// One column of `length` elements for each matrix; with a length of 0, the same column for every group.
  Batch<T> columns(R* data, Int length) const { return Batch<T>::by_columns(data, width(), length, 1); }

  /// The reals in a work array of one column, as the answer to a query.
  R work_size(Int n) const {
    return lapack::work_size_to_real<R>(static_cast<Int>(std::int64_t{width()} * parts_of<T> * n));
  }

  /// The native kernels are written for the 256-bit format. A batch in the processor's own format of another width
  /// takes the generic path, which fits every width.
  Path path() const { return {format_ == code::format_256 && format_from_cpu() == code::format_256}; }

  /// Calls body(group, first lane, width) for all slices of `count` matrices, the spare lanes of the last group too.
  template <class Body>
  RYN_INLINE void for_each_slice(Int count, Body&& body) const {
    if (count < 1 || width() < 1) return;
    compact::for_each_slice<R, lanes_of<R> / 2>(ceil_div(count, width()), width(), body);
  }

 private:
  Int width() const { return pack_width<T>(format_, -1); }

  bool by_columns_;
  Int format_;
};

/// The value of `lwork` that asks for the work size only.
inline constexpr Int work_size_query = -1;

}  // namespace ryn::compact

/// Defines `name` as a call of routine<T>, for the factorisations in place whose parameters are those of getrfnp and
/// potrf: the one integer before n, `first`, is m or uplo. Expanded inside namespace ryn.
#define RYN_COMPACT_FACTORISATION(name, T, routine, first)                                                        \
  RYN_API void name(const Int* layout, const Int* first, const Int* n, RealOf<T>* ap, const Int* ldap, Int* info, \
                    const Int* format, const Int* nm) {                                                           \
    compact::routine<T>({*layout, *format, info}, *first, *n, ap, *ldap, *nm);                                    \
  }
