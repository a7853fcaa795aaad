// The first stage: each lane gathers and transforms one leaf.
#include "common/inline_lambda.h"
#include "qpo/dft/leaves.h"
#include "qpo/dft/stage_radix.h"
#include "qpo/dft/stages.h"

namespace ryn::qpo {
namespace {

/// Stores one block of each leaf: y[k] holds element k of the block, for one leaf in each lane.
template <class R, std::size_t Lanes>
RYN_INLINE void store_blocks(const Vec<Complex<R>>* y, Complex<R>* out, const std::array<Index, Lanes>& at) {
  // Transposed within the halves, the rows are the real parts of a leaf, its imaginary parts, those of the next leaf.
  std::array<Vec<R>, Lanes> rows;
  if constexpr (Lanes == 2) {
    rows = zip_in_halves(y[0].parts(), y[1].parts());
  } else {
    const auto even = zip_in_halves(y[0].parts(), y[2].parts());
    const auto odd = zip_in_halves(y[1].parts(), y[3].parts());
    const auto first = zip_in_halves(even[0], odd[0]);
    const auto second = zip_in_halves(even[1], odd[1]);
    rows = {first[0], first[1], second[0], second[1]};
  }
  unrolled<Lanes / 2>([&](int leaf) RYN_INLINE_LAMBDA {
    Blocked<Complex<R>>{out}.put({at[leaf], at[leaf + Lanes / 2]}, {rows[2 * leaf], rows[2 * leaf + 1]});
  });
}

template <class R, class Radix, class Source>
RYN_FLATTEN void transform_leaves(const MixedRadixPlan<R>& plan, Radix radix, Source signal, Complex<R>* out) {
  using Vector = Vec<Complex<R>>;
  constexpr int lanes = Vector::lanes;
  for_each_leaf_vector<lanes>(plan, [&](const Leaves<lanes>& leaves) RYN_INLINE_LAMBDA {
    const auto input = [&](int q) RYN_INLINE_LAMBDA { return (signal + q * leaves.spacing).get(leaves.signal); };
    if constexpr (Radix::capacity % PlanLimits<R>::block == 0) {
      std::array<Vector, Radix::capacity> y;
      butterfly(radix, input, [&](int k, Vector value) RYN_INLINE_LAMBDA { y[k] = value; });
      unrolled<Radix::capacity / lanes>(
          [&](int b) RYN_INLINE_LAMBDA { store_blocks(&y[b * lanes], out + b * lanes, leaves.spectrum); });
    } else {
      butterfly(radix, input,
                [&](int k, Vector value) RYN_INLINE_LAMBDA { store(Indexed(out + k, leaves.spectrum.data()), value); });
    }
  });
}

}  // namespace

template <class R, class Source>
void first_stage(const MixedRadixPlan<R>& plan, Source signal, Complex<R>* out, Direction direction) {
  // A pass without blocks reads and writes nothing. The test stands here, not in the walk over the leaves, where it
  // would change which of two NaNs the sums of a generic radix pass on.
  if (plan.deepest().block_count <= 0) return;
  with_stage_radix<Chains::paired, 2, 3, 4, 5, 6, 7, 8, 11, 13, 16>(
      plan.leaf(), direction, [&](auto radix) { transform_leaves(plan, radix, signal, out); });
}

template void first_stage(const MixedRadixPlan<float>&, Interleaved<const ComplexF>, ComplexF*, Direction);
template void first_stage(const MixedRadixPlan<float>&, Exchanged<const ComplexF>, ComplexF*, Direction);
template void first_stage(const MixedRadixPlan<float>&, Separate<const float>, ComplexF*, Direction);
template void first_stage(const MixedRadixPlan<double>&, Interleaved<const ComplexD>, ComplexD*, Direction);
template void first_stage(const MixedRadixPlan<double>&, Exchanged<const ComplexD>, ComplexD*, Direction);
template void first_stage(const MixedRadixPlan<double>&, Separate<const double>, ComplexD*, Direction);

}  // namespace ryn::qpo
