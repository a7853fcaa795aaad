// Real transforms through the descriptor, out of place and unscaled, with the spectrum as complex values.
#include <cmath>
#include <cstdlib>
#include <utility>

#include "support/bench.h"
#include "support/descriptor.h"

namespace ryn::bench {
namespace {

// Times real transforms of one to three dimensions in both directions. A row enters one comparison
// for each direction with the same operation count. The layouts of signal and spectrum come from
// dense_strides, and transforms swaps them for the backward way, commits the descriptor and
// returns a job that only computes. Both layouts interleave the copies, so the distance between
// copies is 1.
enum class Way { forward, backward };

/// The offset and the strides of `count` interleaved arrays with rows of that length, and last their size.
std::vector<Int> dense_strides(const std::vector<Int>& lengths, Int row_length, Int count) {
  // For lengths 16 x 16, rows of 9 and one copy the result is 0, 1, 9, 144.
  std::vector<Int> strides = {0, count, count * row_length};
  for (std::size_t k = 1; k < lengths.size(); ++k) strides.push_back(strides.back() * lengths[k]);
  return strides;
}

template <class R>
Setup transforms(std::vector<Int> lengths, Int count, Way way) {
  return [=] {
    const std::vector<Int> signal = dense_strides(lengths, lengths[0], count);
    // A real row of n values has n / 2 + 1 independent complex values, the others being their
    // conjugates.
    const std::vector<Int> spectrum = dense_strides(lengths, lengths[0] / 2 + 1, count);
    const std::shared_ptr<dft::Descriptor> d = test::create_descriptor<R>(lengths);
    d->placement = dft::Placement::not_in_place;
    d->conjugate_even_storage = dft::Storage::complex_complex;
    d->thread_limit = 1;
    const bool forward = way == Way::forward;
    test::set_strides(*d, forward ? signal : spectrum, forward ? spectrum : signal);
    test::set_batch(*d, count, 1, 1);
    if (test::commit(*d) != 0) std::abort();
    const auto compute = forward ? d->compute_forward : d->compute_backward;
    // The size is in complex values, hence the factor 2. For 16 x 16 that is 288 reals, enough for
    // the 256 of the signal too, so both buffers can take this size in either direction.
    const Int reals = 2 * spectrum.back();
    return [=, x = random_array<R>(reals), y = Array<R>(reals)]() mutable {
      compute(d.get(), x.data(), y.data(), nullptr, nullptr, nullptr);
    };
  };
}

template <class R>
void row(std::vector<Int> lengths, Int count, double target) {
  std::string name = is_single<R> ? "s" : "d";
  const char* separator = " ";
  double points = 1;
  for (const Int n : lengths) {
    name += std::exchange(separator, " x ") + std::to_string(n);
    points *= n;
  }
  if (count > 1) name += ", " + std::to_string(count) + " interleaved";
  for (const Way way : {Way::forward, Way::backward}) {
    compare(name + (way == Way::forward ? ", forward" : ", backward"), target,
            peak<R>(count * 2.5 * points * std::log2(points)), transforms<R>(lengths, count, way));
  }
}

template <class R>
void rows() {
  constexpr Int two_groups = 64 / sizeof(R);
  row<R>({1024}, 1, 0.5);
  row<R>({64}, two_groups, 0);
  row<R>({512}, two_groups, 0.5);
  row<R>({65536}, 1, 0.35);
  row<R>({16, 16}, 1, 0);
  row<R>({256, 256}, 1, 0.35);
  row<R>({64, 64, 64}, 1, 0.35);
}

const Suite suite([] {
  rows<float>();
  rows<double>();
});

}  // namespace
}  // namespace ryn::bench
