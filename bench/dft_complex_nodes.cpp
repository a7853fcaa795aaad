// Complex transforms through the descriptor, out of place and unscaled.
#include <cmath>
#include <cstdlib>

#include "support/bench.h"
#include "support/descriptor.h"

namespace ryn::bench {
namespace {

// Times forward complex transforms of one to three dimensions. A row turns the lengths into a
// label and an operation count and takes its job from transforms, whose outer function creates and
// commits the descriptor, while the inner one only sets the thread count and computes. Batch
// decides how the copies share the buffers. The thread count lives in settings that the jobs
// share.
enum class Batch { one_after_another, side_by_side };

template <class T>
Setup transforms(std::vector<Int> lengths, Int count, Batch batch, Int threads = 1) {
  return [=] {
    Int points = 1;
    for (const Int n : lengths) points *= n;
    const std::shared_ptr<dft::Descriptor> d = test::create_descriptor<T>(lengths);
    d->placement = dft::Placement::not_in_place;
    d->thread_limit = threads;
    test::set_batch(*d, count, points, points);
    // With 16 interleaved copies, element i of copy k sits at 16 i + k, so the stride becomes the
    // count and the distance 1. The single stride after the offset fits one dimension only.
    if (batch == Batch::side_by_side) {
      test::set_strides(*d, {0, count}, {0, count});
      test::set_batch(*d, count, 1, 1);
    }
    standin::settings().threads = threads;
    if (test::commit(*d) != 0) std::abort();
    return [=, x = random_array<T>(points * count), y = Array<T>(points * count)]() mutable {
      // Set again at each run, since a job with another thread count may have run in between.
      standin::settings().threads = threads;
      d->compute_forward(d.get(), x.data(), y.data(), nullptr, nullptr, nullptr);
    };
  };
}

template <class T>
void row(std::vector<Int> lengths, Int count, Batch batch, double target) {
  std::string name = is_single<T> ? "c" : "z";
  double points = 1;
  for (const Int n : lengths) {
    name += (points == 1 ? " " : " x ") + std::to_string(n);
    points *= n;
  }
  if (count > 1) name += ", " + std::to_string(count) + (batch == Batch::side_by_side ? " interleaved" : " in a row");
  compare(name, target, peak<T>(count * 5 * points * std::log2(points)), transforms<T>(lengths, count, batch));
}

template <class T>
void rows() {
  constexpr Int two_groups = 128 / sizeof(T);
  for (const Int n : {64, 1000, 1024}) row<T>({n}, two_groups, Batch::side_by_side, 0.65);
  row<T>({4096}, two_groups, Batch::side_by_side, 0);
  for (const Int n : {96, 168}) row<T>({n}, 8, Batch::one_after_another, 0);
  row<T>({256, 256}, 1, Batch::one_after_another, 0.5);
  row<T>({64, 64, 64}, 1, Batch::one_after_another, 0.5);
  row<T>({8, 8}, 16, Batch::one_after_another, 0.55);

  const auto cube = [](Int threads) { return transforms<T>({128, 128, 128}, 1, Batch::one_after_another, threads); };
  compare(std::string(is_single<T> ? "c" : "z") + " 128 x 128 x 128, four threads", 2.8, {"one thread", cube(1)},
          cube(4));
}

const Suite suite([] {
  rows<ComplexF>();
  rows<ComplexD>();
});

}  // namespace
}  // namespace ryn::bench
