// Sizes and tables of the engine for large orders.
#include "qpo/fft/large_plan.h"

#include "qpo/util/twiddles.h"

namespace ryn::qpo {
namespace {

template <class R>
constexpr Int bytes_of_points(Index points) {
  return points * sizeof(Complex<R>);
}

/// The last pass stores only a third of its twiddle factors, so that all of a level's take less room than its data.
template <class R>
Int level_table_bytes(Level<R> level) {
  // Half the size of the data, or rows / 2 complex values for each column. With 16 rows the passes
  // store 3 + 4 = 7 of the 8, with 256 rows 3 + 12 + 48 + 64 = 127 of the 128.
  return sizeof(R) << level.order;
}

// The tables of all levels are kept, so their bytes add up; the levels use the work memory in
// turn, so the largest need counts. Double-precision order 27 splits into 8 + 19, then 19 into 4 +
// 15, which fits the cache.
template <class R>
LargePlan qpo_fft_large_plan_level(Level<R> level) {
  const LargePlan inner = level.is_innermost() ? LargePlan{bytes_of_points<R>(level.columns()) + block_alignment,
                                                           bytes_of_points<R>(level.columns())}
                                               : qpo_fft_large_plan_level(level.inner());
  return {inner.table_bytes + level_table_bytes(level),
          std::max(inner.work_bytes, bytes_of_points<R>(level.rows() * tile_side<R>))};
}

std::byte* qpo_fft_large_bitrev_tables(Int order, Int side_bits, std::byte* area) {
  Int* partners = reinterpret_cast<Int*>(area);
  const Int tiles = Int{1} << (order - 2 * side_bits);
  for (Int j = 0, reversed = 0; j < tiles; ++j, reversed = next_reversed(reversed, tiles)) {
    // With order 20 and 6 side bits there are 256 tiles; tile 1 has the reversal 128, and so the
    // offset 128 * 64 = 8192.
    partners[j] = reversed << side_bits;
  }

  const Int middles = Int{1} << (2 * side_bits - 2);
  Int* pair = partners + tiles;
  Int* const last = pair + middles;
  Int* palindrome = last;
  // Starts at 1, since an entry of 0 ends a list. Pairs grow from the front and palindromes back
  // from the end. With 1024 middles, 496 pairs take 992 entries and 31 palindromes the last 31,
  // which leaves exactly one for the 0 between them.
  for (Int m = 1, reversed = middles / 2; m < middles; ++m, reversed = next_reversed(reversed, middles)) {
    if (m < reversed) {
      *pair++ = 4 * m;
      *pair++ = 4 * reversed;
    } else if (m == reversed) {
      *--palindrome = 4 * m;
    }
  }
  *pair = 0;
  *last = 0;
  return table_at<std::byte>(last + 1);
}

/// The records in the order in which the column passes read them: by group of columns, by pass, by row.
template <class R>
void write_level_records(Level<R> level, SineTable<R> sines, R* next) {
  for (Index group = 0; group < level.columns(); group += tile_side<R>) {
    Index rows = 1;
    // The outer order is 4 or 8, so steps of 2 end exactly on the level's order, and `last` is met
    // once for each group.
    for (Int stage = level.inner_order() + 2; stage <= level.order; stage += 2, rows *= 4) {
      const bool last = stage == level.order;
      for (Index row = 0; row < (last ? rows / 2 : rows); ++row) {
        for (Index column = group; column < group + tile_side<R>; column += lanes_of<R>) {
          next = write_twiddle_record(next, sines, stage, row * level.columns() + column, lanes_of<R>, last ? 2 : 3);
        }
      }
    }
  }
}

template <class R>
std::byte* qpo_fft_large_level_twiddles(FftContext<R>& context, Level<R> level, SineTable<R> sines, int depth,
                                        std::byte* area) {
  if (level.is_innermost()) {
    context.twiddles = reinterpret_cast<R*>(area);
    area = qpo_fft_radix4_twiddles(level.inner_order(), sines, area);
  } else {
    area = qpo_fft_large_level_twiddles(context, level.inner(), sines, depth + 1, area);
  }
  // Inner levels come first in memory, but the entry is chosen by depth, 0 being the outermost, as
  // the engine looks it up.
  context.level_tables[depth] = reinterpret_cast<R*>(area);
  write_level_records(level, sines, reinterpret_cast<R*>(area));
  return area + level_table_bytes(level);
}

}  // namespace

template <class R>
LargePlan qpo_fft_large_plan(Int order) {
  const LargePlan levels = qpo_fft_large_plan_level(Level<R>{order});
  const Int partner_bytes = sizeof(Int) << (order - 2 * tile_bits<R>);
  const Int swap_bytes = padded((tile_size<R> / 4 + 1) * sizeof(Int));
  return {levels.table_bytes + partner_bytes + swap_bytes,
          std::max(levels.work_bytes, bytes_of_points<R>(2 * tile_size<R>))};
}

template <class R>
std::byte* qpo_fft_large_tables(FftContext<R>& context, Int order, SineTable<R> sines, std::byte* area) {
  context.work_bytes = qpo_fft_large_plan<R>(order).work_bytes;
  // The index tables must come first, at the address that the context already holds for them.
  area = qpo_fft_large_bitrev_tables(order, tile_bits<R>, area);
  return qpo_fft_large_level_twiddles(context, Level<R>{order}, sines, 0, area);
}

template LargePlan qpo_fft_large_plan<float>(Int);
template LargePlan qpo_fft_large_plan<double>(Int);
template std::byte* qpo_fft_large_tables(FftContext<float>&, Int, SineTable<float>, std::byte*);
template std::byte* qpo_fft_large_tables(FftContext<double>&, Int, SineTable<double>, std::byte*);

}  // namespace ryn::qpo
