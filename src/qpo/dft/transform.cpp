// The transforms: their checks, the algorithm that the context has chosen, the scale, and the layouts of real spectra.
#include <algorithm>

#include "qpo/codelets/codelets.h"
#include "qpo/dft/bluestein.h"
#include "qpo/dft/dft.h"
#include "qpo/dft/direct.h"
#include "qpo/dft/mixed_radix.h"
#include "qpo/dft/odd_factors.h"
#include "qpo/real/recombination.h"
#include "qpo/util/checked.h"
#include "qpo/util/vectors.h"

namespace ryn::qpo {
namespace {

// Runs the codelet for the whole length of the context, which needs no work buffer. The scale is
// already applied here, so the result must not go through `scaled` as well.
template <Kind K, class R>
Status run_codelet(const DftContext<R>& context, Direction direction, Source<R, K> source,
                   Destination<R, K> destination) {
  const auto& table = Codelets<R, K>::qpo_dft_codelet_table;
  if (context.scales(direction)) {
    // Entry 0 is the codelet of length 1, so a context of 5 points takes entry 4. The length must
    // lie between 1 and `longest_dft_codelet`.
    table.scaled(direction, context.length - 1)(source, destination, context.scale);
  } else {
    table.unscaled(direction, context.length - 1)(source, destination);
  }
  return qpo_status_ok;
}

/// The forward transform by the plan or by the definition, between two arrays of arrays.h.
template <class R, class From, class To>
Status run_stages(const DftContext<R>& context, Direction direction, Int n, From source, To destination,
                  Complex<R>* buffer) {
  if (context.mixed_radix) {
    mixed_radix(context.plan, source, destination, buffer, direction);
  } else {
    // The definition takes no direction: for an inverse, the caller has already exchanged the
    // parts of both arrays. The plan gets the direction too, for the butterflies whose sine sums
    // depend on it.
    dft_direct(n, context.direct_table, source, destination);
  }
  return qpo_status_ok;
}

// The unscaled transforms of the n points that the context's algorithm belongs to.

template <class R>
Status run_unscaled(const DftContext<R>& context, Direction direction, Int n, const Complex<R>* source,
                    Complex<R>* destination, Complex<R>* work) {
  using T = Complex<R>;
  // Only half of an even real length can be this short: the real length itself may be past the
  // codelet limit while its half is within it. Complex transforms have tested their length before
  // they come here.
  if (n <= longest_dft_codelet) {
    Codelets<R, Kind::interleaved>::qpo_dft_codelet_table.unscaled(direction, n - 1)(source, destination);
    return qpo_status_ok;
  }
  // Bluestein's algorithm takes the direction itself, so it gets the arrays with their parts in
  // place, before any exchange for the inverse.
  if (context.bluestein_length > 0) return qpo_bluestein(context, direction, n, source, destination, work);
  // Out of place, the destination can hold the data between the stages. In place, that would
  // overwrite input still to be read, so `work` holds them.
  T* const buffer = source == destination ? work : destination;
  // The inverse is the forward transform with real and imaginary parts exchanged on both sides.
  // For (0, 1, 0, 0) the exchanged input is (0, i, 0, 0), its forward transform is (i, 1, -i, -1),
  // and exchanging again gives the inverse (1, i, -1, -i).
  if (direction == Direction::inverse)
    return run_stages(context, direction, n, Exchanged<const T>{source}, Exchanged<T>{destination}, buffer);
  return run_stages(context, direction, n, Interleaved<const T>{source}, Interleaved<T>{destination}, buffer);
}

// The overload for split data has no codelet branch, because its caller sends short lengths to
// `run_codelet` first.
template <class R>
Status run_unscaled(const DftContext<R>& context, Direction direction, Int n, Split<const R> source,
                    Split<R> destination, Complex<R>* work) {
  if (context.bluestein_length > 0) return qpo_bluestein(context, direction, n, source, destination, work);
  if (direction == Direction::inverse) {
    // Both structs are copies, so exchanging their pointers does the work of `Exchanged` without
    // touching the caller's arrays.
    std::swap(source.re, source.im);
    std::swap(destination.re, destination.im);
  }
  // The buffer is one array of complex values, which two separate arrays of reals cannot stand in
  // for, so `work` is passed even out of place.
  return run_stages(context, direction, n, Separate<const R>{source.re, source.im},
                    Separate<R>{destination.re, destination.im}, work);
}

// Transforms an odd real length, which cannot be folded into half as many complex points. The
// plan, the table and Bluestein's algorithm therefore work on the full `context.length` here.
template <class R>
Status run_odd_real(const DftContext<R>& context, Direction direction, const R* source, R* destination,
                    Complex<R>* work) {
  const bool forward = direction == Direction::forward;
  if (context.bluestein_length > 0) return qpo_bluestein(context, direction, context.length, source, destination, work);
  if (context.mixed_radix) {
    (forward ? dft_fwd_real_factored<R> : dft_inv_real_factored<R>)(context.plan, source, destination, as_reals(work));
  } else {
    (forward ? dft_direct_fwd_real<R> : dft_direct_inv_real<R>)(context.length, context.direct_table, source,
                                                                destination);
  }
  return qpo_status_ok;
}

/// Scales the result of an unscaled transform that has ended with `status`.
template <class R, class Data>
Status scaled(const DftContext<R>& context, Direction direction, Data result, Status status) {
  // `context.length` counts elements of `result`: n complex values for a complex transform, n
  // reals for a real one, even when n / 2 complex points were transformed. A failed transform is
  // left unscaled.
  if (status == qpo_status_ok && context.scales(direction)) qpo_scale_inplace(context.scale, result, context.length);
  return status;
}

// The body serves both layouts, with `fft` as the power-of-two routine of the layout in hand. The
// context is read only inside the callable, which leaves `checked_transform` to look at it first.
template <Kind K, class R>
Status complex_transform(Direction direction, Source<R, K> source, Destination<R, K> destination,
                         const DftContext<R>* context, void* buffer, auto fft) {
  return checked_transform<Complex<R>>(dft_kind<R>(K), source, destination, context, buffer, [&](Complex<R>* work) {
    if (context->length <= longest_dft_codelet) return run_codelet<K>(*context, direction, source, destination);
    // The results of the codelet and of `fft` are returned as they are; only the algorithms of
    // `run_unscaled` need the separate scaling step.
    if (context->use_fft) return fft(direction, source, destination, context->fft, work);
    return scaled(*context, direction, destination,
                  run_unscaled(*context, direction, context->length, source, destination, work));
  });
}

/// The spectrum in `qpo_layout_nyq_second`.
template <class R>
Status real_forward(const DftContext<R>& context, const R* source, R* destination, Complex<R>* work) {
  constexpr Direction forward = Direction::forward;
  const Int n = context.length;
  if (n <= longest_dft_codelet) return run_codelet<Kind::real>(context, forward, source, destination);
  if (context.use_fft) return qpo_fft_fwd_real_nyq_second(source, destination, context.fft, work);
  if (n % 2 != 0)
    return scaled(context, forward, destination, run_odd_real(context, forward, source, destination, work));

  // Neighbouring reals become one complex point, x0 + i x1, x2 + i x3 and so on, so n reals cost a
  // transform of n / 2 points.
  const Status status = run_unscaled(context, forward, n / 2, as_complex(source), as_complex(destination), work);
  // Separates the half-length result into the spectrum of the real signal. It needs a finished
  // transform, so it is skipped on failure.
  if (status == qpo_status_ok) qpo_real_post_fwd(as_complex(destination), n / 2, context.real_fwd_twiddles);
  return scaled(context, forward, destination, status);
}

/// Moves a spectrum from `qpo_layout_nyq_second` into another layout.
template <class R>
void rearrange(SpectrumLayout layout, Int n, R* spectrum) {
  // With n = 6, (r0, r3, r1, i1, r2, i2) becomes (r0, r1, i1, r2, i2, r3). An odd length has no
  // value at n / 2, so its two packed layouts agree and nothing moves.
  if (layout == qpo_layout_nyq_last && n % 2 == 0) {
    const R last = spectrum[1];
    std::copy(spectrum + 2, spectrum + n, spectrum + 1);
    spectrum[n - 1] = last;
  } else if (layout == qpo_layout_cplx_half) {
    if (n % 2 == 0) {
      // With n = 4, (r0, r2, r1, i1) becomes (r0, 0, r1, i1, r2, 0). The value at index 1 must be
      // saved before it is cleared below, and the array needs n + 2 reals.
      spectrum[n] = spectrum[1];
      spectrum[n + 1] = 0;
    } else {
      // With n = 5, (r0, r1, i1, r2, i2) becomes (r0, 0, r1, i1, r2, i2), in n + 1 reals. The
      // ranges overlap with the target higher up, so the copy has to run from the end.
      std::copy_backward(spectrum + 1, spectrum + n, spectrum + n + 1);
    }
    spectrum[1] = 0;
  }
}

template <class R>
Status real_inverse(const DftContext<R>& context, SpectrumLayout layout, const R* source, R* destination,
                    Complex<R>* work) {
  constexpr Direction inverse = Direction::inverse;
  const Int n = context.length;
  // Any other layout is read as `qpo_layout_nyq_second`; `qpo_layout_nyq_last` must not be passed
  // here.
  const bool unpacked = layout == qpo_layout_cplx_half;
  if (context.use_fft) {
    return (unpacked ? qpo_fft_inv_real_cplx_half<R> : qpo_fft_inv_real_nyq_second<R>)(source, destination, context.fft,
                                                                                       work);
  }
  if (n > longest_dft_codelet && n % 2 == 0) {
    Complex<R>* const points = as_complex(destination);
    // The real value at n / 2 is at index n when unpacked and at index 1 when packed. The prepared
    // points go to the destination, and the transform then runs in place there, with `work` as its
    // buffer.
    qpo_real_pre_inv(as_complex(source), source[unpacked ? n : 1], points, n / 2, context.real_inv_twiddles);
    return scaled(context, inverse, destination, run_unscaled(context, inverse, n / 2, points, points, work));
  }

  // Codelets and odd lengths read the packed layout, so the spectrum is packed into the
  // destination first. The imaginary part at index 1 is dropped.
  if (unpacked) {
    destination[0] = source[0];
    if (n % 2 == 0) destination[1] = source[n];
    // For n = 5, four reals move from index 2 to index 1; for n = 4, two stay at index 2. In place
    // the ranges can overlap, hence `memmove`. For n = 1 and n = 2 the size is 0.
    std::memmove(destination + 2 - n % 2, source + 2, (n - 2 + n % 2) * sizeof(R));
    source = destination;
  }
  if (n <= longest_dft_codelet) return run_codelet<Kind::real>(context, inverse, source, destination);
  return scaled(context, inverse, destination, run_odd_real(context, inverse, source, destination, work));
}

template <class R>
Status real_transform(Direction direction, SpectrumLayout layout, const R* source, R* destination,
                      const DftContext<R>* context, void* buffer) {
  return checked_transform<Complex<R>>(dft_kind<R>(Kind::real), source, destination, context, buffer,
                                       [&](Complex<R>* work) {
                                         if (direction == Direction::inverse)
                                           return real_inverse(*context, layout, source, destination, work);
                                         const Status status = real_forward(*context, source, destination, work);
                                         // The scale covers only the first n reals, so it has to
                                         // be applied before this step, which can move values to
                                         // index n and beyond.
                                         rearrange(layout, context->length, destination);
                                         return status;
                                       });
}

}  // namespace

template <class R>
Status qpo_dft(Direction direction, Source<R, Kind::interleaved> source, Destination<R, Kind::interleaved> destination,
               const DftContext<R>* context, void* work) {
  return complex_transform<Kind::interleaved>(direction, source, destination, context, work, qpo_fft<R>);
}

template <class R>
Status qpo_dft_split(Direction direction, Source<R, Kind::split> source, Destination<R, Kind::split> destination,
                     const DftContext<R>* context, void* work) {
  return complex_transform<Kind::split>(direction, source, destination, context, work, qpo_fft_split<R>);
}

template <class R>
Status qpo_dft_fwd_real_nyq_second(const R* source, R* destination, const DftContext<R>* context, void* work) {
  return real_transform(Direction::forward, qpo_layout_nyq_second, source, destination, context, work);
}

template <class R>
Status qpo_dft_fwd_real_nyq_last(const R* source, R* destination, const DftContext<R>* context, void* work) {
  return real_transform(Direction::forward, qpo_layout_nyq_last, source, destination, context, work);
}

// The destination holds n / 2 + 1 complex values, rounded down: n + 2 reals for an even length and
// n + 1 for an odd one, more than the n reals of the packed layouts.
template <class R>
Status qpo_dft_fwd_real_cplx_half(const R* source, R* destination, const DftContext<R>* context, void* work) {
  return real_transform(Direction::forward, qpo_layout_cplx_half, source, destination, context, work);
}

template <class R>
Status qpo_dft_inv_real_nyq_second(const R* source, R* destination, const DftContext<R>* context, void* work) {
  return real_transform(Direction::inverse, qpo_layout_nyq_second, source, destination, context, work);
}

template <class R>
Status qpo_dft_inv_real_cplx_half(const R* source, R* destination, const DftContext<R>* context, void* work) {
  return real_transform(Direction::inverse, qpo_layout_cplx_half, source, destination, context, work);
}

// The templates are defined in a source file, so each precision that callers link against needs
// its instantiation here.
template Status qpo_dft(Direction, const ComplexF*, ComplexF*, const DftContext<float>*, void*);
template Status qpo_dft(Direction, const ComplexD*, ComplexD*, const DftContext<double>*, void*);
template Status qpo_dft_split(Direction, Split<const float>, Split<float>, const DftContext<float>*, void*);
template Status qpo_dft_split(Direction, Split<const double>, Split<double>, const DftContext<double>*, void*);
template Status qpo_dft_fwd_real_nyq_second(const float*, float*, const DftContext<float>*, void*);
template Status qpo_dft_fwd_real_nyq_second(const double*, double*, const DftContext<double>*, void*);
template Status qpo_dft_fwd_real_nyq_last(const float*, float*, const DftContext<float>*, void*);
template Status qpo_dft_fwd_real_nyq_last(const double*, double*, const DftContext<double>*, void*);
template Status qpo_dft_fwd_real_cplx_half(const float*, float*, const DftContext<float>*, void*);
template Status qpo_dft_fwd_real_cplx_half(const double*, double*, const DftContext<double>*, void*);
template Status qpo_dft_inv_real_nyq_second(const float*, float*, const DftContext<float>*, void*);
template Status qpo_dft_inv_real_nyq_second(const double*, double*, const DftContext<double>*, void*);
template Status qpo_dft_inv_real_cplx_half(const float*, float*, const DftContext<float>*, void*);
template Status qpo_dft_inv_real_cplx_half(const double*, double*, const DftContext<double>*, void*);

}  // namespace ryn::qpo
