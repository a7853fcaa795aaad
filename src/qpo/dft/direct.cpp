// The direct transform of even lengths. No context takes it: their even lengths all have plans.
#include "qpo/dft/direct.h"

namespace ryn::qpo {

// Inputs q and n - q are folded into sums and differences once, and each k then yields two outputs
// from them.
template <class R, class Source, class Target>
RYN_FLATTEN void dft_direct_even(Int n, const Complex<R>* roots, Source signal, Target spectrum) {
  using Radix = GenericRadix<R, is_single<R> ? Chains::paired : Chains::single>;
  const Radix radix{n, roots};
  const auto input = [&](Index q) { return signal.get(std::array{q}); };
  PairSums<decltype(input(0)), Radix::capacity> pairs;
  pairs.first = input(0);
  for (int q = 1; q <= radix.pair_count(); ++q) {
    const auto low = input(q);
    const auto high = input(n - q);
    pairs.sum[q] = low + high;
    pairs.difference[q] = low - high;
  }
  const auto middle = input(n / 2);
  // The middle input enters output k with the factor cos(pi k) = +1 or -1, so the parity of k
  // picks the base.
  const std::array bases = {pairs.first + middle, pairs.first - middle};
  auto total = bases[0];
  auto alternating = pairs.first;
  for (int q = 1; q <= radix.pair_count(); ++q) {
    total = total + pairs.sum[q];
    alternating = pairs.sum[q] - alternating;
  }
  // For n = 6 this leaves x[0] - sum[1] + sum[2] - x[3], which is y[3] as it stands. For n = 8,
  // three pairs leave -y[4], hence the sign below.
  alternating = alternating - middle;
  for (int k = 1; k <= radix.pair_count(); ++k) {
    const auto [even, odd] = radix.sums_of(k, pairs, bases[k % 2]);
    // Going from k to n - k keeps the cosines and negates the sines, so both outputs share one
    // pair of sums.
    spectrum.put(k, even + times_i(odd));
    spectrum.put(n - k, even - times_i(odd));
  }
  spectrum.put(0, total);
  spectrum.put(n / 2, radix.pair_count() % 2 == 0 ? alternating : -alternating);
}

// `dft_direct` calls these from a header that only declares them, so each pair of array types it
// is used with needs a line here.
template void dft_direct_even(Int, const ComplexF*, Interleaved<const ComplexF>, Interleaved<ComplexF>);
template void dft_direct_even(Int, const ComplexF*, Exchanged<const ComplexF>, Exchanged<ComplexF>);
template void dft_direct_even(Int, const ComplexF*, Separate<const float>, Separate<float>);
template void dft_direct_even(Int, const ComplexD*, Interleaved<const ComplexD>, Interleaved<ComplexD>);
template void dft_direct_even(Int, const ComplexD*, Exchanged<const ComplexD>, Exchanged<ComplexD>);
template void dft_direct_even(Int, const ComplexD*, Separate<const double>, Separate<double>);

}  // namespace ryn::qpo
