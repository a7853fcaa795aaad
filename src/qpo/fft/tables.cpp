// The sine tables, and the tables of the in-cache engine and of the recombination.
#include "qpo/fft/tables.h"

#include <numbers>

#include "frame/core/libm.h"
#include "qpo/util/twiddles.h"

namespace ryn::qpo {
namespace {

/// By its power series, in a precision that leaves a double correctly rounded, or very nearly so.
consteval long double sine_of(long double angle) {
  long double sum = 1;
  // Horner's scheme, from the innermost factor outwards. Starting at k = 30 makes angle^31 / 31!
  // the last term, and for angles up to pi / 2 the first one left out is below 1e-30.
  for (int k = 30; k > 0; k -= 2) sum = 1 - sum * angle * angle / (k * (k + 1));
  return angle * sum;
}

template <class R>
constexpr auto static_sines = []() consteval {
  constexpr int period = 1 << static_sine_order;
  std::array<R, period / 4 + 1> sines;
  // Both ends are included, 257 values for a period of 1024, because root() reads sines[quarter]
  // for k = 0.
  for (int i = 0; i <= period / 4; ++i) sines[i] = sine_of(2 * std::numbers::pi_v<long double> * i / period);
  return sines;
}
();

}  // namespace

template <class R>
SineTable<R> qpo_sine_quarter_1024() {
  return {static_sines<R>.data(), static_sine_order};
}

template <class R>
SineTable<R> qpo_sine_quarter_build(Int order, R* memory) {
  const Int period = Int{1} << order;
  const double step = two_pi / period;
  // Past an eighth of the period the cosine of the complement takes over, so neither function gets
  // an angle above pi / 4. At order 10, entry 256 is the cosine of exactly 0.
  for (Int i = 0; i <= period / 8; ++i) memory[i] = ryn_serv_libm_sin(i * step);
  const Int quarter = period / 4;
  for (Int i = period / 8 + 1; i <= quarter; ++i)
    memory[i] = ryn_serv_libm_cos(static_cast<double>(quarter - i) * step);
  return {memory, order};
}

std::byte* qpo_fft_bitrev_table(Int order, std::byte* memory) {
  if (order < 2) return memory;
  Int* table = reinterpret_cast<Int*>(memory);
  const Int count = Int{1} << (order - 2);
  // At order 5 the entries are 0, 8, 4, 12, 2, 10, 6, 14. Entry 0 is itself 0, so a search for the
  // closing 0 must start after it.
  for (Int i = 0, reversed = 0; i < count; ++i, reversed = next_reversed(reversed, count)) table[i] = 2 * reversed;
  table[count] = 0;
  return table_at<std::byte>(table + count + 1);
}

template <class R>
R* write_twiddle_record(R* record, SineTable<R> sines, Int order, Index first, int lanes, int powers) {
  for (int power = 1; power <= powers; ++power, record += 2 * lanes) {
    for (int lane = 0; lane < lanes; ++lane) {
      // root() covers three quadrants, so with powers up to 3 the values of k must stay below a
      // quarter of the period.
      const Complex<R> w = sines.root(power * (first + lane), order);
      record[lane] = w.re;
      record[lanes + lane] = w.im;
    }
  }
  return record;
}

template <class R>
std::byte* qpo_fft_radix4_twiddles(Int order, SineTable<R> sines, std::byte* memory) {
  if (order < 4) return memory;
  R* next = reinterpret_cast<R*>(memory);
  // The stages rise by two and must end at the order itself, so odd orders start at 5 and even
  // ones at 4.
  for (Int stage = 4 + order % 2; stage <= order; stage += 2) {
    const Int span = Int{1} << (stage - 2);
    const int lanes = std::min(span, lanes_of<R>);
    for (Int k = 0; k < span; k += lanes) next = write_twiddle_record(next, sines, stage, k, lanes, 3);
  }
  // A pass fills 3 * span entries: at order 6 that is 12 + 48 = 60 of the 64 reserved.
  return memory + (sizeof(Complex<R>) << order);
}

template <class R>
std::byte* qpo_fft_real_twiddles(Direction direction, Int order, SineTable<R> sines, std::byte* memory) {
  auto* table = reinterpret_cast<Complex<R>*>(memory);
  const Int quarter = Int{1} << (order - 2);
  const bool flat = order < lowest_two_level_order;
  const auto entry = [&](Int k) {
    return flat && direction == Direction::forward ? halved(sines.root(k, order)) : sines.root(k, order);
  };
  for (Int k = 1; k <= (flat ? quarter : fine_entries<R>); k += 2) {
    const Complex<R> first = entry(k);
    const Complex<R> second = entry(k + 1);
    *table++ = by_precision<R>(second, Complex<R>{first.re, second.re});
    *table++ = by_precision<R>(first, Complex<R>{first.im, second.im});
  }
  if (!flat) {
    // The coarse roots start at index 0. With 1024 fine entries for floats, root 1025 is coarse
    // entry 1 times fine root 1, and order 18 takes 1024 + 64 entries instead of 65536.
    for (Int k = 0; k < quarter; k += fine_entries<R>) *table++ = entry(k);
  }
  return table_at<std::byte>(table);
}

#define RYN_INSTANTIATE(R)                                                    \
  template SineTable<R> qpo_sine_quarter_1024();                              \
  template SineTable<R> qpo_sine_quarter_build(Int, R*);                      \
  template R* write_twiddle_record(R*, SineTable<R>, Int, Index, int, int);   \
  template std::byte* qpo_fft_radix4_twiddles(Int, SineTable<R>, std::byte*); \
  template std::byte* qpo_fft_real_twiddles(Direction, Int, SineTable<R>, std::byte*);
RYN_INSTANTIATE(float)
RYN_INSTANTIATE(double)

}  // namespace ryn::qpo
