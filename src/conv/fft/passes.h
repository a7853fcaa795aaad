// The passes of the FFT method in several dimensions, run on the core's threads through `ryn_conv_do_parallel`.
//
// A pass fills a record in the starter's frame; the core calls its body once for every thread index and returns when
// all have returned, so the next pass sees everything. A body covers the indices floor(ithr m / nthr) up to
// floor((ithr + 1) m / nthr) of its range of m. Flat passes range over the elements of a buffer; a box copy ranges over
// dimension 2 of a box of dimensions 0 to 2, and runs dimension 1 and then 0 inside. Every copy between a transform
// buffer, an operand, the work area and z is a box copy: along each dimension its elements lie at offsets
// start + j * step on both sides.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>

#include "common/scalar.h"
#include "frame/core/conv.h"

namespace ryn::conv {

/// The part of a range of m indices that falls to thread ithr of nthr.
struct ThreadRange {
  Index begin;
  Index end;
};

inline ThreadRange thread_range(std::uint32_t ithr, std::uint32_t nthr, std::uint64_t m) {
  const auto bound = [&](std::uint64_t k) { return static_cast<Index>(k * m / nthr); };
  return {bound(ithr), bound(std::uint64_t{ithr} + 1)};
}

/// Starts one pass of `Body` on `record`.
template <auto Body, class Record>
void run_pass(Record& record) {
  ryn_conv_do_parallel([](std::uint32_t ithr, std::uint32_t nthr,
                          void* context) { Body(ithr, nthr, *static_cast<const Record*>(context)); },
                       &record);
}

/// The element of type To that stands for `value`: parts are converted, a real value gets a zero imaginary part, and
/// a complex value that is stored as a real keeps its real part.
template <class To, class From>
To convert(const From& value) {
  using Part = RealOf<To>;
  if constexpr (is_complex<To> && is_complex<From>) {
    return {static_cast<Part>(value.re), static_cast<Part>(value.im)};
  } else if constexpr (is_complex<To>) {
    return {static_cast<Part>(value), Part{0}};
  } else if constexpr (is_complex<From>) {
    return static_cast<To>(value.re);
  } else {
    return static_cast<To>(value);
  }
}

template <class T>
struct ZeroFillRecord {
  T* buffer;
  std::uint64_t count;
};

template <class T>
void conv_fft_nd_zero_fill_body(std::uint32_t ithr, std::uint32_t nthr, const ZeroFillRecord<T>& record) {
  const ThreadRange range = thread_range(ithr, nthr, record.count);
  std::fill(record.buffer + range.begin, record.buffer + range.end, T{});
}

/// Sets every element of `buffer` to zero.
template <class T>
void conv_fft_nd_zero_fill(T* buffer, std::uint64_t count) {
  ZeroFillRecord<T> record = {buffer, count};
  run_pass<conv_fft_nd_zero_fill_body<T>>(record);
}

template <class R>
struct ProductRecord {
  const Complex<R>* x;
  Complex<R>* y;
  std::uint64_t count;
};

/// y[i] = x[i] y[i], each part from two rounded products; neither factor is conjugated.
template <class R>
void conv_fft_nd_multiply_spectra_body(std::uint32_t ithr, std::uint32_t nthr, const ProductRecord<R>& record) {
  const ThreadRange range = thread_range(ithr, nthr, record.count);
  for (Index i = range.begin; i < range.end; ++i) {
    const Complex<R> a = record.x[i];
    const Complex<R> b = record.y[i];
    const R re_re = a.re * b.re;
    const R im_im = a.im * b.im;
    const R re_im = a.re * b.im;
    const R im_re = a.im * b.re;
    record.y[i] = {re_re - im_im, re_im + im_re};
  }
}

template <class R>
void conv_fft_nd_multiply_spectra(const Complex<R>* x, Complex<R>* y, std::uint64_t count) {
  ProductRecord<R> record = {x, y, count};
  run_pass<conv_fft_nd_multiply_spectra_body<R>>(record);
}

/// Where index j of each dimension lies in an array: start + j * step, in elements.
struct Axis {
  Index start;
  Index step;
};

using Axes = std::array<Axis, 7>;

/// Dense axes of the given strides.
inline Axes dense_axes(Int rank, const Index* strides) {
  Axes axes{};
  for (Int d = 0; d < rank; ++d) axes[d] = {0, strides[d]};
  return axes;
}

/// A copy of a box of `count` elements per dimension from `source` into `destination`, converted.
template <class To, class From>
struct BoxCopy {
  std::array<Index, 7> count;
  Axes to;
  Axes from;
};

template <class To, class From>
struct BoxRecord {
  const BoxCopy<To, From>* copy;
  To* to;
  const From* from;
};

/// Copies the planes j of dimension 2 in [first, end) of a box, dimension 0 innermost.
template <class To, class From>
void copy_planes(const BoxCopy<To, From>& c, Int dimensions, To* to, const From* from, Index first, Index end) {
  const auto offset = [](const Axis& axis, Index j) { return axis.start + j * axis.step; };
  const Index rows = dimensions > 1 ? c.count[1] : 1;
  for (Index j2 = first; j2 < end; ++j2) {
    To* const to_plane = dimensions > 2 ? to + offset(c.to[2], j2) : to;
    const From* const from_plane = dimensions > 2 ? from + offset(c.from[2], j2) : from;
    for (Index j1 = 0; j1 < rows; ++j1) {
      To* const to_row = dimensions > 1 ? to_plane + offset(c.to[1], j1) : to_plane;
      const From* const from_row = dimensions > 1 ? from_plane + offset(c.from[1], j1) : from_plane;
      for (Index j0 = 0; j0 < c.count[0]; ++j0) {
        to_row[offset(c.to[0], j0)] = convert<To>(from_row[offset(c.from[0], j0)]);
      }
    }
  }
}

template <class To, class From>
void copy_box_body(std::uint32_t ithr, std::uint32_t nthr, const BoxRecord<To, From>& record) {
  const ThreadRange range = thread_range(ithr, nthr, static_cast<std::uint64_t>(record.copy->count[2]));
  copy_planes(*record.copy, 3, record.to, record.from, range.begin, range.end);
}

/// Walks `dimensions` dimensions of the copy: three are one parallel pass, one or two are copied on the calling
/// thread, and each index of a higher dimension, in increasing order, walks those below it.
template <class To, class From>
void copy_box(const BoxCopy<To, From>& c, Int dimensions, To* to, const From* from) {
  if (dimensions == 3) {
    BoxRecord<To, From> record = {&c, to, from};
    run_pass<copy_box_body<To, From>>(record);
  } else if (dimensions < 3) {
    copy_planes(c, dimensions, to, from, 0, 1);
  } else {
    const Int d = dimensions - 1;
    for (Index j = 0; j < c.count[d]; ++j) {
      copy_box(c, d, to + (c.to[d].start + j * c.to[d].step), from + (c.from[d].start + j * c.from[d].step));
    }
  }
}

}  // namespace ryn::conv
