// Rader's form of a prime length p. Taken in the order of the powers of a generator, the inputs 1 to p - 1 meet the
// roots of unity in a cyclic convolution of length L = p - 1: an analysis of length L, products with constants, and a
// synthesis. The even bins of the synthesis give the cosine sums of the transform and the odd bins the sine sums.
#pragma once

#include "dft/networks/forms.h"

namespace ryn::dft {
namespace detail {

/// The smallest primitive root of a prime.
constexpr int generator_of(int p) {
  for (int g = 2;; ++g) {
    int order = 1;
    for (int power = g; power != 1; power = power * g % p) ++order;
    if (order == p - 1) return g;
  }
}

/// Bin f of the sequence w^(root g^-r), r = 0 to L - 1, times 2 / L.
class RaderConstants {
 public:
  struct Bin {
    long double re;
    long double im;
  };

  constexpr RaderConstants(int p, int root, const Periodic<int>& powers) : length_(p - 1) {
    for (int r = 0; r < length_; ++r) {
      roots_[r] = {cos_of(root * powers[-r] % p, p), -sin_of(root * powers[-r] % p, p)};
      twiddles_[r] = {cos_of(r, length_), -sin_of(r, length_)};
    }
  }

  constexpr Bin operator[](int f) const {
    Bin sum{};
    for (int r = 0; r < length_; ++r) {
      const Bin& w = twiddles_[r * f % length_];
      sum.re += roots_[r].re * w.re - roots_[r].im * w.im;
      sum.im += roots_[r].re * w.im + roots_[r].im * w.re;
    }
    return {2 * sum.re / length_, 2 * sum.im / length_};
  }

 private:
  int length_;
  Bin roots_[longest_network]{};
  Bin twiddles_[longest_network]{};
};

/// The sequence whose spectrum is `bins`, times its length: the cosine sums of their cosine parts plus the sine sums of
/// their sine parts. Those parts are even and odd sequences, so each costs half of the form.
constexpr Sequence synthesis(const Form& form, const Spectrum& bins) {
  const Spectrum even = form(Form::parts(bins, &Pair::cos));
  const Spectrum odd = form(Form::parts(bins, &Pair::sin));
  Sequence y{bins.size};
  for (int m = 0; 2 * m <= y.size; ++m) {
    y[m] = even[m].cos + odd[m].sin;
    y[-m] = even[m].cos - odd[m].sin;
  }
  return y;
}

/// The synthesis of the odd bins, when their number is odd: centred on the middle one, they need no twiddle factors.
constexpr Sequence centred_synthesis(const Form& form, const Spectrum& bins) {
  Sequence y = synthesis(form, bins.slice(form.length, 2, form.length));
  for (int m = 1; m < y.size; m += 2) y[m] = -y[m];
  return y;
}

/// The first half of the synthesis of a spectrum of length L whose even bins are zero. The form may have the length L,
/// or L / 2 if that is odd, or L / 4 if that is odd: it then follows a radix-2 step with twiddle factors.
constexpr Sequence odd_synthesis(const Form& form, const Spectrum& bins) {
  const int half = bins.size / 2;
  if (form.length == bins.size) return synthesis(form, bins);
  if (form.length == half) return centred_synthesis(form, bins);

  Spectrum sums{half};
  Spectrum differences{half};
  for (int f = 1; 2 * f <= half; f += 2) {
    set(sums, f, bins[f] + bins[f + half]);
    set(differences, f, rotated(bins[f] - bins[f + half], -f, bins.size));
  }
  const Sequence of_sums = centred_synthesis(form, sums);
  const Sequence of_differences = centred_synthesis(form, differences);
  Sequence y{half};
  for (int m = 0; m < half; ++m) y[m] = (m % 2 == 0 ? of_sums : of_differences)[m / 2];
  return y;
}

constexpr Spectrum rader_method(const Form& form, const Sequence& x) {
  const int p = x.size;
  const int length = p - 1;
  const int half = length / 2;
  Periodic<int> powers{length};
  Sequence ordered{length};
  for (int q = 0, g = generator_of(p), power = 1; q < length; ++q, power = power * g % p) {
    powers[q] = power;
    ordered[q] = x[power];
  }
  const Spectrum sums = (*form.stages[0])(ordered);

  Spectrum y{p};
  set(y, 0, {x[0] + sums[0].cos});

  // The odd bins are held divided by i. A bin and its mirror image each carry half of the products.
  const RaderConstants constants(p, form.root, powers);
  Spectrum even_bins{half};
  Spectrum odd_bins{length};
  set(even_bins, 0, {x[0] - (1.0L / length) * sums[0].cos});
  for (int f = 1; f <= half; ++f) {
    const auto [re, im] = constants[f];
    const auto& [c, s] = sums[f];
    if (f % 2 == 0) {
      set(even_bins, f / 2, f == half ? Pair{re / 2 * c} : Pair{halved(re * c + im * s), halved(re * s - im * c)});
    } else {
      set(odd_bins, f, f == half ? Pair{im / 2 * c} : Pair{halved(im * c - re * s), halved(re * c + im * s)});
    }
  }

  const Sequence cosines = synthesis(*form.stages[1], even_bins);
  const Sequence sines = odd_synthesis(*form.stages[2], odd_bins);
  for (int m = 0; m < half; ++m) set(y, form.root * powers[-m], {cosines[m], -sines[m]});
  return y;
}

}  // namespace detail

/// The prime length analysis.length + 1, with its smallest generator. `even` has half the length of `analysis`; for
/// `odd`, see `odd_synthesis`.
constexpr Form rader(const Form& analysis, const Form& even, const Form& odd, int root = 1) {
  return {analysis.length + 1, detail::rader_method, {&analysis, &even, &odd}, root};
}

}  // namespace ryn::dft
