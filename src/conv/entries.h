// The kernel entries that execute a task: one for each rank class, method, job and precision pair.
//
// A precision pair names the data and the arithmetic: d double, s single, sd single data computed in double; z, c and
// cz the complex twins. Strides count elements, a complex element as one; a negative stride means that the pointer
// addresses the element with the lowest address. Each entry tests its arguments (validate.h) before it allocates or
// writes anything, and returns a status of ryn/conv.h.
#pragma once

#include "ryn/conv.h"

// The arguments of an entry of one dimension, all by value but the data.
#define RYN_CONV_1D_NO_DECIMATION_PARAMETERS(T) \
  const T *x, Int xstride, const T *y, Int ystride, T *z, Int zstride, Int xshape, Int yshape, Int start, Int zshape
#define RYN_CONV_1D_PARAMETERS(T) RYN_CONV_1D_NO_DECIMATION_PARAMETERS(T), Int decimation

// The arguments of an entry of several dimensions: arrays of `rank` entries, dimension 0 first.
#define RYN_CONV_ND_PARAMETERS(T)                                                                                 \
  Int rank, const T *x, const Int *xshape, const Int *xstride, const T *y, const Int *yshape, const Int *ystride, \
      T *z, const Int *zshape, const Int *zstride, const Int *start, const Int *decimation

namespace ryn::conv {

// Every entry is one template for each rank class, method and job over the element type T of x, y and z and the type
// S in which products are summed: d <double, double>, sd <float, double>, s <float, float>, z <ComplexD, ComplexD>,
// cz <ComplexF, ComplexD> and c <ComplexF, ComplexF>.

/// The FFT method in one dimension, through the linear convolution of the signal-processing layer.
template <class T, class S>
Int conv_fft_1d_correlate(RYN_CONV_1D_PARAMETERS(T));
template <class T, class S>
Int conv_fft_1d_convolve(RYN_CONV_1D_PARAMETERS(T));

/// The FFT method in one to seven dimensions, through the core's descriptors.
template <class T, class S>
Int conv_fft_nd_correlate(RYN_CONV_ND_PARAMETERS(T));
template <class T, class S>
Int conv_fft_nd_convolve(RYN_CONV_ND_PARAMETERS(T));

// The direct method. A convolution is summed as a correlation with the operand of fewer elements reversed.

/// The correlation of one dimension: z[k] = sum over i of x[i] y[i + start + k decimation].
template <class T, class S>
Int conv_direct_1d_correlate(RYN_CONV_1D_PARAMETERS(T));

/// The convolution of one dimension: z[k] = sum over i of x[i] y[start + k decimation - i].
template <class T, class S>
Int conv_direct_1d_convolve(RYN_CONV_1D_PARAMETERS(T));

/// The single-precision real entries for tasks without a decimation array: decimation 1, the same bits.
Int conv_direct_1d_correlate_nodecimation_s(RYN_CONV_1D_NO_DECIMATION_PARAMETERS(float));
Int conv_direct_1d_convolve_nodecimation_s(RYN_CONV_1D_NO_DECIMATION_PARAMETERS(float));

/// z(k) = sum over j of x(j) y(j + start + k decimation), per dimension, for ranks 2 to 7.
template <class T, class S>
Int conv_direct_nd_correlate(RYN_CONV_ND_PARAMETERS(T));

/// z(k) = sum over j of x(j) y(start + k decimation - j), per dimension, for ranks 2 to 7.
template <class T, class S>
Int conv_direct_nd_convolve(RYN_CONV_ND_PARAMETERS(T));

/// Instantiates `ENTRY(T, S)` for the six precision pairs.
#define RYN_CONV_FOR_EACH_PAIR(ENTRY) \
  ENTRY(double, double)               \
  ENTRY(float, double)                \
  ENTRY(float, float)                 \
  ENTRY(ComplexD, ComplexD)           \
  ENTRY(ComplexF, ComplexD)           \
  ENTRY(ComplexF, ComplexF)

}  // namespace ryn::conv
