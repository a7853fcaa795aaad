// Strided block copies: `count` vectors of n elements, moved bit for bit between a strided array and a packed buffer.
//
// Element i of vector v lies at buffer[v * buffer_distance + i] and at array[v * array_distance + i * stride]. Strides
// and distances count elements, and may be zero or negative. Nothing else is touched, and nothing at all when n or
// count is 0 or less. Where destinations coincide, the last vector wins, and within it the last element. The buffer
// must not overlap the array. T is any of the four element types.
//
// Adjacent vectors (array_distance 1) are transposed in registers, and contiguous ones (stride 1) move in whole
// vectors.
#pragma once

#include "common/scalar.h"

namespace ryn::trans {

/// From the array into the buffer.
template <class T>
void dft_gather(Index n, Index count, T* buffer, Index buffer_distance, const T* array, Index stride,
                Index array_distance);

/// From the buffer into the array.
template <class T>
void dft_scatter(Index n, Index count, const T* buffer, Index buffer_distance, T* array, Index stride,
                 Index array_distance);

}  // namespace ryn::trans
