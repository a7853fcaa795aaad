// The codelets: whole double-complex transforms of one length from 2 to 64, on contiguous data, times a scale.
//
// A codelet reads all its input before it writes any output, asks for no alignment, and returns 0. Its `Record` is
// that of the dimension it serves, of which it reads `commit_forward_scale` or `commit_backward_scale` and
// nothing else. It multiplies by that scale even if it is 1, and does not use `work`.
#pragma once

#include <array>
#include <utility>

#include "dft/networks/direction.h"
#include "ryn/types.h"

namespace ryn::dft {

inline constexpr Int shortest_codelet = 2;
inline constexpr Int longest_codelet = 64;

/// The body of both codelets of a length. Returns 0.
template <int Length>
Int scaled_transform(const ComplexD* src, ComplexD* dst, const double* scale, Direction direction);

template <class Record>
using Codelet = Int (*)(const void* src, void* dst, Record* record, void* work);

template <class Record, int Length, Direction D>
Int dft_zcodelet(const void* src, void* dst, Record* record, void* /*work*/) {
  const double* scale = D == Direction::forward ? &record->commit_forward_scale : &record->commit_backward_scale;
  return scaled_transform<Length>(static_cast<const ComplexD*>(src), static_cast<ComplexD*>(dst), scale, D);
}

namespace detail {
template <class Record, Direction D>
constexpr auto codelet_table() {
  return []<int... Slot>(std::integer_sequence<int, Slot...>) {
    return std::array<Codelet<Record>, sizeof...(Slot)>{dft_zcodelet<Record, Slot + shortest_codelet, D>...};
  }
  (std::make_integer_sequence<int, longest_codelet - shortest_codelet + 1>{});
}
}  // namespace detail

// Length n is in slot n - 2. Every slot is filled.

template <class Record>
inline constexpr auto dft_zcodelet_fwd_table = detail::codelet_table<Record, Direction::forward>();

template <class Record>
inline constexpr auto dft_zcodelet_bwd_table = detail::codelet_table<Record, Direction::backward>();

}  // namespace ryn::dft
