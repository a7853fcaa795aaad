// The FFT method in one dimension: the operands are brought into contiguous buffers, x reversed for a correlation, and
// the signal-processing layer's linear convolution forms the whole result, from which the window is copied.
//
// Complex data take four real convolutions of the separated parts. Where the convolution may transform, and where it
// sums directly, is the linear convolution's choice; these entries have no threshold of their own.
#include <cstdint>
#include <type_traits>

#include "common/scalar.h"
#include "common/scratch.h"
#include "common/views.h"
#include "conv/entries.h"
#include "conv/validate.h"
#include "qpo/convolution/convolution.h"

namespace ryn::conv {
namespace {

constexpr Int buffer_alignment = 128;

template <class R>
using Buffer = MallocScratch<R>;

/// Element i of the window's source in the full result: correlations are computed with x reversed, so lag t lies at
/// t + xshape - 1.
Index full_index(Job job, Int xshape, Int start, Int decimation, Index k) {
  const std::int64_t origin = job == Job::correlate ? std::int64_t{start} + xshape - 1 : start;
  return static_cast<Index>(origin + k * std::int64_t{decimation});
}

/// Copies n elements of a strided operand, in order or reversed, as values of type R. `part` picks what is copied.
template <class R, class T, class Part>
void gather(const T* data, Int stride, Int n, bool reverse, R* buffer, Part part) {
  const ConstStrided<T> v = walk(data, n, stride);
  for (Index i = 0; i < n; ++i) buffer[reverse ? n - 1 - i : i] = static_cast<R>(part(v[i]));
}

/// The operand itself where its elements are already those of the computation, else null.
template <class R, class T>
auto in_place_or_null(T* data) {
  using Computed = std::conditional_t<std::is_const_v<T>, const R, R>;
  if constexpr (std::is_same_v<std::remove_const_t<T>, R>) {
    return static_cast<Computed*>(data);
  } else {
    return static_cast<Computed*>(nullptr);
  }
}

constexpr auto whole = [](auto value) { return value; };
constexpr auto real_part = [](auto value) { return value.re; };
constexpr auto imaginary_part = [](auto value) { return value.im; };

/// Real data of type T, computed in R. A unit-stride operand of the same type is read in place, except x of a
/// correlation, which is reversed; a window that is the whole contiguous result is computed in place.
template <class T, class R>
Int convolve_real(Job job, RYN_CONV_1D_PARAMETERS(T)) {
  if (const Int status = check_1d_arguments(job, x, xshape, y, yshape, z, zshape, zstride, start, decimation)) {
    return status;
  }
  constexpr bool widens = !std::is_same_v<T, R>;
  const bool reverse = job == Job::correlate;
  const std::int64_t full = std::int64_t{xshape} + yshape - 1;

  Buffer<R> x_buffer;
  const R* first = in_place_or_null<R>(x);
  if (widens || reverse || xstride != 1) {
    x_buffer = Buffer<R>(xshape, buffer_alignment);
    if (!x_buffer) return conv_status_no_work_memory;
    gather(x, xstride, xshape, reverse, x_buffer.data(), whole);
    first = x_buffer.data();
  }
  Buffer<R> y_buffer;
  const R* second = in_place_or_null<R>(y);
  if (widens || ystride != 1) {
    y_buffer = Buffer<R>(yshape, buffer_alignment);
    if (!y_buffer) return conv_status_no_work_memory;
    gather(y, ystride, yshape, false, y_buffer.data(), whole);
    second = y_buffer.data();
  }
  const bool in_place = !widens && zstride == 1 && zshape == full;
  Buffer<R> result;
  R* destination = in_place ? in_place_or_null<R>(z) : nullptr;
  if (!in_place) {
    result = Buffer<R>(full, buffer_alignment);
    if (!result) return conv_status_no_work_memory;
    destination = result.data();
  }
  if (qpo::qpo_conv_linear(first, xshape, second, yshape, destination) != 0) return conv_status_transform_failed;
  if (!in_place) {
    const Strided<T> out = walk(z, zshape, zstride);
    for (Index k = 0; k < zshape; ++k) {
      out[k] = static_cast<T>(destination[full_index(job, xshape, start, decimation, k)]);
    }
  }
  return conv_status_ok;
}

/// Complex data of type T, computed in the real type R: (a + ib) * (c + id) as the four real convolutions ac, bd, ad
/// and bc, combined in that order. Every operand is copied and the whole result formed before z is written.
template <class T, class R>
Int convolve_complex(Job job, RYN_CONV_1D_PARAMETERS(T)) {
  if (const Int status = check_1d_arguments(job, x, xshape, y, yshape, z, zshape, zstride, start, decimation)) {
    return status;
  }
  const std::int64_t full = std::int64_t{xshape} + yshape - 1;
  const Buffer<R> x_re(xshape, buffer_alignment);
  if (!x_re) return conv_status_no_work_memory;
  const Buffer<R> x_im(xshape, buffer_alignment);
  if (!x_im) return conv_status_no_work_memory;
  const Buffer<R> y_re(yshape, buffer_alignment);
  if (!y_re) return conv_status_no_work_memory;
  const Buffer<R> y_im(yshape, buffer_alignment);
  if (!y_im) return conv_status_no_work_memory;
  const Buffer<R> re(full, buffer_alignment);
  if (!re) return conv_status_no_work_memory;
  const Buffer<R> im(full, buffer_alignment);
  if (!im) return conv_status_no_work_memory;
  const Buffer<R> scratch(full, buffer_alignment);
  if (!scratch) return conv_status_no_work_memory;

  const bool reverse = job == Job::correlate;
  gather(x, xstride, xshape, reverse, x_re.data(), real_part);
  gather(x, xstride, xshape, reverse, x_im.data(), imaginary_part);
  gather(y, ystride, yshape, false, y_re.data(), real_part);
  gather(y, ystride, yshape, false, y_im.data(), imaginary_part);
  const auto convolve = [&](const Buffer<R>& a, const Buffer<R>& b, const Buffer<R>& out) {
    return qpo::qpo_conv_linear(a.data(), xshape, b.data(), yshape, out.data()) == 0;
  };
  if (!convolve(x_re, y_re, re) || !convolve(x_im, y_im, scratch)) return conv_status_transform_failed;
  for (Index j = 0; j < full; ++j) re[j] = re[j] - scratch[j];
  if (!convolve(x_re, y_im, im) || !convolve(x_im, y_re, scratch)) return conv_status_transform_failed;
  for (Index j = 0; j < full; ++j) im[j] = im[j] + scratch[j];

  using Part = RealOf<T>;
  const Strided<T> out = walk(z, zshape, zstride);
  for (Index k = 0; k < zshape; ++k) {
    const Index j = full_index(job, xshape, start, decimation, k);
    out[k] = {static_cast<Part>(re[j]), static_cast<Part>(im[j])};
  }
  return conv_status_ok;
}

/// T and S as in entries.h; the linear convolution runs on reals of S's precision.
template <class T, class S>
Int convolve_1d(Job job, RYN_CONV_1D_PARAMETERS(T)) {
  if constexpr (is_complex<T>) {
    return convolve_complex<T, RealOf<S>>(job, x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape,
                                          decimation);
  } else {
    return convolve_real<T, S>(job, x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape, decimation);
  }
}

}  // namespace

template <class T, class S>
Int conv_fft_1d_correlate(RYN_CONV_1D_PARAMETERS(T)) {
  return convolve_1d<T, S>(Job::correlate, x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape,
                           decimation);
}

template <class T, class S>
Int conv_fft_1d_convolve(RYN_CONV_1D_PARAMETERS(T)) {
  return convolve_1d<T, S>(Job::convolve, x, xstride, y, ystride, z, zstride, xshape, yshape, start, zshape,
                           decimation);
}

#define RYN_CONV_FFT_1D(T, S)                                          \
  template Int conv_fft_1d_correlate<T, S>(RYN_CONV_1D_PARAMETERS(T)); \
  template Int conv_fft_1d_convolve<T, S>(RYN_CONV_1D_PARAMETERS(T));
RYN_CONV_FOR_EACH_PAIR(RYN_CONV_FFT_1D)
#undef RYN_CONV_FFT_1D

}  // namespace ryn::conv
