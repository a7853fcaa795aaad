// Triangular and diagonal CSR solves with many right-hand sides, in place. Each method divides in its own way, which
// shows in the last bit. A row with no entry to take for its diagonal divides by zero, and an entry whose column lies
// outside the matrix is skipped.
#include "common/scratch.h"
#include "ryn/spblas/csr_mm.h"
#include "sparse/classic/csr.h"
#include "sparse/classic/csr_mm/tile.h"
#include "sparse/classic/division.h"
#include "sparse/classic/run_time_variant.h"

namespace ryn::classic::csr_mm {
namespace {

constexpr Int work_row_alignment = 128;

/// Of right-hand sides stored by columns, this many share the search for a row's diagonal, and its reciprocal.
constexpr Index strip_width = 2 * gathered_columns;

/// The kernels take it by value: no store to C can change a copy.
template <class T>
struct System {
  Variant v;
  Index m;
  Csr<T> a;
  Int base;
  Matrix<T> c;
  Conjugation<T> op{v.conjugates()};

  /// Row i split at its first entry that is not left of the diagonal, whatever follows.
  RYN_INLINE SplitRow<T> left_part(Index i) const {
    const SparseRow<T> row = a.row(i, base);
    const Index k = first_not_left(row, i);
    return {row.before(k), k < row.size && !v.unit() ? row.values[k] : T{}};
  }

  RYN_INLINE SplitRow<T> split(Index i) const { return split_at_diagonal(v, a.row(i, base), i); }

  RYN_INLINE T reciprocal(T diagonal) const { return v.unit() ? one<T> : quotient(one<T>, op(diagonal)); }

  /// Calls visit(column, value as a factor for segments of type Row) for the entries in turn.
  template <class Row, class Visit>
  RYN_INLINE void for_each_entry(SparseRow<T> row, Visit visit) const {
    for (Index k = 0; k < row.size; ++k) {
      const Index j = row.column(k);
      if (static_cast<std::size_t>(j) < static_cast<std::size_t>(m)) visit(j, op(Row::factor(row.values + k)));
    }
  }

  /// What the unknowns found so far contribute to a row: one running sum, from zero.
  template <class X>
  RYN_INLINE auto known_part(SparseRow<T> row, X x) const {
    typename X::Row sum{};
    for_each_entry<typename X::Row>(row, [&](Index j, auto value) RYN_INLINE_LAMBDA { sum += value * x[j]; });
    return sum;
  }
};

/// Multiplies each row by alpha / d.
template <class T, Layout L>
[[gnu::noinline]] RYN_FLATTEN void solve_diagonal(const System<T> s, Strip<T, L> strip, T alpha) {
  for (Index i = 0; i < s.m; ++i) {
    const T scale = quotient(alpha, s.op(s.left_part(i).diagonal));
    strip.template for_each_tile<1>([&](Index j, auto width) RYN_INLINE_LAMBDA {
      const auto x = strip.tile(s.c, j, width);
      x.store(i, scale * x[i]);
    });
  }
}

/// Forward substitution that gathers a row's sums in `work`, and finishes it with the reciprocal of the diagonal.
template <class T, Layout L>
[[gnu::noinline]] RYN_FLATTEN void substitute_with_work_row(const System<T> s, Strip<T, L> strip, T* work) {
  const auto sums = [=](Index j, auto width) { return Tile<T, Layout::by_rows, width>({work, 0}, j); };
  for (Index i = 0; i < s.m; ++i) {
    const SplitRow<T> row = s.left_part(i);
    const T reciprocal = s.reciprocal(row.diagonal);
    strip.template for_each_tile<one_live_segment>([&](Index j, auto width) RYN_INLINE_LAMBDA {
      sums(j, width).store(0, s.known_part(row.inside, strip.tile(s.c, j, width)));
    });
    strip.template for_each_tile<1>([&](Index j, auto width) RYN_INLINE_LAMBDA {
      const auto x = strip.tile(s.c, j, width);
      auto rest = x[i] - sums(j, width)[0];
      x.store(i, s.v.unit() ? rest : reciprocal * rest);
    });
  }
}

/// Forward substitution for one column, without memory. Real data are divided here.
template <class T, Layout L>
[[gnu::noinline]] RYN_FLATTEN void substitute_column(const System<T> s, Tile<T, L, 1> x) {
  for (Index i = 0; i < s.m; ++i) {
    const SplitRow<T> row = s.left_part(i);
    auto rest = x[i] - s.known_part(row.inside, x);
    if (s.v.unit()) {
      x.store(i, rest);
    } else if constexpr (is_complex<T>) {
      x.store(i, s.reciprocal(row.diagonal) * rest);
    } else {
      x.store(i, rest.map([&](auto lane) { return lane / row.diagonal; }));
    }
  }
}

template <class T>
void solve_lower(const System<T>& s, Range columns, Int n) {
  const Scratch<T> work(n, work_row_alignment);
  for_each_strip<T>(s.v.layout, columns, strip_width, [&](auto strip) {
    if (work) return substitute_with_work_row(s, strip, work.data());
    for (const Index j : strip.columns) substitute_column(s, strip.tile(s.c, j, Width<1>{}));
  });
}

/// Back substitution, which multiplies by the reciprocal of the diagonal.
template <class T, Layout L>
[[gnu::noinline]] RYN_FLATTEN void solve_upper(const System<T> s, Strip<T, L> strip) {
  for (Index i = s.m - 1; i >= 0; --i) {
    const SplitRow<T> row = s.split(i);
    const T reciprocal = s.reciprocal(row.diagonal);
    strip.template for_each_tile<one_live_segment>([&](Index j, auto width) RYN_INLINE_LAMBDA {
      const auto x = strip.tile(s.c, j, width);
      auto known = s.known_part(row.inside, x);
      auto rest = x[i] - known;
      x.store(i, s.v.unit() ? rest : reciprocal * rest);
    });
  }
}

template <class T, int N>
RYN_INLINE Vec<T, N> divided(Vec<T, N> x, T divisor, [[maybe_unused]] bool estimated) {
  if constexpr (std::is_same_v<T, float>) {
    if (estimated) return refined_quotient(x, Vec<T, N>::broadcast(divisor));
  }
  return lane_quotients(x, Vec<T, N>::broadcast(divisor));
}

/// A stored row is a column of the transpose: each unknown, once found, is eliminated from those still to come.
template <class T, Layout L>
[[gnu::noinline]] RYN_FLATTEN void eliminate(const System<T> s, Strip<T, L> strip, bool estimated) {
  for (Index step = 0; step < s.m; ++step) {
    const Index i = s.v.lower() ? s.m - 1 - step : step;
    const SplitRow<T> row = s.split(i);
    strip.template for_each_tile<two_live_segments>([&](Index first, auto width) RYN_INLINE_LAMBDA {
      const auto x = strip.tile(s.c, first, width);
      auto found = x[i];
      if (!s.v.unit()) {
        found = found.map([&](auto lanes) RYN_INLINE_LAMBDA { return divided(lanes, s.op(row.diagonal), estimated); });
        x.store(i, found);
      }
      s.template for_each_entry<decltype(found)>(
          row.inside, [&](Index j, auto value) RYN_INLINE_LAMBDA { x.store(j, x[j] - value * found); });
    });
  }
}

/// Single real columns in whole groups of eight are multiplied by a refined estimate of the reciprocal.
template <class T>
void solve_transposed(const System<T>& s, Range columns) {
  const Estimated estimated = std::is_same_v<T, float> && !s.v.unit() ? Estimated::in_eights : Estimated::none;
  const Index rest = columns.first + count_of(estimated, columns.size());
  for_each_strip<T>(s.v.layout, {columns.first, rest}, strip_width, [&](auto strip) { eliminate(s, strip, true); });
  for_each_strip<T>(s.v.layout, {rest, columns.past}, strip_width, [&](auto strip) { eliminate(s, strip, false); });
}

/// The stored number of the first column: the shift goes the other way in each base.
Int shifted_base(Int base, Int shift) { return base == 0 ? shift : static_cast<Int>(std::int64_t{1} - shift); }

template <class T>
[[gnu::noinline]] void solve(const Variant& v, Range columns, Int m, const Int* n, const T* alpha, Csr<T> a,
                             Matrix<T> c, Int shift) {
  if (m < 1) return;
  const System<T> s{v, m, a, shifted_base(v.base, shift), c};
  if (v.structure == Structure::diagonal) {
    for_each_strip<T>(v.layout, columns, strip_width, [&](auto strip) { solve_diagonal(s, strip, *alpha); });
  } else if (v.transposes()) {
    solve_transposed(s, columns);
  } else if (v.lower()) {
    solve_lower(s, columns, *n);
  } else {
    for_each_strip<T>(v.layout, columns, strip_width, [&](auto strip) { solve_upper(s, strip); });
  }
}

}  // namespace
}  // namespace ryn::classic::csr_mm

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                            \
  RYN_API void name(const Int* first, const Int* last, const Int* m, const Int* n, const T* alpha, const T* values,   \
                    const Int* columns, const Int* starts, const Int* ends, T* c, const Int* ldc, const Int* shift) { \
    classic::csr_mm::solve<T>(RYN_VARIANT_OF(name), classic::thread_range(*first, *last), *m, n, alpha,               \
                              {values, columns, starts, ends}, {c, *ldc}, *shift);                                    \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_ELEMENT_OF(name))
#include "ryn/spblas/csr_mm/solve.def"

}  // namespace ryn
