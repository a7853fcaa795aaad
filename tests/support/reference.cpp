/*
 * Builds the tests' expected values in long double: roots of unity, and matrix results that go
 * element by element through Dense::generate. Each operator returns a new object, so model
 * expressions can be chained; mismatched shapes stop only at the assertions.
 */
#include "support/reference.h"

#include <cassert>
#include <numbers>

namespace ryn::test {

Wide root_of_unity(std::int64_t k, std::int64_t n) {
  // Whole quarter turns are taken off exactly, and the rest is the exponential series.
  const std::int64_t quarters = 4 * ((k % n + n) % n);
  // The angle stays below a quarter turn, where the series converges fast. For k = 3 and n = 8,
  // quarters is 12: the angle is pi/4, and 12 / 8 = 1 turn is left.
  const long double angle = std::numbers::pi_v<long double> / 2 * (quarters % n) / n;
  Wide root = 1;
  // Horner's scheme from the innermost term outwards: each step forms 1 + i * angle / term * root.
  for (int term = 25; term > 0; --term) root = Wide(1 - root.imag() * angle / term, root.real() * angle / term);
  for (std::int64_t turn = quarters / n; turn > 0; --turn) root = Wide(-root.imag(), root.real());
  return root;
}

Dense Dense::identity(Index order) {
  return generate(order, order, [](Index i, Index j) { return i == j ? 1 : 0; });
}

Dense Dense::op(char letter) const {
  if (letter == 'N' || letter == 'n') return *this;
  const bool conjugate = letter == 'C' || letter == 'c';
  return generate(columns, rows,
                  [&](Index i, Index j) { return conjugate ? std::conj((*this)(j, i)) : (*this)(j, i); });
}

Dense operator+(const Dense& a, const Dense& b) {
  assert(a.rows == b.rows && a.columns == b.columns);
  return Dense::generate(a.rows, a.columns, [&](Index i, Index j) { return a(i, j) + b(i, j); });
}

Dense operator*(Wide factor, const Dense& a) {
  return Dense::generate(a.rows, a.columns, [&](Index i, Index j) { return factor * a(i, j); });
}

Dense operator*(const Dense& a, const Dense& b) {
  assert(a.columns == b.rows);
  return Dense::generate(a.rows, b.columns, [&](Index i, Index j) {
    Wide sum = 0;
    for (Index k = 0; k < a.columns; ++k) {
      // Real data, the usual case, take a quarter of the work.
      const bool real = a(i, k).imag() == 0 && b(k, j).imag() == 0;
      sum += real ? a(i, k).real() * b(k, j).real() : a(i, k) * b(k, j);
    }
    return sum;
  });
}

std::vector<Wide> operator*(const Dense& a, const std::vector<Wide>& x) {
  // The vector becomes a matrix of one column.
  return (a * Dense{std::ssize(x), 1, x}).values;
}

}  // namespace ryn::test
