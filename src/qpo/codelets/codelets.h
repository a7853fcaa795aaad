// The codelets: straight-line transforms of one short vector, reached through tables.
//
// A codelet checks nothing and asks for no alignment. It reads all of its input before its first store, so source and
// destination may overlap in any way. The spectrum of n reals is packed into n reals: bin 0, then bin n / 2 if n is
// even, then the real and imaginary parts of bins 1, 2, ...
#pragma once

#include <array>

#include "qpo/types.h"

namespace ryn::qpo {

template <class R, Kind K>
using Codelet = void (*)(Source<R, K> source, Destination<R, K> destination);

template <class R, Kind K>
using ScaledCodelet = void (*)(Source<R, K> source, Destination<R, K> destination, R factor);

/// The four forms of the codelets of one precision and kind.
template <class R, Kind K, int Slots>
struct CodeletTable {
  std::array<ScaledCodelet<R, K>, Slots> fwd_scaled;
  std::array<Codelet<R, K>, Slots> fwd;
  std::array<ScaledCodelet<R, K>, Slots> inv_scaled;
  std::array<Codelet<R, K>, Slots> inv;

  Codelet<R, K> unscaled(Direction direction, int slot) const {
    return direction == Direction::forward ? fwd[slot] : inv[slot];
  }

  ScaledCodelet<R, K> scaled(Direction direction, int slot) const {
    return direction == Direction::forward ? fwd_scaled[slot] : inv_scaled[slot];
  }
};

inline constexpr int longest_dft_codelet = 16;

constexpr int highest_codelet_order(Kind kind) { return kind == Kind::real ? 5 : 6; }

template <class R, Kind K>
struct Codelets {
  /// Slot n - 1 transforms n points.
  static const CodeletTable<R, K, longest_dft_codelet> qpo_dft_codelet_table;

  /// Slot m transforms 2^m points.
  static const CodeletTable<R, K, highest_codelet_order(K) + 1> qpo_fft_codelet_table;
};

// The tables of each kind are made in that kind's own file.
extern template struct Codelets<float, Kind::interleaved>;
extern template struct Codelets<double, Kind::interleaved>;
extern template struct Codelets<float, Kind::real>;
extern template struct Codelets<double, Kind::real>;
extern template struct Codelets<float, Kind::split>;
extern template struct Codelets<double, Kind::split>;

}  // namespace ryn::qpo
