/*
 * Converts between the spectrum of h complex points and that of the 2 h reals they hold. Both
 * routines treat bin 0 first, let combine_pairs walk k up from 1 and h - k down, then finish the
 * middle bin, its own mirror, if h is even. The forward one expects halved table entries, the
 * inverse one plain entries.
 */
#include "qpo/real/recombination.h"

#include <utility>

#include "common/sweep.h"

namespace ryn::qpo {
namespace {

/// The entries of the bins from k on. Doubles are stored two entries at a time.
template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> entries(const R* table, Index k, Width<N> width) {
  if constexpr (is_single<R>) {
    return load(as_complex(table) + (k - 1), width);
  } else if constexpr (N == 2) {
    // Slots k - 1 and k hold two real parts, then two imaginary parts, so k must be odd. Steps of
    // two from 1 keep it odd, even for a last single bin.
    const auto* pair = as_complex(table) + (k - 1);
    return as_complex(shuffle<0, 4, 3, 7>(Vec<ComplexD>::load_broadcast(pair).parts(),
                                          Vec<ComplexD>::load_broadcast(pair + 1).parts()));
  } else {
    return Vec<ComplexD, 1>::broadcast({table[2 * k - 2], table[2 * k]});
  }
}

/// Replaces each bin k below the middle and its mirror h - k by combine(bin, mirror, entry).
template <class R, class Combine>
RYN_FLATTEN void combine_pairs(const Complex<R>* source, Complex<R>* destination, Index h, const R* table,
                               Combine combine) {
  sweep<Complex<R>>(1, (h + 1) / 2, [&](Index k, auto width) {
    // For h = 16, k = 1 and width 4, top is 12: bins 15 down to 12 mirror bins 1 to 4.
    const Index top = h - k - (width - 1);
    const auto [bin, mirror] =
        combine(load(source + k, width), reversed(load(source + top, width)), entries(table, k, width));
    store(destination + k, bin);
    store(destination + top, reversed(mirror));
  });
}

}  // namespace

template <class R>
void qpo_real_post_fwd(Complex<R>* data, Index h, const R* table) {
  // Bins 0 and h are both real, so they share one element.
  data[0] = {data[0].re + data[0].im, data[0].re - data[0].im};
  combine_pairs(data, data, h, table, [](auto bin, auto mirror, auto halved_root) {
    // With d = bin - conj(mirror), this is d / 2 - i w d / 2, so one product serves both bins.
    const auto turned = times_minus_i(halved_root) * (bin - conj(mirror));
    return std::pair(conj(mirror) + turned, conj(bin) - conj(turned));
  });
  if (h % 2 == 0) data[h / 2] = conj(data[h / 2]);
}

template <class R>
void qpo_real_pre_inv(const Complex<R>* source, R last_bin, Complex<R>* destination, Index h, const R* table) {
  destination[0] = {source[0].re + last_bin, source[0].re - last_bin};
  combine_pairs(source, destination, h, table, [](auto bin, auto mirror, auto root) {
    const auto sum = bin + conj(mirror);
    // swap_parts(w) equals i conj(w), which undoes the forward factor -i w.
    const auto turned = swap_parts(root) * (bin - conj(mirror));
    return std::pair(sum + turned, conj(sum) - conj(turned));
  });
  if (h % 2 == 0) destination[h / 2] = 2 * conj(source[h / 2]);
}

template void qpo_real_post_fwd(ComplexF*, Index, const float*);
template void qpo_real_post_fwd(ComplexD*, Index, const double*);
template void qpo_real_pre_inv(const ComplexF*, float, ComplexF*, Index, const float*);
template void qpo_real_pre_inv(const ComplexD*, double, ComplexD*, Index, const double*);

}  // namespace ryn::qpo
