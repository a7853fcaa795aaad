// The record that describes one power-of-two FFT. Its tables follow it in the same memory, and all of it is read-only
// once it has been initialised.
#pragma once

#include <array>
#include <cmath>
#include <cstddef>

#include "qpo/types.h"

namespace ryn::qpo {

/// The first word of a context. It is 0 once the context has been freed, or if its scale flag was rejected.
enum ContextKind : Int {
  qpo_kind_none = 0,
  qpo_kind_fft_complex_32f = 4,
  qpo_kind_fft_split_32f = 5,
  qpo_kind_fft_real_32f = 6,
  qpo_kind_fft_complex_64f = 7,
  qpo_kind_fft_split_64f = 8,
  qpo_kind_fft_real_64f = 9,
};

template <class R>
constexpr ContextKind fft_kind(Kind kind) {
  if (kind == Kind::interleaved) return by_precision<R>(qpo_kind_fft_complex_32f, qpo_kind_fft_complex_64f);
  if (kind == Kind::split) return by_precision<R>(qpo_kind_fft_split_32f, qpo_kind_fft_split_64f);
  return by_precision<R>(qpo_kind_fft_real_32f, qpo_kind_fft_real_64f);
}

inline constexpr Int qpo_scale_fwd = 1;   ///< The forward transform divides by n.
inline constexpr Int qpo_scale_inv = 2;   ///< The inverse transform divides by n.
inline constexpr Int qpo_scale_sqrt = 4;  ///< Both divide by sqrt(n).
inline constexpr Int qpo_scale_none = 8;

constexpr bool is_scale_flag(Int flag) {
  return flag == qpo_scale_fwd || flag == qpo_scale_inv || flag == qpo_scale_sqrt || flag == qpo_scale_none;
}

/// The factor that a scale flag asks for at length n; 0 if it asks for none.
template <class R>
R scale_factor_of(Int flag, Int n) {
  if (flag == qpo_scale_sqrt) return static_cast<R>(1 / std::sqrt(static_cast<double>(n)));
  return flag == qpo_scale_none ? 0 : 1 / static_cast<R>(n);
}

/// Words that are always zero. The 64-bit build gives their room to its wider addresses.
template <int Count>
struct ReservedWords {
  struct None {};
  [[no_unique_address]] std::conditional_t<is_32_bit, std::array<Int, Count>, None> words;
};

template <class R>
struct FftContext {
  ContextKind kind;
  Int order;
  Int forward_scaled;
  Int inverse_scaled;
  R scale_factor;
  Int hint;
  Int work_bytes;
  Int owned;  ///< 1 if `block` came from `qpo_malloc` and is freed with the context.
  [[no_unique_address]] ReservedWords<1> reserved_after_owned;
  void* block;
  const Int* index_tables;
  const R* twiddles;
  [[no_unique_address]] ReservedWords<2> reserved_after_twiddles;
  const R* forward_recombination;
  const R* inverse_recombination;
  [[no_unique_address]] ReservedWords<3> reserved_after_recombination;
  std::array<const R*, is_32_bit ? by_precision<R>(3, 4) : 2> level_tables;  ///< By depth; at most two are used.

  bool scales(Direction direction) const { return direction == Direction::forward ? forward_scaled : inverse_scaled; }
};

// The byte counts that callers are told rest on these sizes.
static_assert(sizeof(FftContext<double>) == 96 && sizeof(FftContext<float>) == 88);
static_assert(!is_32_bit || offsetof(FftContext<double>, level_tables) == 80);
static_assert(!is_32_bit || offsetof(FftContext<float>, level_tables) == 76);

/// The highest complex order of the in-cache engine: 2 MiB of data.
template <class R>
inline constexpr Int highest_in_cache_order = by_precision<R>(18, 17);

template <class R>
constexpr Int highest_fft_order(Kind kind) {
  return by_precision<R>(28, 27) + (kind == Kind::real);
}

/// Real transforms above this order run as a complex transform of half the length and a recombination.
inline constexpr Int highest_direct_real_order = 4;

}  // namespace ryn::qpo
