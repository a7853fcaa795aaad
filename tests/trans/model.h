// What the tests of the copy routines share: the textbook meaning of their arguments, and data that shows a product.
#pragma once

#include <cctype>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ryn/trans.h"
#include "standin/trans.h"
#include "support/testing.h"

namespace ryn::test {

inline bool transposes(char op) { return std::toupper(op) == 'T' || std::toupper(op) == 'C'; }
inline bool conjugates(char op) { return std::toupper(op) == 'R' || std::toupper(op) == 'C'; }

/// Where the elements of a matrix lie.
struct Layout {
  /// The storage of a matrix that `op` turns into one of rows x cols, with `padding` elements after each line.
  Layout(char ordering, char op, Index rows, Index cols, Index padding, Index step = 1)
      : by_columns((std::toupper(ordering) == 'C') != transposes(op)),
        stride(step),
        ld((by_columns ? rows : cols) * step + padding),
        size(ld * (by_columns ? cols : rows) - padding) {}

  Index operator()(Index i, Index j) const { return by_columns ? j * ld + i * stride : i * ld + j * stride; }

  bool by_columns;
  Index stride;
  Index ld;
  Index size;
};

/// alpha * x or alpha * conj(x), with every product rounded.
template <class T>
T scaled(T alpha, char op, T x) {
  if constexpr (is_complex<T>) {
    const auto im = conjugates(op) ? -x.im : x.im;
    return {alpha.re * x.re - alpha.im * im, alpha.re * im + alpha.im * x.re};
  } else {
    return alpha * x;
  }
}

/// Writes alpha * op(a) into b, element by element.
template <class T>
void model_copy(char op, Index rows, Index cols, T alpha, const T* a, Layout in_a, T* b, Layout in_b) {
  for (Index i = 0; i < rows; ++i) {
    for (Index j = 0; j < cols; ++j) b[in_b(i, j)] = scaled(alpha, op, a[in_a(i, j)]);
  }
}

/// Signalling NaNs survive a move, and no product.
template <class T>
class SignallingNans : public Guarded<T> {
 public:
  explicit SignallingNans(Index n) : Guarded<T>(n) {
    for (Index k = 0; k < n * parts_of<T>; ++k) std::memcpy(as_reals(this->data()) + k, &bits, sizeof bits);
  }

  /// How many of the real parts of x are such a NaN.
  static Index count_in(const Guarded<T>& x) {
    return std::ranges::count_if(x, [](const T& value) { return std::memcmp(&value, &bits, sizeof bits) == 0; });
  }

 private:
  static constexpr auto bits = by_precision<T>(std::uint32_t{0x7F801234}, std::uint64_t{0x7FF0000000001234});
};

}  // namespace ryn::test
