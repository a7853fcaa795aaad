// The engine for up to 2 MiB of data. Its first pass reads the source in bit-reversed order, so that the permutation
// costs no pass of its own.
#include "common/sizes.h"
#include "qpo/fft/engines.h"
#include "qpo/fft/passes.h"

namespace ryn::qpo {
namespace {

/// The reversal of the bits of a number below `count`, a power of two.
constexpr int bit_reversed(int number, int count) {
  return count == 1 ? 0 : number % 2 * (count / 2) + bit_reversed(number / 2, count / 2);
}

/// Transforms each `Radix` elements that lie n / Radix apart, a run of such transforms at a time. Neighbours in the
/// source differ in their lowest bits, so their transforms end up far apart in the work memory.
template <Direction D, int Radix, class R, class In>
RYN_FLATTEN void qpo_fft_bitrev_radix(In source, BlockSplit<R> work, const Int* index_table, Index n) {
  constexpr int lanes = lanes_of<R>;
  constexpr bool interleaved = std::is_pointer_v<In>;
  const Index source_stride = n / Radix;
  const Index work_stride = n / lanes;
  for (Index position = 0; position < work_stride; position += Radix) {
    const In first = source + static_cast<std::uint32_t>(*index_table++) / (Radix / 2);
    auto x = array_of<Radix>([&](auto p) {
      if constexpr (interleaved) {
        return load_shuffled_run(first + p * source_stride);
      } else {
        return load_run<lanes>(first + p * source_stride);
      }
    });
    const auto place = [&](auto lane) {
      constexpr int part = bit_reversed(interleaved ? element_in_shuffled_lane<R>(lane) : lane, lanes);
      return work + (position + part * work_stride);
    };
    if constexpr (Radix == 4) {
      store_short_transforms(butterfly<D>(x), place);
    } else {
      store_short_transforms(butterfly<D, Diagonals::sum_first>(x), place);
    }
  }
}

}  // namespace

template <class R, Kind K, Direction D>
void InCacheEngine<R, K, D>::qpo_fft_incache(const FftContext<R>& context, Source<R, K> source,
                                             Destination<R, K> destination, Int order, R* work) {
  if constexpr (is_single<R> && K == Kind::interleaved) {
    if (destination != source && misalignment(destination) == 0) work = as_reals(destination);
  }
  const Index n = Index{1} << order;
  const BlockSplit<R> runs{work};
  if (first_radix(n) == 4) {
    qpo_fft_bitrev_radix<D, 4>(source, runs, context.index_tables, n);
  } else {
    qpo_fft_bitrev_radix<D, 8>(source, runs, context.index_tables, n);
  }
  finish_transform<D>(runs, destination, n, context.twiddles, [](Index, Index) {});
}

RYN_INSTANTIATE_ENGINE(InCacheEngine, float);
RYN_INSTANTIATE_ENGINE(InCacheEngine, double);

}  // namespace ryn::qpo
