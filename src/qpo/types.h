// The vocabulary of the signal-processing layer: statuses, directions, and the three kinds of data.
#pragma once

#include <type_traits>

#include "common/scalar.h"

namespace ryn::qpo {

enum Status : Int {
  qpo_status_ok = 0,
  qpo_status_bad_size = -6,
  qpo_status_null_pointer = -8,
  qpo_status_no_memory = -9,
  qpo_status_wrong_context = -13,
  qpo_status_bad_order = -17,
  qpo_status_bad_scale_flag = -18,
};

/// Forward transforms use exp(-2 pi i jk / n), inverse ones exp(+2 pi i jk / n). Neither divides by n.
enum class Direction { forward, inverse };

enum class Kind { interleaved, split, real };

/// Complex data held as an array of real parts and an array of imaginary parts.
template <class R>
struct Split {
  R* re;
  R* im;

  Split operator+(Index offset) const { return {re + offset, im + offset}; }
  operator Split<const R>() const { return {re, im}; }
};

/// How data of each kind are passed.
template <class R, Kind K>
using Source = std::conditional_t<K == Kind::split, Split<const R>,
                                  std::conditional_t<K == Kind::real, const R*, const Complex<R>*>>;

template <class R, Kind K>
using Destination =
    std::conditional_t<K == Kind::split, Split<R>, std::conditional_t<K == Kind::real, R*, Complex<R>*>>;

/// Contexts, tables and work buffers start on a multiple of this many bytes.
inline constexpr Int block_alignment = 64;

}  // namespace ryn::qpo
