// The discrete Fourier transform by its definition, and the packed layout of a real signal's spectrum.
#pragma once

#include <vector>

#include "support/reference.h"

namespace ryn::test {

/// Bin k of the transform with the roots exp(sign 2 pi i / n). Each root is one product of two accurate ones.
template <class Range>
Wide dft_bin(const Range& x, Index k, int sign) {
  const Index n = std::ssize(x);
  Index block = 1;
  while (block * block < n) block *= 2;
  std::vector<Wide> fine(block);
  for (Index j = 0; j < block; ++j) fine[j] = root_of_unity(std::int64_t{sign} * j * k, n);
  Wide sum = 0;
  for (Index first = 0; first < n; first += block) {
    Wide part = 0;
    for (Index j = 0; j < block && first + j < n; ++j) part += wide(x[first + j]) * fine[j];
    sum += part * root_of_unity(std::int64_t{sign} * first * k, n);
  }
  return sum;
}

/// All bins.
inline std::vector<Wide> dft(const std::vector<Wide>& x, int sign) {
  const Index n = std::ssize(x);
  std::vector<Wide> roots(n);
  for (Index j = 0; j < n; ++j) roots[j] = root_of_unity(sign * j, n);
  std::vector<Wide> bins(n);
  for (Index k = 0; k < n; ++k) {
    for (Index j = 0; j < n; ++j) bins[k] += x[j] * roots[j * k % n];
  }
  return bins;
}

/// Bin 0, bin n / 2 if n is even, then both parts of bins 1, 2, ...
inline std::vector<Wide> packed_spectrum(const std::vector<Wide>& bins) {
  const Index n = std::ssize(bins);
  std::vector<Wide> packed = {bins[0].real()};
  if (n % 2 == 0) packed.emplace_back(bins[n / 2].real());
  for (Index k = 1; 2 * k < n; ++k) packed.insert(packed.end(), {bins[k].real(), bins[k].imag()});
  return packed;
}

/// The whole spectrum that a packed one stands for.
inline std::vector<Wide> unpacked_spectrum(const std::vector<Wide>& packed) {
  const Index n = std::ssize(packed);
  std::vector<Wide> bins(n, packed[0]);
  if (n % 2 == 0) bins[n / 2] = packed[1];
  for (Index k = 1; 2 * k < n; ++k) {
    bins[k] = {packed[2 * k - n % 2].real(), packed[2 * k - n % 2 + 1].real()};
    bins[n - k] = std::conj(bins[k]);
  }
  return bins;
}

}  // namespace ryn::test
