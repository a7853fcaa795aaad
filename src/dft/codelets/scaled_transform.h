// The body of the codelets. Three files share out its lengths, so that none takes long to compile.
#pragma once

#include "dft/codelets/codelets.h"
#include "dft/codelets/lengths.h"
#include "dft/networks/paired.h"
#include "dft/networks/program.h"
#include "dft/networks/rows.h"

namespace ryn::dft {

/// Rows of one complex number, scaled as they are stored.
struct ScaledPoints : InterleavedRows<double, 1> {
  double scale;

  RYN_INLINE void store(int row, Value x) const { InterleavedRows::store(row, scale * x); }
};

/// The same rows, taken one or two at a time.
class ScaledPairs {
 public:
  using One = Vec<ComplexD, 1>;
  using Two = Vec<ComplexD, 2>;

  RYN_INLINE ScaledPairs(Direction direction, const ComplexD* src, ComplexD* dst, double scale)
      : signs_(Two::load_broadcast(turn_signs + static_cast<int>(direction))), src_(src), dst_(dst), scale_(scale) {}

  RYN_INLINE One load(int row) const { return One::load(src_ + row); }

  template <int Low, int High>
  RYN_INLINE Two load() const {
    if constexpr (High == Low + 1) {
      return Two::load(src_ + Low);
    } else {
      return join(load(Low), load(High));
    }
  }

  RYN_INLINE void store(int row, One x) const { (scale_ * x).store(dst_ + row); }

  template <int Low, int High>
  RYN_INLINE void store(Two x) const {
    x = scale_ * x;
    if constexpr (High == Low + 1) {
      x.store(dst_ + Low);
    } else {
      x.low().store(dst_ + Low);
      x.high().store(dst_ + High);
    }
  }

  template <class Value>
  RYN_INLINE static Value times(double constant, Value x) {
    return constant * x;
  }

  RYN_INLINE One turn(One x) const { return flip_signs(swap_parts(x), signs_.low()); }
  RYN_INLINE Two turn(Two x) const { return flip_signs(swap_parts(x), signs_); }

 private:
  static constexpr ComplexD turn_signs[] = {{0.0, -0.0}, {-0.0, 0.0}};

  Two signs_;
  const ComplexD* src_;
  ComplexD* dst_;
  double scale_;
};

using ScaledTransform = decltype(scaled_transform<shortest_codelet>);

template <int Length>
inline constexpr const Program& codelet_steps = program<codelet_network, Length, codelet_constants>;

/// The steps of a length with one complex number to a vector.
template <int Length>
RYN_INLINE void narrow_transform(const ComplexD* src, ComplexD* dst, double scale, Direction direction) {
  run<codelet_steps<Length>>(ScaledPoints{{direction, as_reals(src), 2, as_reals(dst), 2}, scale});
}

/// Performs like steps in pairs, two numbers to a vector, where that saves enough of them, and otherwise one number to
/// a vector. Both give the same bits.
template <int Length>
Int scaled_transform(const ComplexD* src, ComplexD* dst, const double* scale, Direction direction) {
#ifndef RYN_SANITIZED
  if constexpr (pairing_pays(paired_program<codelet_steps<Length>>)) {
    run_paired<codelet_steps<Length>>(ScaledPairs(direction, src, dst, *scale));
    return 0;
  }
#endif
  narrow_transform<Length>(src, dst, *scale, direction);
  return 0;
}

}  // namespace ryn::dft
