// Fills the codelet tables. Each kind of data instantiates them in a file of its own, which keeps those files quick to
// compile.
#pragma once

#include "qpo/codelets/codelets.h"
#include "qpo/codelets/complex_networks.h"
#include "qpo/codelets/real_forward.h"
#include "qpo/codelets/real_inverse.h"

namespace ryn::qpo {

/// Where the real part of bin k lies in the packed spectrum of n reals; its imaginary part, if any, follows.
constexpr int packed_place(int k, int n) { return k == 0 ? 0 : 2 * k == n ? 1 : 2 * k - n % 2; }

constexpr bool is_real_bin(int k, int n) { return k == 0 || 2 * k == n; }

template <class R, Direction D, int N, class Scale>
RYN_INLINE void real_codelet(const R* source, R* destination, Scale scale) {
  if constexpr (D == Direction::forward) {
    auto bins = real_forward(array_of<N>([&](auto j) { return source[j]; }), scale);
    unrolled<N / 2 + 1>([&](auto k) {
      destination[packed_place(k, N)] = bins[k].re;
      if constexpr (!is_real_bin(k, N)) destination[packed_place(k, N) + 1] = bins[k].im;
    });
  } else {
    auto bins = array_of<N / 2 + 1>([&](auto k) {
      const R* bin = source + packed_place(k, N);
      return Complex<R>{bin[0], is_real_bin(k, N) ? 0 : bin[1]};
    });
    auto x = real_inverse(Length<N>{}, bins, scale);
    unrolled<N>([&](auto j) { destination[j] = x[j]; });
  }
}

/// `Factor` is R for a scaled codelet, and nothing for an unscaled one.
template <class R, Kind K, Direction D, int N, class... Factor>
RYN_FLATTEN void qpo_codelet(Source<R, K> source, Destination<R, K> destination, Factor... factor) {
  const std::conditional_t<sizeof...(Factor) == 0, Unscaled, Scaled<R>> scale{factor...};
  if constexpr (K == Kind::real) {
    real_codelet<R, D, N>(source, destination, scale);
  } else {
    complex_codelet<R, K, D, N>(source, destination, scale);
  }
}

/// One or two points are transformed alike in both directions.
constexpr Direction inverse_for(int n) { return n <= 2 ? Direction::forward : Direction::inverse; }

template <class R, Kind K, auto LengthOf, int... Slot>
constexpr CodeletTable<R, K, sizeof...(Slot)> codelet_table(std::integer_sequence<int, Slot...>) {
  return {
      .fwd_scaled = {qpo_codelet<R, K, Direction::forward, LengthOf(Slot), R>...},
      .fwd = {qpo_codelet<R, K, Direction::forward, LengthOf(Slot)>...},
      .inv_scaled = {qpo_codelet<R, K, inverse_for(LengthOf(Slot)), LengthOf(Slot), R>...},
      .inv = {qpo_codelet<R, K, inverse_for(LengthOf(Slot)), LengthOf(Slot)>...},
  };
}

constexpr int dft_slot_length(int slot) { return slot + 1; }
constexpr int fft_slot_length(int slot) { return 1 << slot; }

template <class R, Kind K>
constinit const CodeletTable<R, K, longest_dft_codelet> Codelets<R, K>::qpo_dft_codelet_table =
    codelet_table<R, K, dft_slot_length>(std::make_integer_sequence<int, longest_dft_codelet>{});

template <class R, Kind K>
constinit const CodeletTable<R, K, highest_codelet_order(K) + 1> Codelets<R, K>::qpo_fft_codelet_table =
    codelet_table<R, K, fft_slot_length>(std::make_integer_sequence<int, highest_codelet_order(K) + 1>{});

}  // namespace ryn::qpo
