// The forward transform is a decimation in time, and the inverse is its mirror image. No stage works in place, so those
// of a breadth-first pass go back and forth between two regions of the work area.
#include "qpo/dft/odd_factors.h"

#include "common/inline_lambda.h"
#include "common/sweep.h"
#include "qpo/dft/leaves.h"
#include "qpo/dft/radix.h"

namespace ryn::qpo {
namespace {

/// P for `FixedRadix<R, P>`, and 0 for the generic radix.
template <class Radix>
inline constexpr int fixed_size = 0;

template <class R, int P>
inline constexpr int fixed_size<FixedRadix<R, P>> = P;

template <bool Forward, class Radix, class Input, class Output>
RYN_INLINE void directed_real_butterfly(Radix radix, Input&& input, Output&& output) {
  if constexpr (Forward) {
    real_butterfly(radix, input, output);
  } else {
    inverse_real_butterfly(radix, input, output);
  }
}

/// The forward leaf of 5 or 7 points. Its imaginary parts negate the sine sums as a whole, y[2r] = -(the sum over
/// rising j of sin(2 pi j r / P) d[j]), so that a sum that cancels gives -0; the real parts are those of
/// `real_butterfly`.
template <class R, int P, class Input, class Output>
RYN_INLINE void forward_leaf_of_sines(FixedRadix<R, P> radix, Input& input, Output& output) {
  output(0, radix.combine(negated_differences(radix, detail::pairs_of(radix, input)),
                          [&](int k, auto re, auto sines) RYN_INLINE_LAMBDA {
                            output(2 * k - 1, re);
                            output(2 * k, -sines);
                          }));
}

/// The first result of a generic leaf, y[0] = Y0 + (sum[1] + ... + sum[K]): the pair sums are added before Y0 is.
template <class Radix, class V, int Capacity>
RYN_INLINE V first_added_last(Radix radix, const PairSums<V, Capacity>& pairs) {
  V total{};
  radix.for_each_pair([&](int f) RYN_INLINE_LAMBDA { total = f == 1 ? pairs.sum[1] : total + pairs.sum[f]; });
  return pairs.first + total;
}

/// The forward generic leaf forms each sum over its terms before it adds x0: y[0] = x0 + (a[1] + ... + a[K]), and
/// y[2r - 1] = x0 + S, where S sums the cosine terms from zero in the two chains that the sine sum y[2r] has.
template <class R, Chains Order, class Input, class Output>
RYN_INLINE void forward_leaf_summed_first(GenericRadix<R, Order> radix, Input& input, Output& output) {
  using V = decltype(input(0));
  const auto pairs = detail::pairs_of(radix, input);
  radix.for_each_pair([&](int r) RYN_INLINE_LAMBDA {
    const auto [cosines, sines] = radix.sums_of(r, pairs, V{});
    output(2 * r - 1, pairs.first + cosines);
    output(2 * r, sines);
  });
  output(0, first_added_last(radix, pairs));
}

/// The inverse generic leaf forms each sum over its terms before it adds Y0: y[0] = Y0 + (u[1] + ... + u[K]), and
/// A = Y0 + S, where S sums the cosine terms from zero in the two chains that the sine sum B has. Then y[r] = A + B and
/// y[q - r] = A - B.
template <class R, Chains Order, class Input, class Output>
RYN_INLINE void inverse_leaf_summed_first(GenericRadix<R, Order> radix, Input& input, Output& output) {
  using V = decltype(input(0));
  const auto pairs = detail::doubled_pairs_of(radix, input);
  radix.for_each_pair([&](int r) RYN_INLINE_LAMBDA {
    const auto [cosines, sines] = radix.sums_of(r, pairs, V{});
    const V even = pairs.first + cosines;
    output(r, even + sines);
    output(radix.size() - r, even - sines);
  });
  output(0, first_added_last(radix, pairs));
}

template <bool Forward, class Radix, class Input, class Output>
RYN_INLINE void leaf_butterfly(Radix radix, Input&& input, Output&& output) {
  constexpr int p = fixed_size<Radix>;
  if constexpr (Forward && (p == 5 || p == 7)) {
    forward_leaf_of_sines(radix, input, output);
  } else if constexpr (Forward && p == 0) {
    forward_leaf_summed_first(radix, input, output);
  } else if constexpr (p == 0) {
    inverse_leaf_summed_first(radix, input, output);
  } else {
    directed_real_butterfly<Forward>(radix, input, output);
  }
}

/// The forward butterfly of a complex column, with each result k > p / 2 conjugated as it is formed: with U the cosine
/// and V the sine sum of its pair, the conjugate of U - iV is (Re U + Im V, Re V - Im U).
template <class Radix, class Input, class Output>
RYN_INLINE void conjugating_butterfly(Radix radix, Input& input, Output& output) {
  output(0, radix.combine(detail::pairs_of(radix, input), [&](int k, auto even, auto odd) RYN_INLINE_LAMBDA {
    const auto turned = times_i(odd);
    output(k, even + turned);
    output(radix.size() - k, sub_add(conj(even), turned));
  }));
}

/// The forward butterfly of an inverse radix-3 column, whose inputs are P, Q and conj(R). Result 0 reads
/// (P + Q) + conj(R), left to right; the others are those of `butterfly`. Of two NaNs in Q and conj(R), their sum
/// passes on that of conj(R) in a column alone and that of Q in a vector of columns, as it always has.
template <class R, class Input, class Output>
RYN_INLINE void three_point_left_to_right(FixedRadix<R, 3> radix, Input& input, Output& output) {
  using V = decltype(input(0));
  PairSums<V, 3> pairs;
  pairs.first = input(0);
  const auto q = input(1);
  const auto r = input(2);
  pairs.sum[1] = V::lanes == 1 ? sum_from_first(r, q) : sum_from_first(q, r);
  pairs.difference[1] = q - r;
  const auto first = (pairs.first + q) + r;
  radix.combine(pairs, [&](int k, auto even, auto odd) RYN_INLINE_LAMBDA {
    output(k, even + times_i(odd));
    output(3 - k, even - times_i(odd));
  });
  output(0, first);
}

/// Takes the leaves of a pass from the signal to their spectra, or back; one leaf in each lane.
template <bool Forward, class R, class Radix>
RYN_FLATTEN void transform_leaves(const MixedRadixPlan<R>& plan, Radix radix, const R* in, R* out) {
  constexpr int lanes = lanes_of<R>;
  for_each_leaf_vector<lanes>(plan, [&](const Leaves<lanes>& leaves) RYN_INLINE_LAMBDA {
    const auto element = [&](auto* array, bool of_signal, int k) RYN_INLINE_LAMBDA {
      return of_signal ? Indexed(array + k * leaves.spacing, leaves.signal.data())
                       : Indexed(array + k, leaves.spectrum.data());
    };
    leaf_butterfly<Forward>(
        radix, [&](int k) RYN_INLINE_LAMBDA { return load(element(in, Forward, k), Width<lanes>{}); },
        [&](int k, Vec<R> value) RYN_INLINE_LAMBDA { store(element(out, !Forward, k), value); });
  });
}

/// Column 0 of a block is real: the first elements of its sub-spectra, which belong to the multiples of frequency m.
template <bool Forward, class R, class Radix>
RYN_INLINE void transform_real_column(Radix radix, Index m, const R* in, R* out) {
  const auto place = [&](bool in_rows, Index k)
                         RYN_INLINE_LAMBDA { return in_rows ? k * m : (k + 1) / 2 * 2 * m - k % 2; };
  directed_real_butterfly<Forward>(
      radix, [&](int k) RYN_INLINE_LAMBDA { return in[place(Forward, k)]; },
      [&](int k, R value) RYN_INLINE_LAMBDA { out[place(!Forward, k)] = value; });
}

/// The N complex columns of a block from column f on. Result k of column f is frequency k m + f; the upper half of them
/// are kept as the conjugates of the mirrored frequencies, which run downwards.
template <bool Forward, int N, class R, class Radix>
RYN_INLINE void transform_columns(const Factor<R>& level, Radix radix, Index f, const R* in, R* out) {
  constexpr Width<N> width;
  const Index m = level.sub_length;
  const int p = radix.size();
  const Index per_column = p - Radix::first_twiddled;
  const auto twiddle = [&](int t) RYN_INLINE_LAMBDA {
    return load(Strided(level.twiddles + f * per_column + (t - Radix::first_twiddled), per_column), width);
  };
  const auto row = [&](auto* block, int t) RYN_INLINE_LAMBDA { return as_complex(block + t * m + 2 * f - 1); };
  const auto frequency = [&](auto* block, int k) RYN_INLINE_LAMBDA {
    return as_complex(block + 2 * (k <= p / 2 ? k * m + f : (p - k) * m - f - (N - 1)) - 1);
  };
  const auto mirrored = [&](int k, Vec<Complex<R>, N> v)
                            RYN_INLINE_LAMBDA { return k <= p / 2 ? v : conj(reversed(v)); };

  constexpr int fixed = fixed_size<Radix>;
  if constexpr (Forward) {
    auto input = [&](int t) RYN_INLINE_LAMBDA {
      return t == 0 ? load(row(in, 0), width) : twiddle(t) * load(row(in, t), width);
    };
    if constexpr (fixed == 11 || fixed == 13) {
      // These store the conjugate of each upper result as they have formed it.
      butterfly(radix, input, [&](int k, auto y) RYN_INLINE_LAMBDA { store(frequency(out, k), mirrored(k, y)); });
    } else {
      auto output = [&](int k, auto y) RYN_INLINE_LAMBDA { store(frequency(out, k), k <= p / 2 ? y : reversed(y)); };
      conjugating_butterfly(radix, input, output);
    }
  } else {
    // Result k of a forward butterfly is result p - k of the inverse one.
    auto input = [&](int k) RYN_INLINE_LAMBDA { return mirrored(k, load(frequency(in, k), width)); };
    auto output = [&](int k, auto y)
                      RYN_INLINE_LAMBDA { store(row(out, k == 0 ? 0 : p - k), k == 0 ? y : conj(twiddle(p - k)) * y); };
    if constexpr (fixed == 3) {
      three_point_left_to_right(radix, input, output);
    } else {
      butterfly(radix, input, output);
    }
  }
}

template <bool Forward, class R, class Radix>
RYN_FLATTEN void transform_blocks(const Factor<R> level, Radix radix, const R* in, R* out) {
  constexpr int lanes = lanes_of<Complex<R>>;
  const Index end = level.sub_length / 2 + 1;
  for (Int block = 0; block < level.block_count; ++block, in += level.length(), out += level.length()) {
    transform_real_column<Forward>(radix, level.sub_length, in, out);
    if (end <= lanes) {
      for (Index f = 1; f < end; ++f) transform_columns<Forward, 1>(level, radix, f, in, out);
    } else {
      // The last vector overlaps the one before it.
      for (Index f = 1; f < end; f += lanes)
        transform_columns<Forward, lanes>(level, radix, std::min(f, end - lanes), in, out);
    }
  }
}

template <class R, class Body>
RYN_INLINE void with_odd_radix(const Factor<R>& factor, Body&& body) {
  with_radix<Chains::paired, 3, 5, 7, 11, 13>(factor, body);
}

template <bool Forward, class R>
void leaf_stage(const MixedRadixPlan<R>& plan, const R* in, R* out) {
  with_odd_radix(plan.leaf(), [&](auto radix) { transform_leaves<Forward>(plan, radix, in, out); });
}

/// Combines the sub-spectra of each block of a level into its spectrum, or splits that into them.
template <bool Forward, class R>
void twiddle_stage(const Factor<R>& level, const R* in, R* out) {
  with_odd_radix(level, [&](auto radix) { transform_blocks<Forward>(level, radix, in, out); });
}

/// Where the sub-spectra of level k lie in a pass that starts at `level`.
template <class R>
R* region(const MixedRadixPlan<R>& plan, Int level, Int k, R* work) {
  return work + (k - level) % 2 * plan.factors[level].length();
}

template <class R>
void forward_level(const MixedRadixPlan<R>& plan, Int level, const R* signal, R* spectrum, R* work) {
  const Factor<R>& factor = plan.factors[level];
  if (plan.splits(level)) {
    for (Index t = 0; t < factor.radix; ++t) {
      forward_level(plan, level + 1, signal + t * factor.stride, work + t * factor.sub_length, work + factor.length());
    }
  } else {
    leaf_stage<true>(plan, signal, region(plan, level, plan.last_level, work));
    for (Int k = plan.last_level; k > level; --k) {
      twiddle_stage<true>(plan.factors[k], region(plan, level, k, work), region(plan, level, k - 1, work));
    }
  }
  twiddle_stage<true>(factor, work, spectrum);
}

template <class R>
void inverse_level(const MixedRadixPlan<R>& plan, Int level, const R* spectrum, R* signal, R* work) {
  const Factor<R>& factor = plan.factors[level];
  twiddle_stage<false>(factor, spectrum, work);
  if (plan.splits(level)) {
    for (Index t = 0; t < factor.radix; ++t) {
      inverse_level(plan, level + 1, work + t * factor.sub_length, signal + t * factor.stride, work + factor.length());
    }
  } else {
    for (Int k = level + 1; k <= plan.last_level; ++k) {
      twiddle_stage<false>(plan.factors[k], region(plan, level, k - 1, work), region(plan, level, k, work));
    }
    leaf_stage<false>(plan, region(plan, level, plan.last_level, work), signal);
  }
}

}  // namespace

template <class R>
void dft_fwd_real_factored(const MixedRadixPlan<R>& plan, const R* signal, R* spectrum, R* work) {
  forward_level(plan, 0, signal, spectrum, work);
}

template <class R>
void dft_inv_real_factored(const MixedRadixPlan<R>& plan, const R* spectrum, R* signal, R* work) {
  inverse_level(plan, 0, spectrum, signal, work);
}

template void dft_fwd_real_factored(const MixedRadixPlan<float>&, const float*, float*, float*);
template void dft_fwd_real_factored(const MixedRadixPlan<double>&, const double*, double*, double*);
template void dft_inv_real_factored(const MixedRadixPlan<float>&, const float*, float*, float*);
template void dft_inv_real_factored(const MixedRadixPlan<double>&, const double*, double*, double*);

}  // namespace ryn::qpo
