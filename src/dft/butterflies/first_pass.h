// The butterflies of the first pass, which has no twiddle factors. first_pass.cpp gathers them into the tables; the
// longest radix is compiled on its own, with other options.
#pragma once

#include "dft/butterflies/kernel.h"

namespace ryn::dft::first_pass {

template <class R, int Columns, const Program& P>
[[gnu::noinline]] void butterfly(const R* src, R* dst, Int in_stride, Int out_stride, Direction direction) {
  run<P>(InterleavedRows<R, Columns>(direction, src, in_stride, dst, out_stride));
}

template <class R, int Radix, Direction D>
void kernel(const R* src, R* dst, Int in_stride, Int out_stride, Int columns) {
  with_columns<R, 1>(columns, [=](auto count) {
    butterfly<R, count, radix_program<Radix, D, R>>(src, dst, in_stride, out_stride, D);
  });
}

/// Compiled in first_pass_64.cpp.
#define RYN_FIRST_PASS_64(kind)                                                                     \
  kind template void kernel<float, 64, Direction::forward>(const float*, float*, Int, Int, Int);    \
  kind template void kernel<float, 64, Direction::backward>(const float*, float*, Int, Int, Int);   \
  kind template void kernel<double, 64, Direction::forward>(const double*, double*, Int, Int, Int); \
  kind template void kernel<double, 64, Direction::backward>(const double*, double*, Int, Int, Int);

}  // namespace ryn::dft::first_pass
