// The tables of the transforms of any length.
#include "qpo/util/twiddles.h"

#include "frame/core/libm.h"

namespace ryn::qpo {

// Calls sine and cosine for the first eighth of the circle if 4 divides n, the first quarter if
// only 2 does, and half otherwise. The rest is mirrored, which makes the symmetry exact. For n =
// 12, entries 0 and 1 are computed, 2 and 3 come from 1 and 0, 4 to 6 from 2 to 0, and 7 to 11
// from 5 to 1.
template <class R>
std::byte* qpo_twiddle_table(Int n, void* memory) {
  auto* w = table_at<Complex<R>>(memory);
  const double step = two_pi / n;
  const Int last_computed = n % 2 != 0 ? n / 2 : n % 4 != 0 ? n / 4 : n / 8;
  Int k = 0;
  for (; k <= last_computed; ++k) {
    w[k] = {static_cast<R>(ryn_serv_libm_cos(k * step)), static_cast<R>(-ryn_serv_libm_sin(k * step))};
  }
  for (; k <= n / 4; ++k) w[k] = {-w[n / 4 - k].im, -w[n / 4 - k].re};
  for (; k <= n / 2; ++k) w[k] = {-w[n / 2 - k].re, w[n / 2 - k].im};
  for (; k < n; ++k) w[k] = conj(w[n - k]);
  return reinterpret_cast<std::byte*>(w + n);
}

template <class R>
std::byte* qpo_twiddle_subsample(Int n, const Complex<R>* source, Int source_length, void* memory) {
  auto* w = table_at<Complex<R>>(memory);
  Int* offsets = reinterpret_cast<Int*>(w + n);
  for (Int i = 0; i < n; ++i) {
    // The stride picks the right angles only if n divides source_length: 5 out of 20 takes every
    // fourth factor.
    w[i] = source[i * (source_length / n)];
    offsets[i] = 2 * i;
    // The second copy lets a run of n offsets from any start below n wrap round without a
    // remainder.
    offsets[n + i] = 2 * i;
  }
  return reinterpret_cast<std::byte*>(offsets + 2 * n);
}

template <class R>
std::byte* qpo_real_twiddle(Direction direction, Int n, const Complex<R>* twiddles, void* memory) {
  auto* table = table_at<Complex<R>>(memory);
  const Int count = (n + 3) / 4;
  // Entry 0 is w[1], since bin 0 needs no factor.
  const auto entry = [&](Int i) { return direction == Direction::forward ? halved(twiddles[i + 1]) : twiddles[i + 1]; };
  if constexpr (is_single<R>) {
    for (Int i = 0; i < count; ++i) table[i] = entry(i);
    return reinterpret_cast<std::byte*>(table + count);
  } else {
    // An odd count still fills a whole pair: for n = 12 the count is 3 and four slots are written,
    // hence the extra one in the returned address.
    for (Int i = 0; i < count; i += 2) {
      table[i] = {entry(i).re, entry(i + 1).re};
      table[i + 1] = {entry(i).im, entry(i + 1).im};
    }
    return reinterpret_cast<std::byte*>(table + count + 1);
  }
}

template std::byte* qpo_twiddle_table<float>(Int, void*);
template std::byte* qpo_twiddle_table<double>(Int, void*);
template std::byte* qpo_twiddle_subsample(Int, const ComplexF*, Int, void*);
template std::byte* qpo_twiddle_subsample(Int, const ComplexD*, Int, void*);
template std::byte* qpo_real_twiddle(Direction, Int, const ComplexF*, void*);
template std::byte* qpo_real_twiddle(Direction, Int, const ComplexD*, void*);

}  // namespace ryn::qpo
