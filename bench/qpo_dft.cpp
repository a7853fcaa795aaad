// Transforms of any length. A complex transform counts 5 n log2 n operations, a real one half.
#include <cmath>
#include <memory>

#include "qpo/dft/dft.h"
#include "qpo/dft/stages.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

using namespace qpo;

template <class R>
Setup forward(Kind kind, Int n) {
  return [=] {
    DftContext<R>* created = nullptr;
    qpo_dft_create(kind, &created, n, qpo_scale_none, 0);
    const std::shared_ptr<DftContext<R>> context(created, [=](auto* c) { qpo_dft_free(kind, c); });
    return [=, x = random_array<Complex<R>>(n), y = Array<Complex<R>>(n),
            work = Array<char>(context->work_bytes)]() mutable {
      if (kind == Kind::real) {
        qpo_dft_fwd_real_nyq_second(as_reals(x.data()), as_reals(y.data()), context.get(), work.data());
      } else {
        qpo_dft(Direction::forward, x.data(), y.data(), context.get(), work.data());
      }
    };
  };
}

/// The last twiddle stage of a factor on one block of n blocked elements, into an interleaved spectrum.
template <class R>
Setup last_twiddle_stage(Int radix, Int n) {
  return [=] {
    return [=, x = random_array<Complex<R>>(n), y = Array<Complex<R>>(n),
            twiddles = random_array<Complex<R>>(n)]() mutable {
      const Factor<R> level{
          .radix = radix, .sub_length = n / radix, .stride = 1, .block_count = 1, .twiddles = twiddles.data()};
      last_stage(level, x.data(), Interleaved<Complex<R>>{y.data()});
    };
  };
}

/// The last twiddle stage of a generic radix on one block of radix * len elements, blocked if len is even. Its table
/// of roots is random, which changes no operation.
template <class R>
Setup generic_last_stage(Int radix, Int len) {
  return [=] {
    const Int n = radix * len;
    return [=, x = random_array<Complex<R>>(n), y = Array<Complex<R>>(n), twiddles = random_array<Complex<R>>(n),
            roots = random_array<Complex<R>>(radix)]() mutable {
      const Factor<R> level{.radix = radix,
                            .sub_length = len,
                            .stride = 1,
                            .block_count = 1,
                            .generic_table = roots.data(),
                            .twiddles = twiddles.data()};
      last_stage(level, x.data(), Interleaved<Complex<R>>{y.data()});
    };
  };
}

template <class R>
void rows() {
  const auto name = [](const char* what, Int n) {
    return what + (by_precision<R>(" single ", " double ") + std::to_string(n));
  };
  const auto operations = [](Int n) { return 5.0 * n * std::log2(n); };
  for (const Int n : {360, 1000, 2310})
    compare(name("dft", n), 0.45, peak<R>(operations(n)), forward<R>(Kind::interleaved, n));
  compare(name("real dft", 1000), 0.35, peak<R>(operations(1000) / 2), forward<R>(Kind::real, 1000));
  compare(name("dft", 1009), 1.0 / 8, {"dft 1024", forward<R>(Kind::interleaved, 1024)},
          forward<R>(Kind::interleaved, 1009));
  compare(name("dft", 596), 0, peak<R>(operations(596)), forward<R>(Kind::interleaved, 596));
  compare(name("real dft", 1155), 0, peak<R>(operations(1155) / 2), forward<R>(Kind::real, 1155));
  // Each column of a radix-r stage takes r - 1 complex products and the butterfly's additions.
  compare(name("radix-4 twiddle stage", 1024), 0, peak<R>(1024 / 4 * (3 * 6 + 16)), last_twiddle_stage<R>(4, 1024));
  compare(name("radix-2 twiddle stage", 1024), 0, peak<R>(1024 / 2 * (6 + 4)), last_twiddle_stage<R>(2, 1024));
  // A generic radix r takes r - 1 complex products and about r * r real products and additions on each column.
  for (const Int len : {63, 64}) {
    compare(name("radix-17 twiddle stage", 17 * len), 0, peak<R>(len * (16 * 6 + 17 * 17 * 2)),
            generic_last_stage<R>(17, len));
  }
  compare(name("dft", 323), 0, peak<R>(operations(323)), forward<R>(Kind::interleaved, 323));
}

const Suite suite([] {
  rows<double>();
  rows<float>();
});

}  // namespace
}  // namespace ryn::bench
