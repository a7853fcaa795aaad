// The two-input kernels of the interleaved real transforms: unscaled complex transforms of length 1 to 16 on a vector
// of independent sequences, whose real and imaginary parts lie in separate arrays.
//
// Strides and `width` count pairs of reals. A row holds 2 * width sequences; a width other than 1 to 3 (float) or 1
// (double) means a full vector. Nothing else is read or written, nothing needs to be aligned, and all input is read
// before any output is written.
#pragma once

#include <array>

#include "ryn/types.h"

namespace ryn::dft {

/// If `split` is 0, a row of `dst_re` receives the results as complex numbers, and `dst_im` is not used.
template <class R>
using TwoInputForward = void (*)(const R* src_re, const R* src_im, Int src_stride, R* dst_re, R* dst_im, Int dst_stride,
                                 Int width, Int split);

template <class R>
using TwoInputBackward = void (*)(const R* src_re, const R* src_im, Int src_stride, R* dst_re, R* dst_im,
                                  Int dst_stride, Int width);

/// Length n is in slot n - 1. The other slots are null, but for the one below.
template <class R>
struct TwoInputTables {
  std::array<TwoInputForward<R>, 32> forward;
  std::array<TwoInputBackward<R>, 32> backward;
};

/// In single precision, this slot holds the length 32.
inline constexpr int two_input_slot_of_32 = 27;

extern const TwoInputTables<float> dft_two_input_tables_s;
extern const TwoInputTables<double> dft_two_input_tables_d;

}  // namespace ryn::dft
