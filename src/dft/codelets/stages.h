// The networks of the column codelets and the two-input kernels: lengths 1 to 16 and 32. Unlike a form, each stage here
// finishes its complex outputs before the next begins.
#pragma once

#include "dft/networks/forms.h"

namespace ryn::dft {

/// Constants that these kernels hold with fewer correct digits than a double has. In single precision they round to
/// the nearest floats all the same.
inline constexpr double column_constants[] = {
    0.8090169943749473,   // cos(4 pi / 5)
    0.5877852522924732,   // sin(4 pi / 5)
    0.6234898018587336,   // cos(2 pi / 7)
    0.22252093395631434,  // cos(4 pi / 7)
    0.900968867902419,    // cos(6 pi / 7)
    0.43388373911755823,  // sin(6 pi / 7)
    0.142314838273285,    // cos(6 pi / 11)
    0.654860733945285,    // cos(8 pi / 11)
    0.9898214418809328,   // sin(6 pi / 11)
    0.5680647467311559,   // cos(4 pi / 13)
    0.120536680255323,    // cos(6 pi / 13)
    0.35460488704253545,  // cos(8 pi / 13)
    0.7485107481711012,   // cos(10 pi / 13)
    0.4647231720437685,   // sin(2 pi / 13)
    0.23931566428755768,  // sin(12 pi / 13)
    0.19509032201612825,  // sin(pi / 16)
};

/// An odd length from its mirrored pairs. Every sum runs upwards and takes x[0] last.
constexpr Spectrum ascending_pairs(const Sequence& x) {
  const int n = x.size;
  const Periodic<Pair> pairs = folded(x);
  Spectrum y{n};
  for (int k = 0; 2 * k < n; ++k) {
    Pair sums{};
    for (int j = 1; 2 * j < n; ++j) {
      sums = sums + Pair{cos_of(j * k, n) * pairs[j].cos, sin_of(j * k, n) * pairs[j].sin};
    }
    set(y, k, {sums.cos + x[0], sums.sin});
  }
  return y;
}

/// How a twiddle factor at an odd eighth of the circle is applied.
enum class Diagonals { one_product, two_products };

/// x times the twiddle factor w^k of length n.
constexpr Term times_twiddle(const Term& x, int k, int n, Diagonals diagonals) {
  const long double c = cos_of(k, n);
  const long double s = sin_of(k, n);
  if (diagonals == Diagonals::one_product && (c == s || c == -s)) return c * (c == s ? x + turned(x) : x - turned(x));
  return c * x + s * turned(x);
}

/// A transform of length `first` and then one of the coprime rest, with no twiddle factors between them.
template <class Stage>
constexpr Sequence prime_factor_stages(const Sequence& x, int first, Stage stage) {
  const int second = x.size / first;
  Periodic<Sequence> groups{second};
  for (int g = 0; g < second; ++g) groups[g] = stage(x.slice(g * first, second, first));
  Sequence y{x.size};
  for (int label = 0; label < first; ++label) {
    Sequence across{second};
    for (int g = 0; g < second; ++g) across[g] = groups[g][label];
    across = stage(across);
    for (int k = label; k < x.size; k += first) y[k] = across[k];
  }
  return y;
}

/// Decimation in time: transforms of length `first`, twiddle factors, and transforms across them.
template <class Stage>
constexpr Sequence cooley_tukey_stages(const Sequence& x, int first, Diagonals diagonals, Stage stage) {
  const int second = x.size / first;
  Periodic<Sequence> across{first};
  for (int g = 0; g < second; ++g) {
    const Sequence group = stage(x.slice(g, second, first));
    for (int label = 0; label < first; ++label) {
      across[label].size = second;
      across[label][g] = times_twiddle(group[label], g * label, x.size, diagonals);
    }
  }
  Sequence y{x.size};
  for (int label = 0; label < first; ++label) {
    const Sequence part = stage(across[label]);
    for (int k = 0; k < second; ++k) y[label + k * first] = part[k];
  }
  return y;
}

constexpr Sequence two_input_network(const Sequence& x) {
  switch (x.size) {
    case 2:
    case 4: return outputs(split_radix(x));
    case 6:
    case 12: return prime_factor_stages(x, 3, two_input_network);
    case 10:
    case 15: return prime_factor_stages(x, 5, two_input_network);
    case 14: return prime_factor_stages(x, 7, two_input_network);
    case 9: return cooley_tukey_stages(x, 3, Diagonals::one_product, two_input_network);
    case 8:
    case 16:
    case 32: return cooley_tukey_stages(x, 4, Diagonals::one_product, two_input_network);
    default: return outputs(ascending_pairs(x));
  }
}

/// On interleaved data a product by i is not free, so the lengths 8 and 16 fold their twiddle factors into the sums.
constexpr Sequence column_network(const Sequence& x) {
  switch (x.size) {
    case 8: return outputs(two_by_four(x));
    case 16: return outputs(four_by_four(x));
    case 32: return cooley_tukey_stages(x, 4, Diagonals::two_products, column_network);
    default: return two_input_network(x);
  }
}

}  // namespace ryn::dft
