// The four-step method for long complex transforms.
#pragma once

#include "dft/core/descriptor.h"
#include "ryn/dft_drivers.h"

namespace ryn::dft {

/// How many elements make a cache line. Padded lengths are odd multiples of it, and so many entries of the twiddle
/// table lie before entry 0.
template <class R>
inline constexpr Int four_step_granule = 64 / sizeof(Complex<R>);

/// The routine of a record whose set-up has succeeded. It obtains its own scratch.
template <class R, Direction D>
Int dft_four_step(const void* src, void* dst, const Descriptor* record, void* work);

}  // namespace ryn::dft
