// The power-of-two FFT and the longest codelets. A complex transform counts 5 n log2 n operations, a real one half.
#include <memory>

#include "qpo/codelets/codelets.h"
#include "qpo/fft/fft.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

using namespace qpo;

// Measures power-of-two FFTs and single codelets against the peak rate for the same number of
// operations. Sizes are passed around as an order, the base-2 logarithm of the length, so order 10
// counts 5 * 10 * 1024 = 51200 operations. Whole transforms run on a Transform, which owns the
// arrays, the work space and the context; codelets are fetched from a table by order and run on
// eight inputs in a row.
double operations(Int order) { return 5.0 * order * (1 << order); }

template <class R>
struct Transform {
  Transform(Kind kind, Int order) : source(random_array<Complex<R>>(1 << order)), destination(source.size()) {
    Int context_bytes, init_bytes, work_bytes;
    qpo_fft_get_size<R>(kind, order, qpo_scale_none, 0, &context_bytes, &init_bytes, &work_bytes);
    memory.resize(context_bytes);
    work.resize(work_bytes);
    // The buffer of init_bytes is a temporary that lasts until this call returns, whereas memory
    // and work stay with the object.
    qpo_fft_init(kind, &context, order, qpo_scale_none, 0, memory.data(), Array<char>(init_bytes).data());
  }

  Array<Complex<R>> source;
  Array<Complex<R>> destination;
  Array<char> memory;
  Array<char> work;
  // Set by qpo_fft_init from memory. A copied Transform would copy this pointer but hold its
  // memory at another address.
  FftContext<R>* context;
};

template <class R>
std::string row(const char* what, Int order) {
  return what + (by_precision<R>(" single ", " double ") + std::to_string(1 << order));
}

template <class R>
void complex_fft(Int order, double target) {
  compare(row<R>("fft", order), target, peak<R>(operations(order)), [=] {
    // Shared, because std::function may copy its callable, and the context must stay with the
    // memory it was set up in.
    return [t = std::make_shared<Transform<R>>(Kind::interleaved, order)] {
      qpo_fft(Direction::forward, t->source.data(), t->destination.data(), t->context, t->work.data());
    };
  });
}

template <class R>
void real_fft(Int order) {
  compare(row<R>("real fft", order), 0, peak<R>(operations(order) / 2), [=] {
    return [t = std::make_shared<Transform<R>>(Kind::real, order)] {
      qpo_fft_fwd_real_nyq_second(as_reals(t->source.data()), as_reals(t->destination.data()), t->context,
                                  t->work.data());
    };
  });
}

void codelet(Int order, double target) {
  constexpr int vectors = 8;
  const int n = 1 << order;
  compare(row<double>("codelet", order), target, peak<double>(vectors * operations(order)), [=] {
    return [=, x = random_array<ComplexD>(vectors * n), y = Array<ComplexD>(vectors * n)]() mutable {
      const auto transform = Codelets<double, Kind::interleaved>::qpo_fft_codelet_table.fwd[order];
      for (int v = 0; v < vectors; ++v) transform(x.data() + v * n, y.data() + v * n);
    };
  });
}

/// The split codelets, with their real and imaginary parts in two arrays.
template <class R>
void split_codelet(Int order) {
  constexpr int vectors = 8;
  const int n = 1 << order;
  compare(row<R>("split codelet", order), 0, peak<R>(vectors * operations(order)), [=] {
    return [=, x = random_array<R>(2 * vectors * n), y = Array<R>(2 * vectors * n)]() mutable {
      const auto transform = Codelets<R, Kind::split>::qpo_fft_codelet_table.fwd[order];
      for (int v = 0; v < vectors; ++v) {
        // Each transform takes n real parts, then n imaginary ones. With n = 16 and v = 1, the
        // real parts start at 32 and the imaginary ones at 48.
        const int re = 2 * v * n;
        transform({x.data() + re, x.data() + re + n}, {y.data() + re, y.data() + re + n});
      }
    };
  });
}

const Suite suite([] {
  for (const Int order : {4, 5, 6}) codelet(order, 0.55);
  for (const Int order : {4, 5}) split_codelet<float>(order);
  // Only the first pair is spelled out: it fixes the element type, to which the others, even the
  // integer target 0, convert.
  for (const auto& [order, target] : {std::pair{10, 0.7}, {11, 0}, {12, 0.7}, {16, 0.45}, {20, 0.2}}) {
    complex_fft<double>(order, target);
    complex_fft<float>(order, target);
  }
  real_fft<double>(11);
  real_fft<float>(11);
});

}  // namespace
}  // namespace ryn::bench
