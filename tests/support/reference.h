// Plain mathematics in wide precision, which shares no arithmetic with the library.
#pragma once

#include <complex>
#include <limits>
#include <vector>

#include "support/buffers.h"

namespace ryn::test {

/// The number type of all reference results, for real data too.
using Wide = std::complex<long double>;

template <class T>
inline constexpr long double epsilon = std::numeric_limits<RealOf<T>>::epsilon();

template <class T>
Wide wide(T x) {
  return {static_cast<long double>(real_part(x)), static_cast<long double>(imag_part(x))};
}

inline Wide wide(Wide x) { return x; }

template <class T>
T rounded(Wide x) {
  if constexpr (is_complex<T>) {
    return {static_cast<RealOf<T>>(x.real()), static_cast<RealOf<T>>(x.imag())};
  } else {
    return static_cast<T>(x.real());
  }
}

template <class Range>
std::vector<Wide> widened(const Range& values) {
  std::vector<Wide> result;
  for (const auto& value : values) result.push_back(wide(value));
  return result;
}

template <class T>
std::vector<T> rounded(const std::vector<Wide>& values) {
  std::vector<T> result;
  for (const Wide& value : values) result.push_back(rounded<T>(value));
  return result;
}

/// exp(2 pi i k / n), to the full wide precision: an emulator's sine and cosine are only as good as a double.
Wide root_of_unity(std::int64_t k, std::int64_t n);

/// A dense matrix of wide numbers, stored by columns without padding.
struct Dense {
  Index rows = 0;
  Index columns = 0;
  std::vector<Wide> values = std::vector<Wide>(rows * columns);

  /// The matrix whose element (i, j) is data[i + j * ld].
  template <class T>
  static Dense of(Index rows, Index columns, const T* data, Index ld) {
    return generate(rows, columns, [&](Index i, Index j) { return wide(data[i + j * ld]); });
  }

  template <class Element>
  static Dense generate(Index rows, Index columns, Element element) {
    Dense result{rows, columns};
    for (Index j = 0; j < columns; ++j) {
      for (Index i = 0; i < rows; ++i) result(i, j) = element(i, j);
    }
    return result;
  }

  static Dense identity(Index order);

  Wide& operator()(Index i, Index j) { return values[i + j * rows]; }
  const Wide& operator()(Index i, Index j) const { return values[i + j * rows]; }

  /// The matrix itself, transposed, or conjugated and transposed, for 'N', 'T' and 'C' in either case.
  Dense op(char letter) const;

  /// As an argument with leading dimension `ld`, poisoned below each column.
  template <class T>
  std::vector<T> stored(Index ld) const {
    std::vector<T> result(ld * columns, poison<T>());
    for (Index j = 0; j < columns; ++j) {
      for (Index i = 0; i < rows; ++i) result[i + j * ld] = rounded<T>((*this)(i, j));
    }
    return result;
  }
};

Dense operator+(const Dense& a, const Dense& b);
Dense operator*(Wide factor, const Dense& a);
Dense operator*(const Dense& a, const Dense& b);
std::vector<Wide> operator*(const Dense& a, const std::vector<Wide>& x);

/// The sum of `terms` by the balanced tree that pairs places `distances[0]` apart, then `distances[1]`, and so on.
/// This is the scalar model of a fixed order of summation.
template <class T>
T tree_sum(std::vector<T> terms, const std::vector<std::size_t>& distances) {
  for (const std::size_t distance : distances) {
    for (std::size_t k = 0; k < terms.size(); ++k) {
      if ((k & distance) == 0) terms[k] = terms[k] + terms[k + distance];
    }
  }
  return terms[0];
}

}  // namespace ryn::test
