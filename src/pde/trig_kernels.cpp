// The trigonometric transforms as passes around one real transform of the same length.
//
// That transform keeps its spectrum Z in place: Z(0) in x[0]; for even n the real Z(n / 2) in x[1]; and after these the
// complex Z(1) to Z(g), with g = (n - 1) / 2.
#include <algorithm>
#include <array>
#include <utility>

#include "common/sweep.h"
#include "frame/core/pde.h"
#include "pde/trig.h"

namespace ryn::pde {
namespace {

/// A sweep from the end of [begin, end) to its start.
template <class T, class Body>
RYN_INLINE void sweep_down(Index begin, Index end, Body&& body) {
  sweep<T>(0, end - begin, [&](Index done, auto width) { body(end - done - width, width); });
}

/// The parts of `v` that are 1 in `wanted`, and +0 for the others.
template <class R, int N>
RYN_INLINE Vec<Complex<R>, N> only(Complex<R> wanted, Vec<Complex<R>, N> v) {
  return {Vec<Complex<R>, N>::broadcast(wanted).raw != 0 ? v.raw : 0};
}

template <class R>
class Kernels {
 public:
  Kernels(const Trig<R>& trig, R* data)
      : trig_(trig), x(data), n(trig.ipar.n), h(n / 2), g((n - 1) / 2), even(n % 2 == 0) {}

  Int dst1_kernel() {
    x[0] = 0;
    pair_up(x + 1, x + n - 1, h, trig_.sines(), sine_butterfly);
    if (const Int status = transform(Direction::forward)) return status;

    R sum = x[0] / 2;
    x[0] = 0;
    for (Index m = 1; m <= g; ++m) {
      const C z = spectrum(m);
      x[2 * m - 1] = sum;
      x[2 * m] = -z.im;
      sum += z.re;
    }
    if (even) x[n - 1] = sum;
    return status_ok;
  }

  Int dct1_kernel() {
    R sum = x[0] - x[n];
    x[0] += x[n];
    for (Index done = 0; done < h; ++done) {
      const Index k = is_single<R> ? 1 + done : h - done;
      const R a = x[k];
      const R b = x[n - k];
      const C turned = (2 * (a - b)) * twiddle(k);
      x[k] = (a + b) - turned.im;
      x[n - k] = (a + b) + turned.im;
      sum += turned.re;
    }
    if (const Int status = transform(Direction::forward)) return status;

    if (even) x[n] = x[1];
    for (Index m = 1; m <= g; ++m) {
      const C z = spectrum(m);
      x[2 * m - 1] = sum;
      x[2 * m] = z.re;
      sum -= z.im;
    }
    x[2 * g + 1] = sum;
    return status_ok;
  }

  /// A gain of 2 prepares the quarter types, whose last pass divides by 4.
  Int dct3_forward(R gain = 1) {
    pack_cosine();
    if (const Int status = transform(Direction::backward)) return status;

    const Index usable = usable_sines();
    const R* const sines = trig_.half_step_sines();
    R carried = x[0];
    for (Index k = 0; k < usable; ++k) {
      const R u = x[k + 1];
      const R v = std::exchange(carried, x[n - 1 - k]);
      const R mean = gain / 2 * (u + v);
      const R difference = gain / 4 * (v - u) / sines[k];
      x[k] = mean + difference;
      x[n - 1 - k] = mean - difference;
    }
    if (usable < h) return missing_tables();
    if (!even) x[h] = gain * carried;
    return status_ok;
  }

  Int dst3_forward(R gain = 1) {
    pack_sine();
    if (const Int status = transform(Direction::backward)) return status;

    if (!even) x[h] *= gain / 2;
    const Index usable = usable_sines();
    pair_up(x, x + n - 1, usable, trig_.half_step_sines(), [gain](auto a, auto b, auto sine) {
      const auto mean = gain / 4 * (a + b) / sine;
      const auto difference = gain / 2 * (a - b);
      return std::array{mean + difference, mean - difference};
    });
    return usable < h ? missing_tables() : status_ok;
  }

  Int dct2_backward() {
    pair_up(x, x + n - 1, h, trig_.half_step_sines(), [](auto a, auto b, auto sine) {
      const auto difference = 2 * sine * (a - b);
      return std::array{(a + b) + difference, (a + b) - difference};
    });
    if (!even) x[h] *= 2;
    if (const Int status = transform(Direction::forward)) return status;

    sweep<C>(1, g + 1, [&](Index m, auto width) { store(&spectrum(m), twiddle_plus(m, load(&spectrum(m), width))); });
    R sum = even ? x[1] / 2 : -R{0};
    for (Index m = g; m >= 1; --m) {
      const C z = spectrum(m);
      if (even) x[2 * m + 1] = sum;
      x[2 * m] = z.re;
      sum += z.im;
      if (!even) x[2 * m - 1] = sum;
    }
    if (even) x[1] = sum;
    return status_ok;
  }

  Int dst2_backward() {
    pair_up(x, x + n - 1, h, trig_.half_step_sines(), sine_butterfly);
    if (!even) x[h] *= 4;
    if (const Int status = transform(Direction::forward)) return status;

    const R last = x[1];
    R sum = x[0] /= 2;
    for (Index m = 1; m <= g; ++m) {
      const C z = spectrum(m);
      const C w = twiddle(m);
      x[2 * m - 1] = w.im * z.re - w.re * z.im;
      x[2 * m] = sum = sum + w.re * z.re + w.im * z.im;
    }
    if (even) x[n - 1] = last;
    return status_ok;
  }

  Int dct4_forward() {
    sweep<R>(0, n - 1, [&](Index j, auto width) { store(x + j, load(x + j, width) - load(x + j + 1, width)); });
    x[n - 1] *= 2;
    return divide_by_quarter_steps(dst3_forward(2));
  }

  Int dst4_forward() {
    sweep_down<R>(1, n, [&](Index j, auto width) { store(x + j, load(x + j, width) - load(x + j - 1, width)); });
    x[0] *= 2;
    return divide_by_quarter_steps(dct3_forward(2));
  }

  Int dct4_backward() {
    multiply_by_quarter_steps();
    if (const Int status = dst2_backward()) return status;
    for (Index j = n - 2; j >= 0; --j) x[j] = x[j + 1] + 2 * x[j];
    return status_ok;
  }

  Int dst4_backward() {
    multiply_by_quarter_steps();
    if (const Int status = dct2_backward()) return status;
    for (Index j = 1; j < n; ++j) x[j] = x[j - 1] + 2 * x[j];
    return status_ok;
  }

 private:
  using C = Complex<R>;

  C& spectrum(Index m) const { return *as_complex(x + 2 * m - (even ? 0 : 1)); }
  const C& twiddle(Index m) const { return trig_.twiddles()[m - 1]; }

  template <int N>
  RYN_INLINE Vec<C, N> twiddle_minus(Index m, Vec<C, N> z) const {
    return z * conj(Vec<C, N>::load(&twiddle(m)));
  }

  template <int N>
  RYN_INLINE Vec<C, N> twiddle_plus(Index m, Vec<C, N> z) const {
    return conj(z) * Vec<C, N>::load(&twiddle(m));
  }

  Int transform(Direction direction) const {
    const auto compute = direction == Direction::forward
                             ? by_precision<R>(ryn_dft_dfti_compute_forward_s, ryn_dft_dfti_compute_forward_d)
                             : by_precision<R>(ryn_dft_dfti_compute_backward_s, ryn_dft_dfti_compute_backward_d);
    const Int core_status = compute(trig_.handle, x);
    return core_status == 0 ? status_ok : trig_.core_failure(core_status);
  }

  /// Replaces low[k] and high[-k] by butterfly(low[k], high[-k], table[k]), for k < count.
  template <class Butterfly>
  RYN_FLATTEN static void pair_up(R* low, R* high, Index count, const R* table, Butterfly butterfly) {
    sweep<R>(0, count, [&](Index k, auto width) {
      R* const mirror = high - k - (width - 1);
      auto results = butterfly(load(low + k, width), reversed(load(mirror, width)), load(table + k, width));
      store(low + k, results[0]);
      store(mirror, reversed(results[1]));
    });
  }

  static constexpr auto sine_butterfly = [](auto a, auto b, auto sine) {
    const auto mean = 2 * sine * (a + b);
    return std::array{mean + (a - b), mean - (a - b)};
  };

  /// Z(m) := (x[2m] + i * (x[2m - 1] - x[2m + 1])) / twiddle(m), with x[n] taken as zero. The sweep runs in the
  /// direction in which it reads before it overwrites.
  RYN_FLATTEN void pack_cosine() {
    const auto pack = [&](Index m, auto width) {
      const auto z =
          swap_parts(load(as_complex(x + 2 * m - 1), width)) - only<R>({0, 1}, load(as_complex(x + 2 * m), width));
      store(&spectrum(m), twiddle_minus(m, z));
    };
    if (even) {
      const R last = x[n - 1];
      sweep_down<C>(1, g + 1, pack);
      x[1] = 2 * last;
    } else {
      sweep<C>(1, g, pack);
      spectrum(g) = C{x[n - 1], x[n - 2]} * conj(twiddle(g));
    }
  }

  /// Z(m) := conj(x[2m] - x[2m - 2] + i * x[2m - 1]) * twiddle(m).
  RYN_FLATTEN void pack_sine() {
    const R last = x[n - 1];
    sweep_down<C>(1, g + 1, [&](Index m, auto width) {
      const auto z =
          swap_parts(load(as_complex(x + 2 * m - 1), width)) - only<R>({1, 0}, load(as_complex(x + 2 * m - 2), width));
      store(&spectrum(m), twiddle_plus(m, z));
    });
    x[0] *= 2;
    if (even) x[1] = last;
  }

  /// How many half-step sines come before the first zero, which shows that the tables were never built.
  Index usable_sines() const {
    const R* const sines = trig_.half_step_sines();
    return std::find(sines, sines + h, R{0}) - sines;
  }

  Int missing_tables() const {
    trig_.report(TrigCode::no_tables);
    return status_no_tables;
  }

  RYN_FLATTEN void multiply_by_quarter_steps() {
    const R* const sines = trig_.quarter_step_sines();
    sweep<R>(0, n, [&](Index j, auto width) { store(x + j, load(x + j, width) * load(sines + j, width)); });
  }

  /// Only if the passes before it ended with success.
  RYN_FLATTEN Int divide_by_quarter_steps(Int status) {
    if (status != status_ok) return status;
    const R* const sines = trig_.quarter_step_sines();
    sweep<R>(0, n, [&](Index j, auto width) { store(x + j, load(x + j, width) / (4 * load(sines + j, width))); });
    return status_ok;
  }

  const Trig<R> trig_;
  R* const x;
  const Index n;
  const Index h;
  const Index g;
  const bool even;
};

}  // namespace

template <class R>
Int Trig<R>::kernel(Direction direction, R* x) const {
  Kernels<R> kernels(*this, x);
  const bool forward = direction == Direction::forward;
  switch (ipar.type) {
    case TrigType::sine: return kernels.dst1_kernel();
    case TrigType::cosine: return kernels.dct1_kernel();
    case TrigType::half_cosine: return forward ? kernels.dct3_forward() : kernels.dct2_backward();
    case TrigType::half_sine: return forward ? kernels.dst3_forward() : kernels.dst2_backward();
    case TrigType::quarter_cosine: return forward ? kernels.dct4_forward() : kernels.dct4_backward();
    case TrigType::quarter_sine: return forward ? kernels.dst4_forward() : kernels.dst4_backward();
  }
  return status_bad_parameter;
}

template Int Trig<float>::kernel(Direction, float*) const;
template Int Trig<double>::kernel(Direction, double*) const;

}  // namespace ryn::pde
