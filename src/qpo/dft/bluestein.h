// Bluestein's method: a transform of any length n as a cyclic convolution with the chirp exp(-pi i j^2 / n), done by
// transforms of a padded length that has only small factors.
//
// The transforms do not scale. They read all input into `work` before they write, so they may work in place.
#pragma once

#include "qpo/dft/dft.h"

namespace ryn::qpo {

/// The padded length for n points.
Int bluestein_length(Int n);

/// Fills the n values of the chirp from the roots of 2 n points, and the transformed filter of the padded length.
template <class R>
Status fill_chirp_and_filter(Int n, const Complex<R>* roots, const DftContext<R>& padded, Complex<R>* chirp,
                             Complex<R>* filter, void* work);

template <class R>
Status qpo_bluestein(const DftContext<R>& context, Direction direction, Int n, const Complex<R>* source,
                     Complex<R>* destination, Complex<R>* work);

template <class R>
Status qpo_bluestein(const DftContext<R>& context, Direction direction, Int n, Split<const R> source,
                     Split<R> destination, Complex<R>* work);

/// Real data of odd length, with the spectrum in halfcomplex order.
template <class R>
Status qpo_bluestein(const DftContext<R>& context, Direction direction, Int n, const R* source, R* destination,
                     Complex<R>* work);

}  // namespace ryn::qpo
