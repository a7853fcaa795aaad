// Triangular and diagonal COO solves, in place. A triangular solve finds the entries of a row through an index that it
// builds for the call, or, if it gets no memory for that, by scanning them all.
#include "common/lane_sum.h"
#include "ryn/spblas/coo.h"
#include "sparse/classic/coo/row_buckets.h"
#include "sparse/classic/division.h"
#include "sparse/classic/run_time_variant.h"

namespace ryn::classic {
namespace {

/// The kernels for one vector and for a range of columns round differently, even if the range is a single column.
enum class Job { vector, matrix };

/// Right-hand sides in either layout.
template <class T>
struct Unknowns {
  T* data;
  // The steps hold the layout: stored by rows, elements of a column lie ldb apart and those of a
  // row 1 apart; stored by columns, it is the other way round.
  Index row_step;
  Index column_step;
  Index columns;

  Strided<T> column(Index q) const { return {data + q * column_step, row_step}; }
  Strided<T> row(Index i) const { return {data + i * row_step, column_step}; }
  Unknowns slice(Index first, Index count) const { return {data + first * column_step, row_step, column_step, count}; }
};

// The orders in which the products of a row are summed.

enum class RowSum { three_sums, two_lanes, four_lanes_by_8, four_lanes_by_16, four_lanes_by_16_and_4 };

// Picks the order for the indexed path only; a scan takes its order from scan_lanes. Changing a
// choice here changes how results round.
RowSum indexed_order(const Variant& v, Job job) {
  if (v.type == 'c') {
    if (!v.lower()) return v.conjugates() ? RowSum::four_lanes_by_16 : RowSum::three_sums;
    return v.base == 0 || v.conjugates() ? RowSum::four_lanes_by_16_and_4 : RowSum::four_lanes_by_16;
  }
  if (v.type == 'z' && v.lower()) {
    // This test must precede the one for conjugation, because a conjugated matrix solve with base
    // 0 also takes this order.
    if (job == Job::matrix && v.base == 0) return RowSum::four_lanes_by_8;
    if (v.conjugates()) return RowSum::two_lanes;
  }
  return RowSum::three_sums;
}

// Sizes the array of partial sums in substitute_by_scan, so scan_lanes must not return more.
constexpr Index max_scan_lanes = 8;

/// How many partial sums a scan keeps. Entry e goes to sum e mod that many, whatever its row.
Index scan_lanes(const Variant& v, Job job) {
  // Only upper unit triangles can get more than one sum. Every result must be a power of two,
  // since the scan selects a sum with a bit mask.
  if (v.lower() || !v.unit()) return 1;
  if (v.type == 's') return max_scan_lanes;
  if (v.type == 'c') return job == Job::matrix && v.base == 1 && !v.conjugates() ? 1 : 4;
  return 1;
}

/// Of each whole group of four terms, the second and the fourth go to the same partial sum.
template <class Terms>
RYN_INLINE TermOf<Terms> three_sums(Index n, Terms terms) {
  constexpr Width<1> single;
  std::array<Vec<TermOf<Terms>, 1>, 3> sums{};
  Index k = 0;
  // With n = 6, the sums hold t0, t1 + t3 and t2, and terms 4 and 5 are left to add_in_order.
  // Below four terms the loop does not run.
  for (; k <= n - 4; k += 4) {
    sums[0] += terms(k, single);
    sums[1] += terms(k + 1, single);
    sums[2] += terms(k + 2, single);
    sums[1] += terms(k + 3, single);
  }
  return add_in_order(((sums[0] + sums[1]) + sums[2])[0], k, n, terms);
}

template <class Terms>
RYN_INLINE TermOf<Terms> sum_in(RowSum order, Index n, Terms terms) {
  using FourLanes = Tree<2, 1>;
  // An order without a branch for the element type falls through to three_sums.
  if constexpr (std::is_same_v<TermOf<Terms>, ComplexF>) {
    if (order == RowSum::four_lanes_by_16) return lane_sum<InBlocksOf<16, FourLanes>>(n, terms);
    if (order == RowSum::four_lanes_by_16_and_4) return lane_sum<InBlocksOf<16, FourLanes>, FourLanes>(n, terms);
  } else if constexpr (std::is_same_v<TermOf<Terms>, ComplexD>) {
    if (order == RowSum::two_lanes) return lane_sum<InBlocksOf<8, Tree<1>>>(n, terms);
    if (order == RowSum::four_lanes_by_8) return lane_sum<InBlocksOf<8, FourLanes>>(n, terms);
  }
  return three_sums(n, terms);
}

/// A vector view of the elements of x at the columns of listed entries.
template <class T>
struct AtColumns {
  Strided<T> x;
  Indexed<const Int> columns;
  Int base;

  // The stored column is widened to Index before the base is taken off.
  T& operator[](Index k) const { return x[Index{columns[k]} - base]; }
  AtColumns operator+(Index k) const { return {x, columns + k, base}; }
};

// Substitution.

Index row_at_step(const Variant& v, Index m, Index step) { return v.lower() ? step : m - 1 - step; }

/// Finishes each row in all columns before the next.
template <class T>
RYN_FLATTEN void substitute_indexed(Variant v, RowSum order, Index m, Coo<T> a, const RowBuckets& buckets,
                                    Unknowns<T> b) {
  const Conjugation<T> op(v.conjugates());
  const Int* bucket = buckets.entries();
  // Row i may read only unknowns that are already solved. The steps run down a lower triangle and
  // up an upper one, and the buckets hold strict entries only, so each x read here was finished in
  // an earlier step.
  for (const Index step : Range{0, m}) {
    const Index i = row_at_step(v, m, step);
    const Index size = buckets.size_of_row(i);
    const Index diagonal = v.unit() ? RowBuckets::no_entry : buckets.diagonal_entry(i);
    // A row without a diagonal entry gets a zero divisor, which still goes to quotient unless the
    // triangle is unit.
    const T divisor = diagonal == RowBuckets::no_entry ? T{} : op(a.values[diagonal]);
    const Indexed<const T> values(a.values, bucket);
    for (const Index q : Range{0, b.columns}) {
      const Strided<T> x = b.column(q);
      const AtColumns<T> known{x, {a.columns, bucket}, a.base};
      const auto terms = [=](Index k, auto width) { return op(load(values + k, width)) * load(known + k, width); };
      const T rest = x[i] - sum_in(order, size, terms);
      x[i] = v.unit() ? rest : quotient(rest, divisor);
    }
    // The buckets lie in the same order as the steps, so moving on by the size of this row reaches
    // the next one. An empty row moves nothing.
    bucket += size;
  }
}

/// Solves for x[i] by a scan of all entries.
template <class T>
void substitute_by_scan(const Variant& v, Index lanes, const Coo<T>& a, Index i, Strided<T> x) {
  const UsedParts used = UsedParts::of(v);
  const Conjugation<T> op(v.conjugates());
  T divisor{};
  const auto take = [&](Index e, T& sum) {
    // Entries of other rows or outside the used parts are skipped here, so every row costs a full
    // pass over the entries.
    if (a.rows[e] != i + a.base || !used.contain(a.rows[e], a.columns[e])) return;
    if (a.column(e) == i) {
      divisor = op(a.values[e]);
    } else {
      sum += op(a.values[e]) * x[a.column(e)];
    }
  };

  std::array<T, max_scan_lanes> sums{};
  // Rounds down to whole groups: 21 entries in 8 lanes give 16, and the last 5 are added to the
  // folded sum below.
  const Index grouped = a.entries.size() / lanes * lanes;
  for (const Index e : Range{0, grouped}) take(e, sums[e & (lanes - 1)]);
  // Folds the upper half onto the lower until sums[0] holds everything. Four lanes give (s0 + s2)
  // + (s1 + s3); a single lane needs no pass.
  for (Index half = lanes / 2; half > 0; half /= 2) {
    for (const Index k : Range{0, half}) sums[k] += sums[k + half];
  }
  for (const Index e : Range{grouped, a.entries.past}) take(e, sums[0]);
  x[i] = v.unit() ? x[i] - sums[0] : quotient(x[i] - sums[0], divisor);
}

template <class T>
void solve_triangle(const Variant& v, Job job, Index m, const Coo<T>& a, Unknowns<T> b) {
  // Building the index writes only to its own scratch, so after a refusal b is still untouched and
  // the scan below can start from it.
  if (const RowBuckets buckets(v, m, a); buckets) {
    // Columns that share cache lines are solved together.
    const Index together = v.layout == Layout::by_rows ? b.columns : 1;
    // Stored by rows, all columns go in one pass, otherwise one at a time. With no columns the
    // step may be 0, but then the loop never starts.
    for (Index q = 0; q < b.columns; q += together) {
      substitute_indexed(v, indexed_order(v, job), m, a, buckets, b.slice(q, together));
    }
    return;
  }
  const Index lanes = scan_lanes(v, job);
  for (const Index q : Range{0, b.columns}) {
    for (const Index step : Range{0, m}) substitute_by_scan(v, lanes, a, row_at_step(v, m, step), b.column(q));
  }
}

/// Calls divide(i, d) for each diagonal entry.
template <class T, class Divide>
void for_each_divisor(const Variant& v, const Coo<T>& a, Divide divide) {
  const Conjugation<T> op(v.conjugates());
  for (const Index e : a.entries) {
    // Both indexes carry the base, so they compare as stored. Each duplicate on the diagonal
    // divides again, whereas a triangular solve uses only the last.
    if (a.rows[e] == a.columns[e]) divide(a.row(e), op(a.values[e]));
  }
}

template <class T>
void solve_diagonal(const Variant& v, const Coo<T>& a, Unknowns<T> b) {
  Index done = 0;
  if (v.layout == Layout::by_columns) {
    constexpr Index group = lanes_of<T>;
    // Each pass over the entries serves a whole group of columns. With a group of 8 and 19
    // columns, two passes cover 16, and the last 3 are divided one by one below.
    for (; b.columns - done >= group; done += group) {
      for_each_divisor(v, a, [&](Index i, T d) { divide_all(b.row(i) + done, group, Estimated::all, d); });
    }
  } else if (b.columns > 1) {
    return for_each_divisor(v, a, [&](Index i, T d) { divide_all(b.row(i).data, b.columns, Estimated::in_fours, d); });
  }
  // Also takes a single column stored by rows, for which `done` is still 0.
  for (const Index q : Range{done, b.columns}) {
    for_each_divisor(v, a, [x = b.column(q)](Index i, T d) { x[i] = quotient(x[i], d); });
  }
}

template <class T>
void solve(const Variant& v, Job job, const Int* m, const Coo<T>& a, Unknowns<T> b) {
  // The diagonal path never reads *m; only the triangular one does.
  if (v.structure == Structure::diagonal) {
    solve_diagonal(v, a, b);
  } else {
    solve_triangle(v, job, *m, a, b);
  }
}

template <class T>
[[gnu::noinline]] void solve_vector(const Variant& v, const Int* m, const T* values, const Int* rows,
                                    const Int* columns, Int count, T* y) {
  // A vector is one column with unit row step; its column step is never needed, as only column 0
  // exists.
  solve<T>(v, Job::vector, m, {{rows, columns, {0, count}, v.base}, values}, {y, 1, 0, 1});
}

template <class T>
[[gnu::noinline]] void solve_matrix(const Variant& v, Range range, const Int* m, const T* values, const Int* rows,
                                    const Int* columns, Int count, T* b, Index ldb) {
  // The column count starts at 0 and only slice sets it, so an empty range leaves b unchanged.
  const auto all = v.layout == Layout::by_rows ? Unknowns<T>{b, ldb, 1, 0} : Unknowns<T>{b, 1, ldb, 0};
  solve<T>(v, Job::matrix, m, {{rows, columns, {0, count}, v.base}, values},
           range.empty() ? all : all.slice(range.first, range.size()));
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

// RYN_ENTRY is looked up where RYN_KERNEL is expanded, so this one definition serves both lists,
// each with the RYN_ENTRY then in force.
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_ELEMENT_OF(name))

#define RYN_ENTRY(name, T)                                                                                    \
  RYN_API void name(const Int* m, const Int*, const T*, const T* values, const Int* rows, const Int* columns, \
                    const Int* count, const T*, T* y) {                                                       \
    classic::solve_vector(RYN_VARIANT_OF(name), m, values, rows, columns, *count, y);                         \
  }
#include "ryn/spblas/coo_sv.def"
#undef RYN_ENTRY

// The range from first and last selects columns of b, not rows. Each call solves its columns
// completely and builds its own index, so calls on separate columns do not depend on each other's
// results.
#define RYN_ENTRY(name, T)                                                                                      \
  RYN_API void name(const Int* first, const Int* last, const Int* m, const Int*, const T*, const T* values,     \
                    const Int* rows, const Int* columns, const Int* count, T* b, const Int* ldb) {              \
    classic::solve_matrix(RYN_VARIANT_OF(name), classic::thread_range(*first, *last), m, values, rows, columns, \
                          *count, b, *ldb);                                                                     \
  }
#include "ryn/spblas/coo_sm.def"

}  // namespace ryn
