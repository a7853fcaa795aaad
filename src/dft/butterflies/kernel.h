// What the first-pass and the twiddle-pass kernels share.
#pragma once

#include "dft/butterflies/butterflies.h"
#include "dft/butterflies/radices.h"
#include "dft/networks/narrow_rows.h"
#include "dft/networks/program.h"

namespace ryn::dft {

template <int Radix, Direction D>
inline constexpr const Program& radix_program = program<radix_network<grouping_of(Radix, D)>, Radix>;

template <class R>
inline constexpr Int full_columns = lanes_of<Complex<R>>;

/// Serves a call with fewer columns than fill a vector by one of `kernel` at full width.
template <class Kernel, class R, class... Twiddles>
[[gnu::noinline]] void narrow_butterfly(Kernel kernel, int radix, const R* src, R* dst, Int in_stride, Int out_stride,
                                        Int columns, Twiddles... twiddles) {
  if (columns < 2 || columns > full_columns<R>) columns = 1;
  PaddedRows<R, longest_network> rows(radix, columns, src, in_stride);
  kernel(rows.data(), rows.data(), twiddles..., rows.stride, rows.stride, full_columns<R>);
  rows.store(columns, dst, out_stride);
}

}  // namespace ryn::dft
