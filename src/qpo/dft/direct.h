// Unscaled transforms straight from their definition, for the short prime lengths, and for even lengths of the
// complex kernels. `roots` holds exp(-2 pi i j / n). All input is read before any output is written, so they work in
// place.
#pragma once

#include "qpo/dft/arrays.h"
#include "qpo/dft/radix.h"

namespace ryn::qpo {

/// The forward transform of an even length n. x[n / 2] is its own partner: the cosine sums of outputs k and n - k start
/// at x[0] - x[n / 2] for odd k and at x[0] + x[n / 2] for even k, and y[n / 2] is the running sum that alternates
/// u = sum[q] - u from u = x[0], with x[n / 2] taken off and the sign set by the parity of the last q.
template <class R, class Source, class Target>
void dft_direct_even(Int n, const Complex<R>* roots, Source signal, Target spectrum);

/// The forward transform of an odd length. It is a function of its own, so that the test of the parity in
/// `dft_direct` leaves its code, and with it which of two NaN operands each sum passes on, as it is.
template <class R, class Source, class Target>
[[gnu::noinline]] RYN_FLATTEN void dft_direct_odd(Int n, const Complex<R>* roots, Source signal, Target spectrum) {
  constexpr Chains order = is_single<R> ? Chains::paired : Chains::single;
  butterfly(
      GenericRadix<R, order>{n, roots}, [&](Index q) { return signal.get(std::array{q}); },
      [&](Index k, auto y) { spectrum.put(k, y); });
}

/// The forward transform of any length n >= 1 between two complex arrays of arrays.h.
template <class R, class Source, class Target>
void dft_direct(Int n, const Complex<R>* roots, Source signal, Target spectrum) {
  if (n % 2 == 0) return dft_direct_even(n, roots, signal, spectrum);
  dft_direct_odd(n, roots, signal, spectrum);
}

/// The spectrum of real data, in halfcomplex order. Its imaginary parts negate the sine sums as a whole, -(the sum over
/// q of sin(2 pi k q / n) * difference[q]), so that a sum that cancels gives -0.
template <class R>
RYN_FLATTEN void dft_direct_fwd_real(Int n, const Complex<R>* roots, const R* signal, R* spectrum) {
  const GenericRadix<R, Chains::paired> radix{n, roots};
  const auto input = [&](int q) { return signal[q]; };
  spectrum[0] = radix.combine(negated_differences(radix, detail::pairs_of(radix, input)), [&](int k, R re, R sines) {
    spectrum[2 * k - 1] = re;
    spectrum[2 * k] = -sines;
  });
}

template <class R>
RYN_FLATTEN void dft_direct_inv_real(Int n, const Complex<R>* roots, const R* spectrum, R* signal) {
  inverse_real_butterfly(
      GenericRadix<R, Chains::paired>{n, roots}, [&](int k) { return spectrum[k]; },
      [&](int q, R x) { signal[q] = x; });
}

}  // namespace ryn::qpo
