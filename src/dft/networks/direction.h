// The two directions of a discrete Fourier transform.
#pragma once

namespace ryn::dft {

/// Forward has the exponent -2 pi i jk / n, backward +2 pi i jk / n. Neither divides by n.
enum class Direction { forward, backward };

/// What a table holds for each of the two directions.
template <class Forward, class Backward = Forward>
struct ByDirection {
  Forward forward;
  Backward backward;

  constexpr const Forward& operator[](Direction direction) const {
    return direction == Direction::forward ? forward : backward;
  }
};

}  // namespace ryn::dft
