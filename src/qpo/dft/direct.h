// Unscaled transforms straight from their definition, for the short prime lengths. `roots` holds exp(-2 pi i j / n).
// All input is read before any output is written, so they work in place.
#pragma once

#include "qpo/dft/arrays.h"
#include "qpo/dft/radix.h"

namespace ryn::qpo {

/// The forward transform between two complex arrays of arrays.h.
template <class R, class Source, class Target>
RYN_FLATTEN void dft_direct(Int n, const Complex<R>* roots, Source signal, Target spectrum) {
  constexpr Chains order = is_single<R> ? Chains::paired : Chains::single;
  butterfly(
      GenericRadix<R, order>{n, roots}, [&](Index q) { return signal.get(std::array{q}); },
      [&](Index k, auto y) { spectrum.put(k, y); });
}

/// The spectrum of real data, in halfcomplex order.
template <class R>
RYN_FLATTEN void dft_direct_fwd_real(Int n, const Complex<R>* roots, const R* signal, R* spectrum) {
  real_butterfly(
      GenericRadix<R, Chains::paired>{n, roots}, [&](int q) { return signal[q]; },
      [&](int k, R y) { spectrum[k] = y; });
}

template <class R>
RYN_FLATTEN void dft_direct_inv_real(Int n, const Complex<R>* roots, const R* spectrum, R* signal) {
  inverse_real_butterfly(
      GenericRadix<R, Chains::paired>{n, roots}, [&](int k) { return spectrum[k]; },
      [&](int q, R x) { signal[q] = x; });
}

}  // namespace ryn::qpo
