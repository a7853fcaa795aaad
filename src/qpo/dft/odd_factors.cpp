// The forward transform is a decimation in time, and the inverse is its mirror image. No stage works in place, so those
// of a breadth-first pass go back and forth between two regions of the work area.
#include "qpo/dft/odd_factors.h"

#include "common/inline_lambda.h"
#include "common/sweep.h"
#include "qpo/dft/leaves.h"
#include "qpo/dft/radix.h"

namespace ryn::qpo {
namespace {

template <bool Forward, class Radix, class Input, class Output>
RYN_INLINE void directed_real_butterfly(Radix radix, Input&& input, Output&& output) {
  if constexpr (Forward) {
    real_butterfly(radix, input, output);
  } else {
    inverse_real_butterfly(radix, input, output);
  }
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
    directed_real_butterfly<Forward>(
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

  if constexpr (Forward) {
    butterfly(
        radix,
        [&](int t)
            RYN_INLINE_LAMBDA { return t == 0 ? load(row(in, 0), width) : twiddle(t) * load(row(in, t), width); },
        [&](int k, auto y) RYN_INLINE_LAMBDA { store(frequency(out, k), mirrored(k, y)); });
  } else {
    // Result k of a forward butterfly is result p - k of the inverse one.
    butterfly(
        radix, [&](int k) RYN_INLINE_LAMBDA { return mirrored(k, load(frequency(in, k), width)); },
        [&](int k, auto y)
            RYN_INLINE_LAMBDA { store(row(out, k == 0 ? 0 : p - k), k == 0 ? y : conj(twiddle(p - k)) * y); });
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
