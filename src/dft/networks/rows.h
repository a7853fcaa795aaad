// Interleaved complex data as the rows that a program runs on.
#pragma once

#include <bit>

#include "common/vec.h"
#include "dft/networks/direction.h"

namespace ryn::dft {

/// How many complex columns of that precision fill a vector.
template <class R>
inline constexpr int full_columns = lanes_of<Complex<R>>;

/// Rows of adjacent complex columns, each row in the narrowest vector that holds it. Nothing beyond the columns is
/// touched. Strides count reals.
template <class R, int Columns>
class InterleavedRows {
 public:
  using Value = Vec<Complex<R>, std::bit_ceil(unsigned{Columns})>;

  RYN_INLINE InterleavedRows(Direction direction, const R* src, Index src_stride, R* dst, Index dst_stride)
      : signs_(Value::load_broadcast(turn_signs + static_cast<int>(direction))),
        src_(src),
        dst_(dst),
        src_stride_(src_stride),
        dst_stride_(dst_stride) {}

  RYN_INLINE Value load(int row) const {
    const Complex<R>* const x = as_complex(src_ + row * src_stride_);
    if constexpr (Columns == 3) {
      using Half = Vec<Complex<R>, 2>;
      return join(Half::load(x), Half::load_broadcast(x + 2));
    } else {
      return Value::load(x);
    }
  }

  RYN_INLINE void store(int row, Value x) const { x.store_first(as_complex(dst_ + row * dst_stride_), Columns); }
  RYN_INLINE static Value times(double constant, Value x) { return static_cast<R>(constant) * x; }
  RYN_INLINE Value turn(Value x) const { return flip_signs(swap_parts(x), signs_); }

 private:
  /// The direction is only this mask, so one body can serve both at no cost.
  static constexpr Complex<R> turn_signs[] = {{0.0F, -0.0F}, {-0.0F, 0.0F}};

  Value signs_;
  const R* src_;
  R* dst_;
  Index src_stride_;
  Index dst_stride_;
};

/// Calls body(constant<columns>), or body(constant<Otherwise>) if that is not from 1 to a full vector.
template <class R, int Otherwise, class Body>
RYN_INLINE void with_columns(Int columns, Body body) {
  if (columns == full_columns<R>) [[likely]] {
    return body(constant<full_columns<R>>);
  }
  if (columns == 1) return body(constant<1>);
  if constexpr (is_single<R>) {
    if (with_constant<2, 3>(columns, body)) return;
  }
  body(constant<Otherwise>);
}

}  // namespace ryn::dft
