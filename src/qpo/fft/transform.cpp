// The transforms: their checks, their work buffer, and the choice between codelets and the two engines.
#include "common/unroll.h"
#include "qpo/codelets/codelets.h"
#include "qpo/fft/engines.h"
#include "qpo/fft/fft.h"
#include "qpo/util/checked.h"
#include "qpo/util/vectors.h"

namespace ryn::qpo {
namespace {

/// No FFT can fail once it has its work buffer.
template <Kind K, class R, class Run>
Status checked(Source<R, K> source, Destination<R, K> destination, const FftContext<R>* context, void* buffer,
               Run run) {
  // `run` returns nothing, so the lambda supplies the success status. Any other status has to come
  // from checked_transform itself.
  return checked_transform<R>(fft_kind<R>(K), source, destination, context, buffer, [&](R* work) {
    run(work);
    return qpo_status_ok;
  });
}

// Scaling is part of the chosen codelet here, so a caller must not scale the result again. The
// order is a parameter of its own because the real transforms run complex ones of an order below
// that of their context.
template <Kind K, Direction D, class R>
void run_codelet(const FftContext<R>& context, Source<R, K> source, Destination<R, K> destination, Int order) {
  const auto& table = Codelets<R, K>::qpo_fft_codelet_table;
  if (context.scales(D)) {
    table.scaled(D, order)(source, destination, context.scale_factor);
  } else {
    table.unscaled(D, order)(source, destination);
  }
}

template <Kind K, Direction D, class R>
void run_complex(const FftContext<R>& context, Source<R, K> source, Destination<R, K> destination, Int order, R* work) {
  if (order <= highest_codelet_order(K)) {
    run_codelet<K, D>(context, source, destination, order);
  } else if (order <= highest_in_cache_order<R>) {
    InCacheEngine<R, K, D>::qpo_fft_incache(context, source, destination, order, work);
    // The in-cache engine leaves its result unscaled, so the factor is applied in a pass of its
    // own. The other two branches have no such pass: the codelet has scaled already, and the large
    // engine gets the factor with the context.
    if (context.scales(D)) qpo_scale_inplace(context.scale_factor, destination, Int{1} << order);
  } else {
    LargeEngine<R, K, D>::qpo_fft_large(context, source, destination, order, work);
  }
}

template <Kind K, class R>
Status complex_transform(Direction direction, Source<R, K> source, Destination<R, K> destination,
                         const FftContext<R>* context, void* buffer) {
  return checked<K>(source, destination, context, buffer, [&](R* work) {
    // Turns the direction into a template argument, so the engines and codelet tables are selected
    // at compile time for both directions.
    with_constant<Direction::forward, Direction::inverse>(
        direction, [&](auto d) { run_complex<K, d()>(*context, source, destination, context->order, work); });
  });
}

/// The inverse real transform above the codelets. Both layouts hold the complex bins in the same places.
template <class R>
void invert_recombined(const FftContext<R>& context, const R* source, R last_bin, R* destination, R* work) {
  const Int order = context.order - 1;
  Complex<R>* points = as_complex(destination);
  // Bin 0 and the last bin are both real, and their sum and difference make point 0: 10 and -2
  // give (8, 12). In place this overwrites source[0] and source[1], which is harmless because
  // `last_bin` was passed by value and the recombination starts at bin 1.
  points[0] = {source[0] + last_bin, source[0] - last_bin};
  qpo_fft_real_pre_inv(as_complex(source), points, Index{1} << order, context.inverse_recombination);
  // The n / 2 complex points, read as reals, are the n results in order: real parts at even
  // places, imaginary parts at odd ones. Any scaling happens in this call.
  run_complex<Kind::interleaved, Direction::inverse>(context, points, points, order, work);
}

}  // namespace

template <class R>
Status qpo_fft(Direction direction, Source<R, Kind::interleaved> source, Destination<R, Kind::interleaved> destination,
               const FftContext<R>* context, void* work) {
  return complex_transform<Kind::interleaved>(direction, source, destination, context, work);
}

template <class R>
Status qpo_fft_split(Direction direction, Source<R, Kind::split> source, Destination<R, Kind::split> destination,
                     const FftContext<R>* context, void* work) {
  return complex_transform<Kind::split>(direction, source, destination, context, work);
}

template <class R>
Status qpo_fft_fwd_real_nyq_second(const R* source, R* destination, const FftContext<R>* context, void* buffer) {
  return checked<Kind::real>(source, destination, context, buffer, [&](R* work) {
    if (context->order <= highest_direct_real_order) {
      return run_codelet<Kind::real, Direction::forward>(*context, source, destination, context->order);
    }
    const Int order = context->order - 1;
    Complex<R>* bins = as_complex(destination);
    // Takes neighbouring reals as the real and imaginary part of one point, which halves the
    // length and lowers the order by one. A scale factor is applied here, before the
    // recombination, which is linear and so carries it through.
    run_complex<Kind::interleaved, Direction::forward>(*context, as_complex(source), bins, order, work);
    // The reals 1, 2, 3, 4 would give bin 0 = (4, 6), hence a sum of 10 and an alternating sum of
    // -2. The latter, the last bin, is real and takes the place of the imaginary part of bin 0.
    // The recombination below leaves bin 0 alone.
    bins[0] = {bins[0].re + bins[0].im, bins[0].re - bins[0].im};
    qpo_fft_real_post_fwd(bins, Index{1} << order, context->forward_recombination);
  });
}

template <class R>
Status qpo_fft_inv_real_nyq_second(const R* source, R* destination, const FftContext<R>* context, void* buffer) {
  return checked<Kind::real>(source, destination, context, buffer, [&](R* work) {
    if (context->order > highest_direct_real_order) {
      return invert_recombined(*context, source, source[1], destination, work);
    }
    run_codelet<Kind::real, Direction::inverse>(*context, source, destination, context->order);
  });
}

template <class R>
Status qpo_fft_inv_real_cplx_half(const R* source, R* destination, const FftContext<R>* context, void* buffer) {
  return checked<Kind::real>(source, destination, context, buffer, [&](R* work) {
    const Int n = Int{1} << context->order;
    if (context->order > highest_direct_real_order) {
      // The source has n / 2 + 1 complex bins, so the real part of the last one is at index n. The
      // imaginary parts of the first and last bins are not read.
      return invert_recombined(*context, source, source[n], destination, work);
    }
    // The source is const, so the bins are rearranged in the destination and the codelet then
    // works in place.
    if (source != destination) qpo_copy(source, destination, n);
    // Brings the last bin to where the codelet expects it: for n = 8, source[8] goes to
    // destination[1]. A transform of one real has no such bin and no second element to write.
    if (n > 1) destination[1] = source[n];
    run_codelet<Kind::real, Direction::inverse>(*context, destination, destination, context->order);
  });
}

// The entry points are templates defined in a source file, so a precision can be linked against
// only if it is instantiated here.
#define RYN_INSTANTIATE(R)                                                                            \
  template Status qpo_fft<R>(Direction, const Complex<R>*, Complex<R>*, const FftContext<R>*, void*); \
  template Status qpo_fft_split<R>(Direction, Split<const R>, Split<R>, const FftContext<R>*, void*); \
  template Status qpo_fft_fwd_real_nyq_second(const R*, R*, const FftContext<R>*, void*);             \
  template Status qpo_fft_inv_real_nyq_second(const R*, R*, const FftContext<R>*, void*);             \
  template Status qpo_fft_inv_real_cplx_half(const R*, R*, const FftContext<R>*, void*);
RYN_INSTANTIATE(float)
RYN_INSTANTIATE(double)

}  // namespace ryn::qpo
