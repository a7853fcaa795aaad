// The two phases of the four-step method, whole and in slices for the core's threads.
#include "dft/drivers/four_step.h"

#include <atomic>

#include "dft/core/vectors.h"
#include "dft/drivers/lines.h"
#include "frame/core/services.h"
#include "ryn/trans.h"

namespace ryn::dft {
namespace {

/// How the two table entries of w^(rc) meet the value: as one twiddle formed first, or one after the other.
enum class TwiddleOrder { formed_first, in_turn };

/// to[r] = w^(rc) * from[r] for r < n, with far = T(c + r) and near = T(|c - r|). Forward, formed first, that is
/// (far * conj(near)) * from[r]; in turn, conj(near) * (far * from[r]). Backward conjugates the other entry:
/// (conj(far) * near) * from[r], or conj(far) * (near * from[r]).
template <Direction D, TwiddleOrder Order, class C>
RYN_FLATTEN void twiddle_column(const C* table, Index c, Index n, const C* from, C* to) {
  const auto multiply = [=](Index r, auto width, auto near) {
    const auto far = load(table + c + r, width);
    const auto value = load(from + r, width);
    if constexpr (Order == TwiddleOrder::formed_first) {
      const auto twiddle = D == Direction::forward ? far * conj(near) : conj(far) * near;
      store(to + r, twiddle * value);
    } else if constexpr (D == Direction::forward) {
      store(to + r, conj(near) * (far * value));
    } else {
      store(to + r, conj(far) * (near * value));
    }
  };
  const Index diagonal = std::min(c, n);
  sweep<C>(0, diagonal,
           [=](Index r, auto width) { multiply(r, width, reversed(load(table + c - r - (width - 1), width))); });
  sweep<C>(diagonal, n, [=](Index r, auto width) { multiply(r, width, load(table + r - c, width)); });
}

/// The first phase, on a slice of the columns.
template <class R>
struct ColumnPhase {
  using C = Complex<R>;
  static constexpr Blocking blocking{block_width<R>};

  const FourStepRecord& data;
  Direction direction;
  LineTransform transform;
  Index n1;
  Index first_column;
  Index count;

  /// Columns first to first + size - 1 of the slice.
  template <TwiddleOrder Order = TwiddleOrder::formed_first>
  void twiddle(Matrix<C> from, Matrix<C> to, Index first, Index size) const {
    const C* const table = static_cast<const C*>(data.table) + four_step_granule<R>;
    const auto multiply = direction == Direction::forward ? twiddle_column<Direction::forward, Order, C>
                                                          : twiddle_column<Direction::backward, Order, C>;
    for (Index v = 0; v < size; ++v) multiply(table, first_column + first + v, n1, from.column(v), to.column(v));
  }

  /// Into the work matrix, as columns. No failure stops it; the statuses are combined. The two table entries of each
  /// twiddle multiply the value in turn, where the other forms multiply it by their product.
  Int dft_four_step_columns(Lines<const C> columns, C* matrix, Matrix<C> buffer) const {
    Int status = status_ok;
    for_each_block(count, blocking, [&](Index first, Index size) {
      gather(columns, first, size, buffer);
      status |= transform.on_all(buffer, size);
      twiddle<TwiddleOrder::in_turn>(buffer, buffer, first, size);
      scatter(buffer, Lines<C>{matrix, n1, data.ld2, 1}, first, size);
      return status_ok;
    });
    return status;
  }

  /// Into the work matrix, or else into the output, one column after the other.
  Int out_of_place(const C* source, Index stride, C* destination) const {
    const auto block = work_block<C>(CheckedSize(std::min(count, blocking.width)) * data.ld1);
    if (!block) return status_no_memory;
    const Matrix buffer(block.get(), data.ld1);
    const Lines<const C> columns{source, n1, stride, 1};
    if (data.avoid_workspace == 0) return dft_four_step_columns(columns, destination, buffer);
    return for_each_block(count, blocking, [&](Index first, Index size) {
      gather(columns, first, size, buffer);
      const Int status = transform.on_each(buffer, size);
      if (status == status_ok) twiddle(buffer, {destination + first * n1, n1}, first, size);
      return status;
    });
  }

  /// On an array that has been transposed.
  Int in_place(C* array) const {
    return for_each_block(count, blocking, [&](Index first, Index size) {
      const Matrix columns(array + first * n1, n1);
      const Int status = transform.on_each(columns, size);
      if (status == status_ok) twiddle(columns, columns, first, size);
      return status;
    });
  }
};

/// Transforms and scales the lines in `buffer`, and stores them as lines first to first + size - 1 of `out`.
template <class R>
Int finish_rows(Matrix<Complex<R>> buffer, Lines<Complex<R>> out, Index first, Index size, R scale,
                LineTransform transform) {
  for (Index v = 0; v < size; ++v) {
    if (const Int status = transform(buffer.column(v))) return status;
    apply_scale(out.length, scale, buffer.column(v));
  }
  scatter(buffer, out, first, size);
  return status_ok;
}

/// The second phase, where the first has worked in the output.
template <class R>
Int rows_in_place(Lines<Complex<R>> rows, Index count, Index buffer_distance, R scale, LineTransform transform) {
  const auto block = work_block<Complex<R>>(CheckedSize(std::min(count, block_width<R>)) * buffer_distance);
  if (!block) return status_no_memory;
  const Matrix buffer(block.get(), buffer_distance);
  return for_each_block(count, {block_width<R>}, [&](Index first, Index size) {
    gather(rows, first, size, buffer);
    return finish_rows(buffer, rows, first, size, scale, transform);
  });
}

/// The record's work matrix while no other computation holds it, and else one of its own.
template <class C>
class WorkMatrix {
 public:
  explicit WorkMatrix(FourStepRecord& data) : data_(data), shared_(busy() == 0 && exchange_busy(1) == 0) {
    if (!shared_) private_ = work_block<C>(CheckedSize(data.n1) * data.ld2, record_alignment);
  }

  ~WorkMatrix() {
    if (shared_) exchange_busy(0);
  }

  C* get() const { return shared_ ? static_cast<C*>(data_.work_matrix) : private_.get(); }

 private:
  std::atomic_ref<Int> busy() const { return std::atomic_ref(data_.busy); }

  Int exchange_busy(Int value) {
    ryn_serv_lock(&data_.lock);
    const Int before = busy().exchange(value);
    ryn_serv_unlock(&data_.lock);
    return before;
  }

  FourStepRecord& data_;
  bool shared_;
  WorkBlock<C> private_;
};

/// Runs phase(transform) with the routine of a child, and a work block for it.
template <class R, class Phase>
Int with_child(const Descriptor& child, Direction direction, Phase phase) {
  const auto work = child.dim_work_bytes > 0 ? work_block<std::byte>(child.dim_work_bytes) : nullptr;
  if (child.dim_work_bytes > 0 && !work) return status_no_memory;
  return phase(complex_transform<R>(child, direction, work.get()));
}

/// `matrix` is where the phases meet: a work matrix, or the output.
template <class R>
Int run_phases(const Complex<R>* in, Complex<R>* matrix, Complex<R>* out, const FourStepRecord& data,
               Direction direction, R scale) {
  const Int status = with_child<R>(*data.child1, direction, [&](LineTransform transform) {
    const ColumnPhase<R> phase{data, direction, transform, data.n1, 0, data.n2};
    return in == matrix ? phase.in_place(matrix) : phase.out_of_place(in, data.n2, matrix);
  });
  if (status != status_ok) return status;

  return with_child<R>(*data.child2, direction, [&](LineTransform transform) {
    const Lines<Complex<R>> rows{out, data.n2, data.n1, 1};
    if (matrix == out) return rows_in_place(rows, data.n1, data.ld2, scale, transform);
    return for_each_block(data.n1, {block_width<R>}, [&](Index first, Index size) {
      return finish_rows<R>({matrix + first * data.ld2, data.ld2}, rows, first, size, scale, transform);
    });
  });
}

template <class R>
Int four_step(const Complex<R>* in, Complex<R>* out, const Descriptor& record, Direction direction) {
  FourStepRecord& data = *static_cast<FourStepRecord*>(record.cleanup_armed);
  const R scale = commit_scale<R>(record, direction);
  if (data.avoid_workspace == 0) {
    const WorkMatrix<Complex<R>> matrix(data);
    return matrix.get() != nullptr ? run_phases(in, matrix.get(), out, data, direction, scale) : status_no_memory;
  }
  if (in == out) {
    constexpr auto transpose = by_precision<R>(ryn_trans_avx_ryn_cimatcopy, ryn_trans_avx_ryn_zimatcopy);
    transpose('C', 'T', data.n2, data.n1, one<Complex<R>>, out, data.n2, data.n1);
  }
  return run_phases(in, out, out, data, direction, scale);
}

template <class R>
Int slice_of_columns(const Descriptor& descriptor, Complex<R>* source, Index stride, Complex<R>* destination,
                     const ColumnPhase<R>& phase) {
  const bool transposed = phase.data.avoid_workspace != 0 && is_in_place(descriptor);
  return transposed ? phase.in_place(source) : phase.out_of_place(source, stride, destination);
}

Direction direction_of(Int sign) { return sign == 1 ? Direction::forward : Direction::backward; }

}  // namespace

template <class R, Direction D>
Int dft_four_step(const void* src, void* dst, const Descriptor* record, void* /*work*/) {
  return four_step(static_cast<const Complex<R>*>(src), static_cast<Complex<R>*>(dst), *record, D);
}

template Int dft_four_step<float, Direction::forward>(const void*, void*, const Descriptor*, void*);
template Int dft_four_step<float, Direction::backward>(const void*, void*, const Descriptor*, void*);

template Int dft_four_step<double, Direction::forward>(const void*, void*, const Descriptor*, void*);
template Int dft_four_step<double, Direction::backward>(const void*, void*, const Descriptor*, void*);

RYN_API Int ryn_dft_avx_xc_4step_1_2(const Descriptor* descriptor, Int n1, Int source_stride, ComplexF* source,
                                     ComplexF* destination, RecordRoutine routine, Int count, void* work,
                                     const FourStepRecord* record, Int first, Int direction) {
  return slice_of_columns<float>(*descriptor, source, source_stride, destination,
                                 {*record, direction_of(direction), {routine, record->child1, work}, n1, first, count});
}

RYN_API Int ryn_dft_avx_xz_4step_1_2(const Descriptor* descriptor, Int n1, Int source_stride, ComplexD* source,
                                     ComplexD* destination, RecordRoutine routine, Int count, void* work,
                                     const FourStepRecord* record, Int first, Int direction) {
  return slice_of_columns<double>(
      *descriptor, source, source_stride, destination,
      {*record, direction_of(direction), {routine, record->child1, work}, n1, first, count});
}

RYN_API Int ryn_dft_avx_xc_4step_3(ComplexF* base, Int stride, Int length, Int buffer_distance, RecordRoutine routine,
                                   Int count, const Descriptor* child, void* work, float scale) {
  return rows_in_place<float>({base, length, stride, 1}, count, buffer_distance, scale, {routine, child, work});
}

RYN_API Int ryn_dft_avx_xz_4step_3(ComplexD* base, Int stride, Int length, Int buffer_distance, RecordRoutine routine,
                                   Int count, const Descriptor* child, void* work, double scale) {
  return rows_in_place<double>({base, length, stride, 1}, count, buffer_distance, scale, {routine, child, work});
}

}  // namespace ryn::dft
