// What the letters of the copy routines ask for, and what becomes of an element on its way.
//
// Everything behind the entries works in column-major terms: a row-major matrix is the column-major one with its
// numbers of rows and columns exchanged.
#pragma once

#include <cstddef>
#include <optional>

#include "common/options.h"
#include "common/vec.h"

namespace ryn::trans {

struct Extent {
  Index rows;
  Index cols;
};

constexpr bool is_ordering(char letter) { return is_letter(letter, 'R') || is_letter(letter, 'C'); }

/// The extent of a matrix in column-major terms. Any ordering but 'C' counts as row-major.
constexpr Extent extent_of(char ordering, std::size_t rows, std::size_t cols) {
  const auto m = static_cast<Index>(rows);
  const auto n = static_cast<Index>(cols);
  return is_letter(ordering, 'C') ? Extent{m, n} : Extent{n, m};
}

struct Operation {
  bool transposes;
  bool conjugates;  ///< Never for real data.
};

/// The operation of 'N', 'T', 'R' or 'C' on elements of type T; none for any other letter.
template <class T>
constexpr std::optional<Operation> operation_of(char letter) {
  if (is_letter(letter, 'N')) return Operation{.transposes = false, .conjugates = false};
  if (is_letter(letter, 'T')) return Operation{.transposes = true, .conjugates = false};
  if (is_letter(letter, 'R')) return Operation{.transposes = false, .conjugates = is_complex<T>};
  if (is_letter(letter, 'C')) return Operation{.transposes = true, .conjugates = is_complex<T>};
  return std::nullopt;
}

// The maps that a kernel applies to each vector it moves. Multiplying by one is not the same as moving: it quiets a
// signalling NaN, and gives a complex infinity a NaN part. Callers see the difference, so each path names its map.

/// Keeps every bit.
struct Move {
  template <class T, int N>
  RYN_INLINE Vec<T, N> operator()(Vec<T, N> x) const {
    return x;
  }
};

/// Flips the sign bit of each imaginary part.
struct Conjugate {
  template <class T, int N>
  RYN_INLINE Vec<T, N> operator()(Vec<T, N> x) const {
    return conj(x);
  }
};

/// alpha * x or alpha * conj(x), multiplied out whatever alpha is.
template <class T>
class Scale {
 public:
  Scale(T alpha, bool conjugates) : alpha_(alpha), signs_(conjugates ? conj(T{}) : T{}) {}

  template <int N>
  RYN_INLINE Vec<T, N> operator()(Vec<T, N> x) const {
    if constexpr (is_complex<T>) x = flip_signs(x, Vec<T, N>::broadcast(signs_));
    return alpha_ * x;
  }

 private:
  T alpha_;
  T signs_;
};

}  // namespace ryn::trans
