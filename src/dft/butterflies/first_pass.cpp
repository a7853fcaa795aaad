// The butterflies of the first pass, which has no twiddle factors.
#include "dft/butterflies/kernel.h"

namespace ryn::dft {
namespace {

template <class R, int Columns, const Program& P>
[[gnu::noinline]] void butterfly(const R* src, R* dst, Int in_stride, Int out_stride, Direction direction) {
  run<P>(InterleavedRows<R, Columns>(direction, src, in_stride, dst, out_stride));
}

template <class R, int Radix, Direction D>
void dft_first_pass(const R* src, R* dst, Int in_stride, Int out_stride, Int columns) {
  with_columns<R, 1>(columns, [=](auto count) {
    butterfly<R, count, radix_program<Radix, D, R>>(src, dst, in_stride, out_stride, D);
  });
}

template <class R, int... Radix>
constexpr FirstPassTable<R> table_of(std::integer_sequence<int, Radix...>) {
  return {{{Radix, {dft_first_pass<R, Radix, Direction::forward>, dft_first_pass<R, Radix, Direction::backward>}}...}};
}

constexpr std::integer_sequence<int, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 22, 25, 27, 32, 64> radices;

}  // namespace

constinit const FirstPassTable<float> dft_first_pass_table_c = table_of<float>(radices);
constinit const FirstPassTable<double> dft_first_pass_table_z = table_of<double>(radices);

}  // namespace ryn::dft
