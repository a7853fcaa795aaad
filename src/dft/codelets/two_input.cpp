// The two-input kernels of both precisions. Exchanging the real and imaginary parts on both sides reverses the
// direction of a transform exactly, so the backward kernels are the forward ones with their arrays exchanged.
#include "dft/codelets/two_input.h"

#include "common/vec.h"
#include "dft/codelets/stages.h"
#include "dft/networks/program.h"

namespace ryn::dft {
namespace {

constexpr int longest = 32;

template <class R>
constexpr Int full_width = lanes_of<R> / 2;

/// Rows of a vector of real parts and one of imaginary parts, in the forward direction. Strides count reals.
template <class R>
struct SplitRows {
  using Value = Complex<Vec<R>>;

  const R* src_re;
  const R* src_im;
  Index in_stride;
  R* dst_re;
  R* dst_im;
  Index out_stride;

  RYN_INLINE Value load(int row) const {
    return {Vec<R>::load(src_re + row * in_stride), Vec<R>::load(src_im + row * in_stride)};
  }

  RYN_INLINE void store(int row, Value x) const {
    x.re.store(dst_re + row * out_stride);
    x.im.store(dst_im + row * out_stride);
  }

  RYN_INLINE static Value times(double constant, Value x) {
    return {static_cast<R>(constant) * x.re, static_cast<R>(constant) * x.im};
  }

  RYN_INLINE static Value turn(Value x) { return {x.im, -x.re}; }
};

/// Serves a call with narrow rows or interleaved output, which the transforms never make, by one of `kernel` on full
/// and split rows on the stack.
template <class R>
[[gnu::noinline]] void through_padded_rows(TwoInputForward<R> kernel, int length, const SplitRows<R>& rows, Int width,
                                           bool split) {
  R re[longest][lanes_of<R>]{};
  R im[longest][lanes_of<R>]{};
  for (int j = 0; j < length; ++j) {
    std::copy_n(rows.src_re + j * rows.in_stride, 2 * width, re[j]);
    std::copy_n(rows.src_im + j * rows.in_stride, 2 * width, im[j]);
  }
  kernel(re[0], im[0], full_width<R>, re[0], im[0], full_width<R>, full_width<R>, 1);
  for (int k = 0; k < length; ++k) {
    R* const dst = rows.dst_re + k * rows.out_stride;
    if (split) {
      std::copy_n(re[k], 2 * width, dst);
      std::copy_n(im[k], 2 * width, rows.dst_im + k * rows.out_stride);
    } else {
      for (int lane = 0; lane < 2 * width; ++lane) as_complex(dst)[lane] = {re[k][lane], im[k][lane]};
    }
  }
}

template <class R, int Length>
[[gnu::noinline]] RYN_FLATTEN void dft_two_input_fwd(const R* src_re, const R* src_im, Int src_stride, R* dst_re,
                                                     R* dst_im, Int dst_stride, Int width, Int split) {
  const auto rows = [=] {
    return SplitRows<R>{src_re, src_im, Index{2} * src_stride, dst_re, dst_im, Index{2} * dst_stride};
  };
  const bool narrow = width >= 1 && width < full_width<R>;
  if (narrow || split == 0) [[unlikely]] {
    return through_padded_rows(dft_two_input_fwd<R, Length>, Length, rows(), narrow ? width : full_width<R>,
                               split != 0);
  }
  run<program<two_input_network, Length, column_constants>>(rows());
}

template <class R, int Length>
void dft_two_input_bwd(const R* src_re, const R* src_im, Int src_stride, R* dst_re, R* dst_im, Int dst_stride,
                       Int width) {
  dft_two_input_fwd<R, Length>(src_im, src_re, src_stride, dst_im, dst_re, dst_stride, width, 1);
}

template <class R>
constexpr TwoInputTables<R> two_input_tables() {
  TwoInputTables<R> tables{};
  const auto enter = [&](int slot, auto length) {
    tables.forward[slot] = dft_two_input_fwd<R, length>;
    tables.backward[slot] = dft_two_input_bwd<R, length>;
  };
  unrolled<16>([&](auto slot) { enter(slot, constant<slot + 1>); });
  if constexpr (is_single<R>) enter(two_input_slot_of_32, constant<longest>);
  return tables;
}

}  // namespace

constinit const TwoInputTables<float> dft_two_input_tables_s = two_input_tables<float>();
constinit const TwoInputTables<double> dft_two_input_tables_d = two_input_tables<double>();

}  // namespace ryn::dft
