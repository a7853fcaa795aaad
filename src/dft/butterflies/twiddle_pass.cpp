// The butterflies of the later passes: a twiddle step, and then the network of the first pass.
#include "dft/butterflies/kernel.h"

namespace ryn::dft {
namespace {

/// Multiplies each row but the first by its twiddle factor as it is loaded.
template <class R, int Columns, Direction D>
struct TwiddledRows : InterleavedRows<R, Columns> {
  const Complex<R>* twiddles;

  RYN_INLINE auto load(int row) const {
    const auto x = InterleavedRows<R, Columns>::load(row);
    if (row == 0) return x;
    const auto cross = twiddles[row - 1].im * swap_parts(x);
    return sub_add(twiddles[row - 1].re * x, D == Direction::forward ? cross : -cross);
  }
};

template <class R, int Columns, int Radix, Direction D>
[[gnu::noinline]] void butterfly(const R* src, R* dst, const R* twiddles, Int in_stride, Int out_stride) {
  run<radix_program<Radix, D, R, Pass::twiddle>>(
      TwiddledRows<R, Columns, D>{{D, src, in_stride, dst, out_stride}, as_complex(twiddles)});
}

template <class R, int Radix, Direction D>
void dft_twiddle_pass(const R* src, R* dst, const R* twiddles, Int in_stride, Int out_stride, Int columns) {
  with_columns<R, 1>(columns,
                     [=](auto count) { butterfly<R, count, Radix, D>(src, dst, twiddles, in_stride, out_stride); });
}

template <class R, int... Radix>
constexpr TwiddlePassTable<R> table_of(std::integer_sequence<int, Radix...>) {
  return {
      {{Radix, {dft_twiddle_pass<R, Radix, Direction::forward>, dft_twiddle_pass<R, Radix, Direction::backward>}}...}};
}

constexpr std::integer_sequence<int, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 25, 32> radices;

}  // namespace

constinit const TwiddlePassTable<float> dft_twiddle_pass_table_c = table_of<float>(radices);
constinit const TwiddlePassTable<double> dft_twiddle_pass_table_z = table_of<double>(radices);

}  // namespace ryn::dft
