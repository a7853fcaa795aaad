// The factor-2 twiddle stages, for a plan built with a factor 2 past its first stage. Their data are blocked, and each
// step takes one run of neighbouring columns on 16-byte vectors: two columns in double precision, four in single.
#include "qpo/dft/stages.h"

namespace ryn::qpo {
namespace {

/// y0 = x0 + u and y1 = x0 - u with u = x1 * t, or x1 * conj(t) for the inverse, for the columns of every block. Each
/// run is read whole before its results are stored, so `out` may hold the data of `in`.
template <Direction D, class R, class Target>
RYN_FLATTEN void transform_pairs(const Complex<R>* in, Index len, Index count, const Complex<R>* tw, Target out) {
  constexpr Index run = PlanLimits<R>::block;
  const Blocked<const Complex<R>> x{in};
  const Blocked<const Complex<R>> twiddles{tw};
  for (Index block = 0; block < count * 2 * len; block += 2 * len) {
    for (Index j = 0; j < len; j += run) {
      const BlockRun<R> x0 = x.get(block + j);
      const BlockRun<R> x1 = x.get(block + len + j);
      const BlockRun<R> t = twiddles.get(j);
      const BlockRun<R> u = x1 * (D == Direction::forward ? t : conj(t));
      out.put(block + j, x0 + u);
      out.put(block + len + j, x0 - u);
    }
  }
}

}  // namespace

template <class R, Direction D>
void radix2_twiddle(const Complex<R>* src, Complex<R>* dst, Int len, Int count, const Complex<R>* tw) {
  if (count > 0) return transform_pairs<D>(src, len, count, tw, Blocked<Complex<R>>{dst});
  if (count == 0 || is_single<R>) transform_pairs<D>(src, len, 1, tw, Interleaved<Complex<R>>{dst});
}

template <class R, Direction D>
void radix2_twiddle_split(const Complex<R>* src, R* dst_re, R* dst_im, Int len, const Complex<R>* tw) {
  transform_pairs<D>(src, len, 1, tw, Separate<R>{dst_re, dst_im});
}

template <class R, class Target>
void radix2_last_stage(const Factor<R>& level, const Complex<R>* in, Target spectrum) {
  transform_pairs<Direction::forward>(in, level.sub_length, 1, level.twiddles, spectrum);
}

template void radix2_twiddle<float, Direction::forward>(const Complex<float>*, Complex<float>*, Int, Int,
                                                        const Complex<float>*);
template void radix2_twiddle<float, Direction::inverse>(const Complex<float>*, Complex<float>*, Int, Int,
                                                        const Complex<float>*);
template void radix2_twiddle<double, Direction::forward>(const Complex<double>*, Complex<double>*, Int, Int,
                                                         const Complex<double>*);
template void radix2_twiddle<double, Direction::inverse>(const Complex<double>*, Complex<double>*, Int, Int,
                                                         const Complex<double>*);
template void radix2_twiddle_split<float, Direction::forward>(const Complex<float>*, float*, float*, Int,
                                                              const Complex<float>*);
template void radix2_twiddle_split<float, Direction::inverse>(const Complex<float>*, float*, float*, Int,
                                                              const Complex<float>*);
template void radix2_twiddle_split<double, Direction::forward>(const Complex<double>*, double*, double*, Int,
                                                               const Complex<double>*);
template void radix2_twiddle_split<double, Direction::inverse>(const Complex<double>*, double*, double*, Int,
                                                               const Complex<double>*);

template void radix2_last_stage(const Factor<float>&, const ComplexF*, Exchanged<ComplexF>);
template void radix2_last_stage(const Factor<float>&, const ComplexF*, Interleaved<ComplexF>);
template void radix2_last_stage(const Factor<float>&, const ComplexF*, Separate<float>);
template void radix2_last_stage(const Factor<double>&, const ComplexD*, Exchanged<ComplexD>);
template void radix2_last_stage(const Factor<double>&, const ComplexD*, Interleaved<ComplexD>);
template void radix2_last_stage(const Factor<double>&, const ComplexD*, Separate<double>);

}  // namespace ryn::qpo
