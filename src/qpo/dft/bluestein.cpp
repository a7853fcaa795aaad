/*
 * Computes a discrete Fourier transform of n points as a circular convolution of a longer length,
 * using jk = (j² + k² - (k - j)²) / 2. The input is multiplied by the chirp into `work`, convolved
 * there with the already transformed filter, and multiplied by the chirp again. The padded length
 * and both tables have to be ready in the context before a transform runs. The split and real
 * overloads only recast their data around that same convolution, and a failed inner transform
 * returns its status before the destination is written.
 */
#include "qpo/dft/bluestein.h"

#include <algorithm>
#include <bit>

#include "qpo/util/memory.h"
#include "qpo/util/vectors.h"

namespace ryn::qpo {
namespace {

/// Convolves the n chirped values at the start of `work` with the filter. The rest of `work` is scratch.
template <class R>
Status convolve(const DftContext<R>& context, Int n, Complex<R>* work) {
  // `work` holds `padded` elements for the convolution, followed by the scratch space of the inner
  // transforms.
  const Int padded = context.bluestein_length;
  qpo_zero(work + n, padded - n);
  if (const Status status = qpo_dft(Direction::forward, work, work, context.bluestein_dft, work + padded))
    return status;
  qpo_mul_inplace(context.chirp_filter, work, padded);
  return qpo_dft(Direction::inverse, work, work, context.bluestein_dft, work + padded);
}

/// The inverse transform is the forward one with its bins from 1 on in reverse order.
template <class T>
void put_in_order(Direction direction, T* bins, Int n) {
  if (direction == Direction::inverse) std::reverse(bins + 1, bins + n);
}

}  // namespace

Int bluestein_length(Int n) {
  // Up to 8192 there are five good lengths to the octave.
  constexpr Int shortest = 128;
  constexpr Int longest_mixed = 8192;
  const Int needed = std::max(2 * n - 1, shortest);
  const auto power = static_cast<Int>(std::bit_ceil(static_cast<unsigned>(needed)));
  if (power > longest_mixed) return power;
  // The factors ascend, so the first fit is the shortest. For n = 100, 199 points are needed and
  // the power is 256: 144, 160 and 192 are too short, 200 is taken.
  for (const Int thirty_seconds : {18, 20, 24, 25}) {
    if (power / 32 * thirty_seconds >= needed) return power / 32 * thirty_seconds;
  }
  return power;
}

template <class R>
Status fill_chirp_and_filter(Int n, const Complex<R>* roots, const DftContext<R>& padded, Complex<R>* chirp,
                             Complex<R>* filter, void* work) {
  // `square` is j² modulo 2n, stepped by 2j + 1 so that j² itself never has to be formed. For n =
  // 5 it runs 0, 1, 4, 9, 6.
  for (Int j = 0, square = 0; j < n; square = (square + 2 * j++ + 1) % (2 * n)) chirp[j] = roots[square];
  qpo_conj(chirp, filter, n);
  qpo_zero(filter + n, padded.length - n);
  // Differences k - j may be negative, so entry j is repeated at length - j. The two copies stay
  // apart only if the padded length is at least 2n - 1.
  std::reverse_copy(filter + 1, filter + n, filter + padded.length - (n - 1));
  if (const Status status = qpo_dft(Direction::forward, filter, filter, &padded, work)) return status;
  // Scaling the filter once spares `convolve` a scaling step after its two transforms.
  return qpo_scale_inplace(1 / static_cast<R>(padded.length), filter, padded.length);
}

template <class R>
Status qpo_bluestein(const DftContext<R>& context, Direction direction, Int n, const Complex<R>* source,
                     Complex<R>* destination, Complex<R>* work) {
  // The source is used up before the destination is written, so the overloads below can pass
  // `work` as all three arrays.
  qpo_mul(context.chirp, source, work, n);
  if (const Status status = convolve(context, n, work)) return status;
  qpo_mul(context.chirp, work, destination, n);
  put_in_order(direction, destination, n);
  return qpo_status_ok;
}

template <class R>
Status qpo_bluestein(const DftContext<R>& context, Direction direction, Int n, Split<const R> source,
                     Split<R> destination, Complex<R>* work) {
  for (Int j = 0; j < n; ++j) work[j] = {source.re[j], source.im[j]};
  if (const Status status = qpo_bluestein(context, direction, n, work, work, work)) return status;
  for (Int j = 0; j < n; ++j) {
    destination.re[j] = work[j].re;
    destination.im[j] = work[j].im;
  }
  return qpo_status_ok;
}

template <class R>
Status qpo_bluestein(const DftContext<R>& context, Direction direction, Int n, const R* source, R* destination,
                     Complex<R>* work) {
  if (direction == Direction::forward) {
    for (Int j = 0; j < n; ++j) work[j] = source[j] * context.chirp[j];
    if (const Status status = convolve(context, n, work)) return status;
    destination[0] = (context.chirp[0] * work[0]).re;
    // The packed spectrum is bin 0 as one real, then n / 2 complex bins. That fills exactly n
    // reals only for odd n, which this overload requires.
    return qpo_mul(context.chirp + 1, work + 1, as_complex(destination + 1), n / 2);
  }

  // The signal is the forward transform of the conjugated spectrum.
  work[0] = {source[0], 0};
  qpo_conj(as_complex(source + 1), work + 1, n / 2);
  // The upper bins of a real signal mirror the lower ones conjugated, so conjugating again leaves
  // them as stored. For n = 5, `work` becomes X0, conj X1, conj X2, X2, X1.
  std::reverse_copy(as_complex(source + 1), as_complex(source + n), work + n / 2 + 1);
  if (const Status status = qpo_bluestein(context, Direction::forward, n, work, work, work)) return status;
  for (Int j = 0; j < n; ++j) destination[j] = work[j].re;
  return qpo_status_ok;
}

template Status fill_chirp_and_filter(Int, const ComplexF*, const DftContext<float>&, ComplexF*, ComplexF*, void*);
template Status fill_chirp_and_filter(Int, const ComplexD*, const DftContext<double>&, ComplexD*, ComplexD*, void*);
template Status qpo_bluestein(const DftContext<float>&, Direction, Int, const ComplexF*, ComplexF*, ComplexF*);
template Status qpo_bluestein(const DftContext<double>&, Direction, Int, const ComplexD*, ComplexD*, ComplexD*);
template Status qpo_bluestein(const DftContext<float>&, Direction, Int, Split<const float>, Split<float>, ComplexF*);
template Status qpo_bluestein(const DftContext<double>&, Direction, Int, Split<const double>, Split<double>, ComplexD*);
template Status qpo_bluestein(const DftContext<float>&, Direction, Int, const float*, float*, ComplexF*);
template Status qpo_bluestein(const DftContext<double>&, Direction, Int, const double*, double*, ComplexD*);

}  // namespace ryn::qpo
