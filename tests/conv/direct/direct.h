// What the tests of the direct method share: the six precision pairs, strided operands with poison between their
// elements, and the sums of the window computed naively in wide arithmetic.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "conv/entries.h"
#include "support/testing.h"

namespace ryn::test {

using conv::conv_direct_1d_convolve;
using conv::conv_direct_1d_convolve_nodecimation_s;
using conv::conv_direct_1d_correlate;
using conv::conv_direct_1d_correlate_nodecimation_s;
using conv::conv_direct_nd_convolve;
using conv::conv_direct_nd_correlate;

/// Element type and summation type.
template <class T, class S>
struct Pair {
  using Element = T;
  using Sum = S;
};

using ConvPairs = ::testing::Types<Pair<double, double>, Pair<float, double>, Pair<float, float>,
                                   Pair<ComplexD, ComplexD>, Pair<ComplexF, ComplexD>, Pair<ComplexF, ComplexF>>;

using Wide = std::complex<long double>;

template <class T>
Wide wide_of(T v) {
  if constexpr (is_complex<T>) {
    return {static_cast<long double>(v.re), static_cast<long double>(v.im)};
  } else {
    return {static_cast<long double>(v), 0};
  }
}

template <class T>
T narrow_of(Wide v) {
  if constexpr (is_complex<T>) {
    return {static_cast<RealOf<T>>(v.real()), static_cast<RealOf<T>>(v.imag())};
  } else {
    return static_cast<T>(v.real());
  }
}

template <class T>
bool same_bits_of(const T& a, const T& b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

/// Every element of z that the window does not cover still holds poison.
template <class T>
void expect_poison_outside(const Guarded<T>& z, const std::vector<bool>& written) {
  for (Index i = 0; i < z.size(); ++i) {
    if (!written[i]) {
      EXPECT_TRUE(same_bits_of(z[i], poison<T>())) << i;
    }
  }
}

/// What a call that may have been refused memory leaves in z: the expected window, or -2001 with z untouched.
template <class T>
void expect_window_or_refusal(Int status, const Guarded<T>& z, const std::vector<Wide>& expected) {
  if (status == conv_status_ok) {
    EXPECT_TRUE(same_values(z.values(), expected));
  } else {
    EXPECT_EQ(status, conv_status_no_work_memory);
    for (const T& v : z) EXPECT_TRUE(same_bits_of(v, poison<T>()));
  }
}

/// The logical values of a strided operand laid out with poison between them. A zero stride keeps the first value,
/// which the caller repeats in the logical values.
template <class T>
std::vector<T> lay_out(const std::vector<T>& values, Index stride) {
  const Index n = std::ssize(values);
  std::vector<T> stored((n - 1) * std::abs(stride) + 1, poison<T>());
  for (Index i = 0; i < n; ++i) stored[place(i, n, stride)] = values[i];
  return stored;
}

/// Logical values for an operand with the given stride: small integers, one repeated for stride 0.
template <class T>
std::vector<T> operand_values(Random& random, Index n, Index stride) {
  auto values = random.small<T>(n);
  if (stride == 0) std::fill(values.begin(), values.end(), values[0]);
  return values;
}

}  // namespace ryn::test
