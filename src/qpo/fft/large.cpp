// The engine for data that exceed the cache. It permutes the source into the destination, transforms the rows of the
// resulting matrix one by one, and finishes the columns group by group in the work memory. Until the very last step,
// interleaved data stay in the layout of the work memory.
#include "common/sizes.h"
#include "qpo/fft/engines.h"
#include "qpo/fft/passes.h"
#include "qpo/fft/permutation.h"
#include "qpo/util/vectors.h"

namespace ryn::qpo {
namespace {

/// The layout of the destination between the steps.
template <class R>
BlockSplit<R> unfinished(Complex<R>* data) {
  return {as_reals(data)};
}

template <class R>
Split<R> unfinished(Split<R> data) {
  return data;
}

// Rows.

/// Lane l of result p is element p of the l-th group of `Radix` elements; p is below 4.
template <class R, int Radix, class In>
RYN_INLINE std::array<Run<R>, 4> load_across_groups(In source) {
  auto runs = array_of<4>([&](auto group) {
    if constexpr (is_single<R>) {
      return joined(load_run<4>(source + group * Radix), load_run<4>(source + (group + 4) * Radix));
    } else {
      return load_run<4>(source + group * Radix);
    }
  });
  return transposed_quads(runs.data());
}

/// The first pass over n elements that are in bit-reversed order already. It may run in place.
template <Direction D, int Radix, class R, class In>
RYN_FLATTEN void qpo_fft_plain_radix(In source, BlockSplit<R> work, Index n) {
  for (Index first = 0; first < n; first += Radix * lanes_of<R>) {
    const auto place = [&](int lane) { return work + (first + lane * Radix); };
    auto a = load_across_groups<R, Radix>(source + first);
    if constexpr (Radix == 4) {
      store_short_transforms(butterfly<D>(std::array{a[0], a[2], a[1], a[3]}), place);
    } else {
      auto b = load_across_groups<R, Radix>(source + (first + 4));
      std::array x = {a[0], b[0], a[2], b[2], a[1], b[1], a[3], b[3]};
      store_short_transforms(radix2_butterfly<D, Diagonals::sum_first>(x), place);
    }
  }
}

/// Transforms one row of n elements in bit-reversed order.
template <Direction D, class R, class Data>
void qpo_fft_large_block(Data row, Index n, const R* twiddles, R* work) {
  if constexpr (std::is_same_v<Data, ComplexF*>) {
    if (misalignment(row) == 0) work = as_reals(row);
  }
  const BlockSplit<R> runs{work};
  finish_transform<D>(runs, unfinished(row), n, twiddles, [=](Index offset, Index count) {
    if (first_radix(count) == 4) {
      qpo_fft_plain_radix<D, 4>(row + offset, runs + offset, count);
    } else {
      qpo_fft_plain_radix<D, 8>(row + offset, runs + offset, count);
    }
  });
}

// Columns.

/// Copies the rows of one group of columns from one layout to another.
template <class R, class In, class Out>
RYN_FLATTEN void qpo_fft_block_copy(In from, Index from_stride, Out to, Index to_stride, Index rows) {
  constexpr int lanes = lanes_of<R>;
  for (Index row = 0; row < rows; ++row) {
    const In in = from + row * from_stride;
    const Out out = to + row * to_stride;
    unrolled<tile_side<R> / lanes>([&](auto k) { store_run(out + k * lanes, load_run<lanes>(in + k * lanes)); });
  }
}

/// The last column pass has no third power of its twiddle factor w: it multiplies by w^2 and then by w.
template <Direction D, class R>
RYN_INLINE void two_factor_butterfly(BlockSplit<R> data, Index span, Run<R> w, Run<R> w_squared) {
  auto x = array_of<4>([&](auto q) { return load_run<lanes_of<R>>(data + q * span); });
  auto y1 = twiddled<D>(x[1], w_squared);
  auto y3 = twiddled<D>(x[3], w_squared);
  auto sum = twiddled<D>(x[2] + y3, w);
  auto [second, fourth] = add_quarter_turn<D>(x[0] - y1, twiddled<D>(x[2] - y3, w));
  store_run(data, (x[0] + y1) + sum);
  store_run(data + span, second);
  store_run(data + 2 * span, (x[0] + y1) - sum);
  store_run(data + 3 * span, fourth);
}

/// Its records cover half of the span. In the other half, w is an eighth of a turn further.
template <Direction D, class R>
RYN_FLATTEN void qpo_fft_column_pass_last(BlockSplit<R> data, const R* records, Index span) {
  for (Index j = 0; j < span / 2; j += lanes_of<R>, records += 4 * lanes_of<R>) {
    auto w = record_entry(records, 1);
    auto w_squared = record_entry(records, 2);
    two_factor_butterfly<D>(data + j, span, w, w_squared);
    two_factor_butterfly<D>(data + (j + span / 2), span, times(diagonal_turn<Direction::forward>(w), sqrt_half),
                            Run<R>{w_squared.im, -w_squared.re});
  }
}

/// All passes down one gathered group of columns. Returns the records of the next group.
template <Direction D, class R>
const R* column_passes(BlockSplit<R> group, Index rows, const R* records) {
  const Index n = rows * tile_side<R>;
  Index span = tile_side<R>;
  for (; 4 * span < n; span *= 4) {
    qpo_fft_radix4_pass<D>(group, records, span, n);
    records += 6 * span;
  }
  qpo_fft_column_pass_last<D>(group, records, span);
  return records + 2 * span;
}

/// Transforms data that are in bit-reversed order. Only depth 0 leaves them in their final layout.
template <Direction D, class R, class Data>
void qpo_fft_large_level(const FftContext<R>& context, Data data, Level<R> level, int depth, R* work) {
  const Index rows = level.rows();
  const Index columns = level.columns();
  for (Index r = 0; r < rows; ++r) {
    const Data row = data + r * columns;
    if (level.is_innermost()) {
      qpo_fft_large_block<D>(row, columns, context.twiddles, work);
      if (context.scales(D)) qpo_scale_inplace(context.scale_factor, row, columns);
    } else {
      qpo_fft_large_level<D>(context, row, level.inner(), depth + 1, work);
    }
  }

  constexpr Index width = tile_side<R>;
  const BlockSplit<R> group{work};
  const R* records = context.level_tables[depth];
  for (Index column = 0; column < columns; column += width) {
    qpo_fft_block_copy<R>(unfinished(data + column), columns, group, width, rows);
    records = column_passes<D>(group, rows, records);
    if (depth == 0) {
      qpo_fft_block_copy<R>(group, width, data + column, columns, rows);
    } else {
      qpo_fft_block_copy<R>(group, width, unfinished(data + column), columns, rows);
    }
  }
}

}  // namespace

template <class R, Kind K, Direction D>
void LargeEngine<R, K, D>::qpo_fft_large(const FftContext<R>& context, Source<R, K> source,
                                         Destination<R, K> destination, Int order, R* work) {
  permute(source, destination, order, context.index_tables, work);
  qpo_fft_large_level<D>(context, destination, Level<R>{order}, 0, work);
}

RYN_INSTANTIATE_ENGINE(LargeEngine, float);
RYN_INSTANTIATE_ENGINE(LargeEngine, double);

}  // namespace ryn::qpo
