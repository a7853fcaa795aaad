// The transform block of the FFT method in several dimensions: the whole linear convolution of y with x, or with x
// reversed along every dimension, by zero padding and one descriptor of the core.
#pragma once

#include <type_traits>

#include "common/scalar.h"

namespace ryn::conv {

/// The element of the work area: the computing real type for real data, its complex type for complex data.
template <class T, class R>
using WorkOf = std::conditional_t<is_complex<T>, Complex<R>, R>;

/// Stores the L[0] x ... x L[rank - 1] values of the linear result into `work`, whose dimension 0 is contiguous and
/// whose other dimensions are `workstride` apart. T is the operands' element, R the real type of the computation.
/// Returns 0, or -2001 or -2800 with the work area untouched unless only the release of the descriptor failed.
template <class T, class R>
Int conv_fft_nd_block(Int rank, const T* x, const Int* xshape, const Int* xstride, const T* y, const Int* yshape,
                      const Int* ystride, WorkOf<T, R>* work, const Index* workstride, const Int* L, bool reverse);

}  // namespace ryn::conv
