// The scalar types of the library's interface, and the mark of an exported routine.
#pragma once

#include <cstdint>
#include <type_traits>

/// Declares an exported routine: undecorated, with the platform's default C calling convention.
#ifdef _WIN32
#define RYN_API extern "C"
#else
#define RYN_API extern "C" __attribute__((visibility("default")))
#endif

namespace ryn {

/// The integer of the interface.
using Int = std::int32_t;

/// A complex number, real part first.
template <class Real>
struct Complex {
  Real re;
  Real im;

  friend constexpr bool operator==(const Complex&, const Complex&) = default;
};

using ComplexF = Complex<float>;
using ComplexD = Complex<double>;

/// A double result that is handed back unrounded where the calling convention returns doubles in an x87 register.
/// To a caller there, it is indistinguishable from a routine declared to return double.
using UnroundedDouble = std::conditional_t<sizeof(void*) == 4, long double, double>;

}  // namespace ryn
