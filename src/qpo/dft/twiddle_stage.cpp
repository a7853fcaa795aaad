// The twiddle stages. A block is a matrix with one row for each sub-transform; every column is multiplied by its
// twiddles, transformed, and stored where it was read.
#include "common/inline_lambda.h"
#include "qpo/dft/stage_radix.h"
#include "qpo/dft/stages.h"

namespace ryn::qpo {
namespace {

/// `twiddled`, with the lanes of column 0 taken from `x`: in a table of rows, column 0 takes no twiddles.
template <class V>
RYN_INLINE V with_column_0_untwiddled(V twiddled, V x, Halves columns) {
  static_assert(V::lanes == 4, "two runs of two columns");
  if (columns.low == 0 && columns.high == 0) return shuffle<4, 1, 6, 3>(twiddled, x);
  if (columns.low == 0) return shuffle<4, 1, 2, 3>(twiddled, x);
  if (columns.high == 0) return shuffle<0, 1, 6, 3>(twiddled, x);
  return twiddled;
}

/// Whether a run of columns takes its twiddles from as many rows of the table: a generic radix has a row of factors for
/// each column unless the columns are blocked, and a run holds several columns in single precision.
template <class Radix, class Source>
constexpr bool twiddles_in_rows = Radix::first_twiddled == 0 && Source::run > 1 && !Source::blocked;

/// Transforms the columns from `first_column` on. The halves of a vector take neighbouring runs of columns of one
/// block; an odd last run of a block is paired with that of the next, so that short rows fill vectors too, and the very
/// last one is done in both. `FromColumn0` is set where the runs of a table of rows start at column 0.
template <bool FromColumn0 = false, class R, class Radix, class Source, class Target>
RYN_FLATTEN void transform_columns(const Factor<R>& level, Radix radix, Index first_column, Source in, Target out) {
  const Source twiddles{level.twiddles};
  const Index m = level.sub_length;
  const Index per_column = radix.size() - Radix::first_twiddled;
  // The rows of a generic single-precision table have the factors of one column each. Row 0 is never read: the lanes
  // of column 0 take the factors of column 1 and then keep their inputs.
  constexpr bool in_rows = twiddles_in_rows<Radix, Source>;
  static_assert(in_rows || !FromColumn0);
  const auto twiddle = [&](Halves columns, int q) RYN_INLINE_LAMBDA {
    const Index t = q - Radix::first_twiddled;
    if constexpr (in_rows) {
      std::array<Index, 2 * Source::run> at;
      for (Index k = 0; k < Source::run; ++k) {
        at[k] = (columns.low + k) * per_column + t;
        at[Source::run + k] = (columns.high + k) * per_column + t;
      }
      if constexpr (FromColumn0) {
        // Runs start at even columns, so column 0 can only be the first of a half.
        if (columns.low == 0) at[0] += per_column;
        if (columns.high == 0) at[Source::run] += per_column;
      }
      return twiddles.get(at);
    } else {
      return twiddles.get(Halves{columns.low * per_column, columns.high * per_column} + t * Source::run);
    }
  };
  const auto transform = [&](Halves at, Halves columns) RYN_INLINE_LAMBDA {
    const auto input = [&](int q) RYN_INLINE_LAMBDA {
      const auto x = in.get(at + q * m);
      if constexpr (FromColumn0) {
        return q == 0 ? x : with_column_0_untwiddled(twiddle(columns, q) * x, x, columns);
      } else {
        return q == 0 ? x : twiddle(columns, q) * x;
      }
    };
    butterfly(radix, input, [&](int k, auto y) RYN_INLINE_LAMBDA { out.put(at + k * m, y); });
  };

  constexpr Index run = Source::run;
  const Index last_run = m - run;
  const bool odd = (m - first_column) / run % 2 == 1;
  Index waiting = -1;
  for (Index base = 0; base < level.block_count * level.length(); base += level.length()) {
    for (Index column = first_column; column < m - run; column += 2 * run) {
      transform(Halves{base + column, base + column + run}, Halves{column, column + run});
    }
    if (odd) {
      if (waiting < 0) {
        waiting = base + last_run;
      } else {
        transform(Halves{waiting, base + last_run}, Halves{last_run, last_run});
        waiting = -1;
      }
    }
  }
  if (waiting >= 0) transform(Halves{waiting, waiting}, Halves{last_run, last_run});
}

/// Transforms column 0 of an odd sub-length, which takes no twiddles.
template <class R, class Radix, class Target>
RYN_FLATTEN void transform_first_column(const Factor<R>& level, Radix radix, const Complex<R>* in, Target out) {
  const Index m = level.sub_length;
  for (Index at = 0; at < level.block_count * level.length(); at += level.length()) {
    butterfly(
        radix, [&](int q) RYN_INLINE_LAMBDA { return load(in + at + q * m, Width<1>{}); },
        [&](int k, auto y) RYN_INLINE_LAMBDA { out.put(at + k * m, y); });
  }
}

template <class R, class Target>
void blocked_stage(const Factor<R>& level, const Complex<R>* in, Target out, Direction direction) {
  with_stage_radix<Chains::single, 3, 4, 5, 7, 11, 13>(
      level, direction, [&](auto radix) { transform_columns(level, radix, 0, Blocked<const Complex<R>>{in}, out); });
}

template <class R, class Target>
void interleaved_stage(const Factor<R>& level, const Complex<R>* in, Target out, Direction direction) {
  const Index first_column = level.sub_length % 2;
  with_stage_radix<Chains::paired, 3, 5, 7, 11, 13>(level, direction, [&](auto radix) {
    using Source = Interleaved<const Complex<R>>;
    if constexpr (twiddles_in_rows<decltype(radix), Source>) {
      if (first_column == 0) return transform_columns<true>(level, radix, 0, Source{in}, out);
    }
    if (first_column == 1) transform_first_column(level, radix, in, out);
    transform_columns(level, radix, first_column, Source{in}, out);
  });
}

template <class R>
bool is_blocked(const Factor<R>& level) {
  return level.sub_length % PlanLimits<R>::block == 0;
}

}  // namespace

template <class R>
void twiddle_stage(const Factor<R>& level, Complex<R>* data, Direction direction) {
  if (level.radix == 2) {
    return radix2_twiddle<R, Direction::forward>(data, data, level.sub_length, level.block_count, level.twiddles);
  }
  if (is_blocked(level)) return blocked_stage(level, data, Blocked<Complex<R>>{data}, direction);
  interleaved_stage(level, data, Interleaved<Complex<R>>{data}, direction);
}

template <class R, class Target>
void last_stage(const Factor<R>& level, const Complex<R>* in, Target spectrum, Direction direction) {
  if (level.radix == 2) return radix2_last_stage(level, in, spectrum);
  if (is_blocked(level)) return blocked_stage(level, in, spectrum, direction);
  interleaved_stage(level, in, spectrum, direction);
}

template void twiddle_stage(const Factor<float>&, ComplexF*, Direction);
template void twiddle_stage(const Factor<double>&, ComplexD*, Direction);

template void last_stage(const Factor<float>&, const ComplexF*, Interleaved<ComplexF>, Direction);
template void last_stage(const Factor<float>&, const ComplexF*, Exchanged<ComplexF>, Direction);
template void last_stage(const Factor<float>&, const ComplexF*, Separate<float>, Direction);
template void last_stage(const Factor<double>&, const ComplexD*, Interleaved<ComplexD>, Direction);
template void last_stage(const Factor<double>&, const ComplexD*, Exchanged<ComplexD>, Direction);
template void last_stage(const Factor<double>&, const ComplexD*, Separate<double>, Direction);

}  // namespace ryn::qpo
