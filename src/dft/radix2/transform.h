// Whole single-precision transforms by the radix-2 kernels, and the parts they are made of. Each part works in place on
// 2^order interleaved points, and multiplies them by a scale.
#pragma once

#include "common/scalar.h"
#include "dft/networks/direction.h"
#include "ryn/dft_descriptor.h"

namespace ryn::dft {

// The routines of a record with a radix-2 table. They transform their first argument, and ignore the second.
Int dft_radix2_forward_c(const void* data, void*, const Descriptor* record, void* work);
Int dft_radix2_backward_c(const void* data, void*, const Descriptor* record, void* work);

namespace radix2 {

template <class C>
void permute(C* data, int order);

// Forward from natural to bit-reversed order, backward the other way.

/// Orders 15 and more.
void transform_indexed(Direction direction, ComplexF* data, int order, const void* table, float scale);

/// Orders 13 and 14.
void transform_staged(Direction direction, ComplexF* data, int order, const void* table, float scale);

/// Orders 4 to 12.
void transform_in_cache(Direction direction, ComplexF* data, int order, float scale);

/// Orders 4 to 12, from natural to natural order, through a buffer of the same size.
void transform_in_cache_buffered(Direction direction, ComplexF* data, int order, ComplexF* buffer, float scale);

/// Orders 1 to 12; others leave the data as they are. The table is read at order 3 only, for cos(pi / 4).
void dft_fft_small_scaled(Direction direction, ComplexF* data, int order, const void* table, float scale);

/// The same from natural to natural order, through a buffer of the same size. The data are read once and written
/// once.
void dft_fft_small_scaled_buf(Direction direction, ComplexF* data, int order, const void* table, ComplexF* buffer,
                              float scale);

}  // namespace radix2
}  // namespace ryn::dft
