// For kernels that take their Variant as an argument, so that one body serves all the names of an element type.
#pragma once

#include "common/vec.h"
#include "sparse/classic/variant.h"

namespace ryn::classic {

/// The Variant V as an object that outlives the call.
template <Variant V>
inline constexpr Variant stored_variant = V;

/// Conjugates scalars and vectors, or leaves them as they are. It costs real types nothing, and vectors no branch.
template <class T>
class Conjugation {
 public:
  explicit Conjugation(bool active = false) : imag_sign_(active ? -0.0F : 0.0F) {}

  RYN_INLINE T operator()(T x) const { return std::signbit(imag_sign_) ? conj(x) : x; }

  template <int N>
  RYN_INLINE Vec<T, N> operator()(Vec<T, N> v) const {
    if constexpr (is_complex<T>) {
      return flip_signs(v, Vec<T, N>::broadcast({0, imag_sign_}));
    } else {
      return v;
    }
  }

 private:
  RealOf<T> imag_sign_;
};

/// The parts of a stored matrix whose values belong to a structure.
struct UsedParts {
  bool below;
  bool diagonal;
  bool above;

  static UsedParts of(const Variant& v) {
    if (v.structure == Structure::general) return {true, true, true};
    if (v.structure == Structure::diagonal) return {false, !v.unit(), false};
    return {v.lower(), !v.unit() && v.structure != Structure::skew, !v.lower()};
  }

  bool contain(Int row, Int column) const { return column < row ? below : column > row ? above : diagonal; }
};

}  // namespace ryn::classic

/// The Variant of the kernel `name`.
#define RYN_VARIANT_OF(name) ::ryn::classic::stored_variant<::ryn::classic::variant_of(#name)>
