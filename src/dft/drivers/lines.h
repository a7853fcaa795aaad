// The one thing that all drivers do: run a record's routine on many lines of an array. A routine wants a contiguous
// vector, so strided lines are gathered into a buffer, a block at a time, transformed there and scattered again.
#pragma once

#include <algorithm>
#include <bit>

#include "common/views.h"
#include "dft/core/words.h"
#include "trans/block_copy.h"

namespace ryn::dft {

/// Vectors of one length: element j of line v is data[v * distance + j * stride].
template <class T>
struct Lines {
  T* data;
  Index length;
  Index stride;
  Index distance = 0;

  operator Lines<const T>() const { return {data, length, stride, distance}; }
  T* line(Index v) const { return data + v * distance; }
  bool contiguous() const { return stride == 1; }
};

template <class T>
using ConstLines = std::type_identity_t<Lines<const T>>;

/// The first two dimensions of an array.
template <class T>
struct Plane {
  T* data;
  Index stride1;
  Index stride2;

  operator Plane<const T>() const { return {data, stride1, stride2}; }
  Lines<T> along_first(Index length) const { return {data, length, stride1, stride2}; }
  Lines<T> along_second(Index length) const { return {data, length, stride2, stride1}; }

  /// The plane that starts at position i of the first dimension.
  Plane from(Index i) const { return {data + i * stride1, stride1, stride2}; }
};

template <class T>
using ConstPlane = std::type_identity_t<Plane<const T>>;

/// A routine with the arguments that it always gets.
struct LineTransform {
  RecordRoutine routine;
  const Descriptor* record;
  void* work;

  Index length() const { return record->first_length; }
  Int operator()(const void* src, void* dst) const { return routine(src, dst, record, work); }
  Int operator()(void* line) const { return routine(line, line, record, work); }

  /// The columns of a buffer, up to the first that fails.
  template <class T>
  Int on_each(Matrix<T> buffer, Index count) const {
    for (Index v = 0; v < count; ++v) {
      if (const Int status = (*this)(buffer.column(v))) return status;
    }
    return status_ok;
  }

  /// All of them, whatever happens. Returns the bitwise or of their statuses.
  template <class T>
  Int on_all(Matrix<T> buffer, Index count) const {
    Int status = status_ok;
    for (Index v = 0; v < count; ++v) status |= (*this)(buffer.column(v));
    return status;
  }
};

template <class R>
LineTransform complex_transform(const Descriptor& record, Direction direction, void* work) {
  return {record.*complex_routine<R>[direction], &record, work};
}

template <class R>
LineTransform real_transform(const Descriptor& record, Direction direction, void* work) {
  return {record.*real_routine<R>[direction], &record, work};
}

/// A buffer of reals as one of complex values, or the reverse.
template <class To, class From>
Matrix<To> viewed_as(Matrix<From> buffer) {
  return {reinterpret_cast<To*>(buffer.data), buffer.ld * parts_of<From> / parts_of<To>};
}

/// Lines first to first + count - 1 into the columns of a buffer.
template <class T, class B>
void gather(Lines<T> from, Index first, Index count, Matrix<B> buffer) {
  const auto to = viewed_as<std::remove_const_t<T>>(buffer);
  trans::dft_gather(from.length, count, to.data, to.ld, from.line(first), from.stride, from.distance);
}

template <class T, class B>
void scatter(Matrix<B> buffer, Lines<T> to, Index first, Index count) {
  const auto from = viewed_as<const T>(buffer);
  trans::dft_scatter(to.length, count, from.data, from.ld, to.line(first), to.stride, to.distance);
}

/// How many adjacent complex lines make a block: 128 bytes at each position.
template <class T>
inline constexpr Index block_width = is_single<T> ? 16 : 8;

/// How the lines left over by the full blocks are grouped: as one, in falling powers of two, or not at all.
enum class Tail { whole, halving, singly };

/// What becomes of the block in which a routine fails. Its status ends the pass in every case.
enum class OnFailure {
  drop,             ///< It stops there, and is not written.
  finish_and_drop,  ///< Its other lines are still transformed, and their statuses combined.
  write_if_alone,   ///< A block of one line is written as the routine left it.
};

struct Blocking {
  Index width = 1;
  Tail tail = Tail::whole;
  OnFailure on_failure = OnFailure::drop;
};

inline constexpr Blocking one_by_one{};
inline constexpr Blocking one_by_one_written{.on_failure = OnFailure::write_if_alone};

/// Calls body(first, size) on the blocks of `count` lines, up to the first that fails.
template <class Body>
Int for_each_block(Index count, Blocking blocking, Body body) {
  for (Index first = 0, size; first < count; first += size) {
    size = std::min(blocking.width, count - first);
    if (size < blocking.width && blocking.tail == Tail::halving) size = std::bit_floor<std::size_t>(size);
    if (size < blocking.width && blocking.tail == Tail::singly) size = 1;
    if (const Int status = body(first, size)) return status;
  }
  return status_ok;
}

/// Every line goes through the buffer. `In` and `Out` are whatever `gather` and `scatter` accept.
template <class In, class Out, class B>
Int transform_blocks(In in, Out out, Index count, Matrix<B> buffer, Blocking blocking, LineTransform transform) {
  return for_each_block(count, blocking, [&](Index first, Index size) {
    gather(in, first, size, buffer);
    const bool finish = blocking.on_failure == OnFailure::finish_and_drop;
    const Int status = finish ? transform.on_all(buffer, size) : transform.on_each(buffer, size);
    if (status == status_ok || (size == 1 && blocking.on_failure == OnFailure::write_if_alone)) {
      scatter(buffer, out, first, size);
    }
    return status;
  });
}

/// Line by line, copying no side that is contiguous. Strided output needs `scratch`. Without it, strided input is
/// gathered into the output.
template <class In, class Out, class B>
Int transform_lines(Lines<In> in, Lines<Out> out, Index count, B* scratch, LineTransform transform,
                    Blocking blocking = one_by_one) {
  if (!out.contiguous()) return transform_blocks(in, out, count, Matrix(scratch, 0), blocking, transform);
  return for_each_block(count, one_by_one, [&](Index v, Index) {
    if (in.contiguous()) return transform(in.line(v), out.line(v));
    B* const staging = scratch != nullptr ? scratch : reinterpret_cast<B*>(out.line(v));
    gather(in, v, 1, Matrix(staging, 0));
    return transform(staging, out.line(v));
  });
}

/// The same with a scratch of `size` elements, which is obtained only if `needed`.
template <class B, class In, class Out>
Int transform_lines_with_scratch(bool needed, CheckedSize size, Lines<In> in, Lines<Out> out, Index count,
                                 LineTransform transform, Blocking blocking = one_by_one) {
  const WorkBlock<B> scratch = needed ? work_block<B>(size) : nullptr;
  if (needed && !scratch) return status_no_memory;
  return transform_lines(in, out, count, scratch.get(), transform, blocking);
}

/// `transform_blocks` with a buffer of its own, whose columns hold `distance` elements.
template <class B, class In, class Out>
Int transform_buffered(In in, Out out, Index count, Index distance, Blocking blocking, LineTransform transform) {
  const auto buffer = work_block<B>(CheckedSize(blocking.width) * distance);
  if (!buffer) return status_no_memory;
  return transform_blocks(in, out, count, Matrix(buffer.get(), distance), blocking, transform);
}

/// Complex lines in blocks of `width`, a power of two.
template <class C>
Int dft_column_pass(ConstLines<C> in, Lines<C> out, Index count, Index width, LineTransform transform) {
  return transform_buffered<C>(in, out, count, out.length, {width, Tail::halving}, transform);
}

/// Lines that are not adjacent gain nothing from a full block.
template <class C>
Index block_width_for(Index distance) {
  return distance == 1 ? block_width<C> : 8;
}

/// How many complex values the spectrum of n reals has.
constexpr Index half_length(Index n) { return n / 2 + 1; }

inline bool is_ccs(const Descriptor& record) { return record.packed_format == PackedFormat::ccs; }

/// How many reals its packed spectrum has.
inline Index packed_length(const Descriptor& record) {
  return is_ccs(record) ? 2 * half_length(record.first_length) : record.first_length;
}

/// How many reals of scratch are set aside for it.
inline CheckedSize packed_room(const Descriptor& record) {
  return CheckedSize(record.first_length) + (is_ccs(record) ? 2 : 0);
}

/// An exported share of a pass out of place: `pass` takes the lines of `in` and `out` from their strides and distances,
/// and transforms them with the routine of `record`. The macro needs the parameter lists of "ryn/dft_drivers.h".
#define RYN_SHARE_PASS_OUT_ENTRY(name, In, Out, pass)                                                             \
  RYN_API void name(RYN_SHARE_PASS_OUT_PARAMETERS(In, Out)) {                                                     \
    *status =                                                                                                     \
        pass({in, *in_stride, *in_distance}, {out, *out_stride, *out_distance}, *count, {routine, record, work}); \
  }

}  // namespace ryn::dft
