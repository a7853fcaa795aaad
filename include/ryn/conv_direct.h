// The direct method of the convolution tasks: sums of products over the window of the full result.
//
// The execute routine of a task calls one entry per execution, on its own thread. An entry validates its arguments in
// a fixed order, copies operands into aligned work buffers where its rules ask for it, sums every element of the window
// and writes it into z, and returns a convolution status code. On any failure z is unchanged and no block is left.
//
// Each template has six members, named by the element type T and the type S in which products are summed:
//   d  <double, double>     sd <float, double>     s <float, float>
//   z  <ComplexD, ComplexD> cz <ComplexF, ComplexD> c <ComplexF, ComplexF>
// Strides count elements; a negative stride means that the pointer addresses the element with the lowest address.
// No operand is conjugated, in either job.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// Writes z(k) = sum over j of x(j) y(j + start + k decimation), per dimension, for ranks 2 to 7. Every array has
/// `rank` entries, dimension 0 first.
template <class T, class S>
Int conv_direct_nd_correlate(Int rank, const T* x, const Int* xshape, const Int* xstride, const T* y, const Int* yshape,
                             const Int* ystride, T* z, const Int* zshape, const Int* zstride, const Int* start,
                             const Int* decimation);

/// Writes z(k) = sum over j of x(j) y(start + k decimation - j), per dimension, for ranks 2 to 7.
template <class T, class S>
Int conv_direct_nd_convolve(Int rank, const T* x, const Int* xshape, const Int* xstride, const T* y, const Int* yshape,
                            const Int* ystride, T* z, const Int* zshape, const Int* zstride, const Int* start,
                            const Int* decimation);

/// The correlation of one dimension: z[k] = sum over i of x[i] y[i + start + k decimation].
template <class T, class S>
Int conv_direct_1d_correlate(const T* x, Int xstride, const T* y, Int ystride, T* z, Int zstride, Int xshape,
                             Int yshape, Int start, Int zshape, Int decimation);

/// The convolution of one dimension: z[k] = sum over i of x[i] y[start + k decimation - i].
template <class T, class S>
Int conv_direct_1d_convolve(const T* x, Int xstride, const T* y, Int ystride, T* z, Int zstride, Int xshape, Int yshape,
                            Int start, Int zshape, Int decimation);

/// The single-precision real entries for tasks without a decimation array: decimation 1, the same bits.
Int conv_direct_1d_correlate_nodecimation_s(const float* x, Int xstride, const float* y, Int ystride, float* z,
                                            Int zstride, Int xshape, Int yshape, Int start, Int zshape);
Int conv_direct_1d_convolve_nodecimation_s(const float* x, Int xstride, const float* y, Int ystride, float* z,
                                           Int zstride, Int xshape, Int yshape, Int start, Int zshape);

}  // namespace ryn
