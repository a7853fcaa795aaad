// Scoped use of the processor's floating-point control and status words.
#pragma once

#include <immintrin.h>

#include <cstdint>

namespace ryn {

/// While one lives, long double arithmetic has its full 64-bit significand, which a Windows process does not select by
/// default. The rounding mode stays the caller's.
class FullExtendedPrecision {
 public:
  FullExtendedPrecision() {
    constexpr std::uint16_t precision_field = 0x300;
    _mm_empty();
    asm volatile("fnstcw %0" : "=m"(saved_));
    select(saved_ | precision_field);
  }
  FullExtendedPrecision(const FullExtendedPrecision&) = delete;
  ~FullExtendedPrecision() { select(saved_); }

  /// Passes a result through, keeping the compiler from finishing it after the scope has ended.
  long double finished(long double result) const {
    asm volatile("" : "+t"(result));
    return result;
  }

 private:
  static void select(std::uint16_t control) { asm volatile("fldcw %0" : : "m"(control) : "memory"); }

  std::uint16_t saved_;
};

/// Tells whether the vector unit meets an invalid operation while the watch lives. Afterwards the flag is set if it was
/// before or has been raised since.
class InvalidOperationWatch {
 public:
  InvalidOperationWatch() : was_raised_(raised()) {
    if (was_raised_) _mm_setcsr(_mm_getcsr() & ~_MM_EXCEPT_INVALID);
    asm volatile("" : : : "memory");
  }
  InvalidOperationWatch(const InvalidOperationWatch&) = delete;
  ~InvalidOperationWatch() {
    if (was_raised_) _mm_setcsr(_mm_getcsr() | _MM_EXCEPT_INVALID);
  }

  /// Whether the flag was raised by the time `result` had been computed.
  bool raised_by(std::int32_t result) const {
    asm volatile("" : : "r"(result) : "memory");
    return raised();
  }

 private:
  static bool raised() { return (_mm_getcsr() & _MM_EXCEPT_INVALID) != 0; }

  bool was_raised_;
};

}  // namespace ryn
