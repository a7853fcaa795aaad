// Between the spectrum of n reals and that of the same data read as n / 2 complex points. Bins k and n / 2 - k are
// made from each other, so the work proceeds from both ends towards the middle.
#include "qpo/fft/engines.h"
#include "qpo/fft/runs.h"
#include "qpo/fft/tables.h"

namespace ryn::qpo {
namespace {

template <class R>
struct BinPair {
  Run<R> bin;
  Run<R> mirror;
};

/// The shuffled run of the complex values of `a` and `b`, the two values in each half of a register taken in reverse.
RYN_INLINE Run<float> pair_reversed_run(Vec<float> a, Vec<float> b) {
  return {shuffle<2, 0, 10, 8, 6, 4, 14, 12>(a, b), shuffle<3, 1, 11, 9, 7, 5, 15, 13>(a, b)};
}

/// One shuffled run of entries of a recombination table.
template <class R>
RYN_INLINE Run<R> load_entries(const R* table) {
  auto a = Vec<R>::load(table);
  auto b = Vec<R>::load(table + lanes_of<R>);
  if constexpr (is_single<R>) {
    return pair_reversed_run(a, b);
  } else {
    auto [even, odd] = zip_in_halves(a, b);
    return {shuffle<0, 1, 4, 5>(even, odd), shuffle<2, 3, 6, 7>(even, odd)};
  }
}

/// The shuffled run of the reversed vectors at `near_source` and `far_source`.
template <class R>
RYN_INLINE Run<R> load_reversed_run(const Complex<R>* near_source, const Complex<R>* far_source) {
  using V = Vec<Complex<R>>;
  const V near = V::load(near_source);
  const V far = V::load(far_source);
  if constexpr (is_single<R>) {
    // The shuffle into the run reverses the values within each half, so only the halves need exchanging.
    return pair_reversed_run(exchange_lanes<2>(near).parts(), exchange_lanes<2>(far).parts());
  } else {
    return shuffled_run(reversed(near), reversed(far));
  }
}

/// Applies combine(bin, mirror, entry) to `count` bins from `first` on and to their mirrors. The middle bin is its own
/// mirror, and keeps the result that it gets as such.
template <class R, class Combine>
RYN_INLINE void combine_bins(const Complex<R>* source, Complex<R>* destination, Index half, Index first, Index count,
                             const R* entries, Combine combine) {
  using V = Vec<Complex<R>>;
  for (Index k = first; k < first + count; k += lanes_of<R>, entries += 2 * lanes_of<R>) {
    const Index near_top = half - k - V::lanes + 1;
    const Index far_top = near_top - V::lanes;
    BinPair<R> result = combine(load_shuffled_run(source + k), load_reversed_run(source + near_top, source + far_top),
                                load_entries(entries));
    auto bins = unshuffled(result.bin);
    bins[0].store(destination + k);
    bins[1].store(destination + k + V::lanes);
    auto mirrors = unshuffled(result.mirror);
    reversed(mirrors[0]).store(destination + near_top);
    reversed(mirrors[1]).store(destination + far_top);
  }
}

constexpr bool has_flat_table(Index half) { return half < Index{1} << (lowest_two_level_order - 1); }

/// The same for all bins, with the twiddle factors of a two-level table.
template <class R, class Combine>
RYN_INLINE void combine_two_level(const Complex<R>* source, Complex<R>* destination, Index half, const R* table,
                                  Combine combine) {
  const Complex<R>* coarse = as_complex(table) + fine_entries<R>;
  for (Index done = 0; done < half / 2; done += fine_entries<R>, ++coarse) {
    Run<R> factor = {Vec<R>::broadcast(coarse->re), Vec<R>::broadcast(coarse->im)};
    combine_bins(source, destination, half, done + 1, fine_entries<R>, table,
                 [&](Run<R> a, Run<R> b, Run<R> fine) { return combine(a, b, factor * fine); });
  }
}

}  // namespace

template <class R>
RYN_FLATTEN void qpo_fft_real_post_fwd(Complex<R>* data, Index half, const R* table) {
  if (has_flat_table(half)) {
    combine_bins(data, data, half, 1, half / 2, table, [](Run<R> a, Run<R> b, Run<R> halved_root) -> BinPair<R> {
      auto [u, v] = twiddled<Direction::inverse>(halved_root, Run<R>{a.im + b.im, a.re - b.re});
      return {{b.re + u, v - b.im}, {a.re - u, v - a.im}};
    });
  } else {
    // A product of two entries cannot carry the halving, so the data do.
    combine_two_level(data, data, half, table, [](Run<R> a, Run<R> b, Run<R> root) -> BinPair<R> {
      auto sum = times(a, 0.5) + times(b, 0.5);
      auto difference = times(a, 0.5) - times(b, 0.5);
      auto [u, v] = twiddled<Direction::inverse>(root, Run<R>{sum.im, difference.re});
      return {{sum.re + u, difference.im + v}, {sum.re - u, v - difference.im}};
    });
  }
}

template <class R>
RYN_FLATTEN void qpo_fft_real_pre_inv(const Complex<R>* source, Complex<R>* destination, Index half, const R* table) {
  const auto combine = [](Run<R> a, Run<R> b, Run<R> root) -> BinPair<R> {
    Run<R> even = {a.re + b.re, a.im - b.im};
    auto [h, g] = twiddled<Direction::inverse>(root, Run<R>{a.re - b.re, a.im + b.im});
    return {{even.re + g, even.im + h}, {even.re - g, h - even.im}};
  };
  if (has_flat_table(half)) {
    combine_bins(source, destination, half, 1, half / 2, table, combine);
  } else {
    combine_two_level(source, destination, half, table, combine);
  }
}

template void qpo_fft_real_post_fwd(ComplexF*, Index, const float*);
template void qpo_fft_real_post_fwd(ComplexD*, Index, const double*);
template void qpo_fft_real_pre_inv(const ComplexF*, ComplexF*, Index, const float*);
template void qpo_fft_real_pre_inv(const ComplexD*, ComplexD*, Index, const double*);

}  // namespace ryn::qpo
