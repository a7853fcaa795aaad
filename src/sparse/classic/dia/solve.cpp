// Triangular and diagonal DIA solves, in place.
//
// A triangle is solved in blocks as high as the distance of its nearest diagonal, so that no row of a block depends on
// another. Each block is divided by the main diagonal, then pushed along every other diagonal into the rows to come.
#include "ryn/spblas/dia.h"
#include "sparse/classic/dia/dia.h"
#include "sparse/classic/division.h"
#include "sparse/classic/run_time_variant.h"

namespace ryn::classic {
namespace {

template <class T>
RYN_INLINE void divide_rows(T* y, Index n, Estimated estimated, Conjugation<T> op, const T* divisors) {
  divide_each(y, n, estimated, [=](Index i, auto width) { return op(load(divisors + i, width)); });
}

template <class T>
struct Triangle {
  Variant v;
  Index m;
  Dia<T> strict;
  const T* main;  ///< Null for a unit diagonal.
  Index height = m;
};

/// The triangle as one block. The positions of the main diagonal stay addresses, since at most one may be read.
template <class T>
Triangle<T> triangle_of(const Variant& v, Index m, const Dia<T>& strict, const Int* main_of_upper,
                        const Int* main_of_lower) {
  if (v.unit()) return {v, m, strict, nullptr};
  return {v, m, strict, strict.values.column(Index{v.lower() ? *main_of_lower : *main_of_upper} - 1)};
}

/// Takes the height of the blocks from the diagonal at the near end of the positions, if it lies in the triangle.
template <class T>
void cut_into_blocks(Triangle<T>& a) {
  const Index nearest = a.v.lower() ? a.strict.positions.past - 1 : a.strict.positions.first;
  if (nearest < 0) return;
  const std::int64_t distance = a.strict.distances[nearest];
  const std::int64_t gap = a.v.lower() ? -distance : distance;
  if (gap > 0 && gap < a.m) a.height = static_cast<Index>(gap);
}

/// For each block in turn, calls divide(rows), then push(sources, first target, their values) for each diagonal.
template <class T, class Divide, class Push>
RYN_INLINE void for_each_step(const Triangle<T>& a, Divide divide, Push push) {
  const bool transposed = a.v.transposes();
  const bool forward = a.v.lower() != transposed;
  const bool last_diagonal_first = a.v.lower() && transposed;
  const Range positions = a.strict.positions;
  for (Index done = 0; done < a.m;) {
    const Index next = done + std::min(a.height, a.m - done);
    const Range block = forward ? Range{done, next} : Range{a.m - next, a.m - done};
    if (a.main != nullptr) divide(block);
    done = next;
    if (done == a.m) break;
    for (const Index k : Range{0, positions.size()}) {
      const Index p = last_diagonal_first ? positions.past - 1 - k : positions.first + k;
      const std::int64_t distance = a.strict.distances[p];
      const std::int64_t shift = transposed ? distance : -distance;
      const Range sources = reaching(block, shift, {0, a.m});
      if (sources.empty()) continue;
      const auto target = static_cast<Index>(sources.first + shift);
      push(sources, target, &a.strict.values(transposed ? sources.first : target, p));
    }
  }
}

/// One column, with vectors down the rows of a block.
template <class T>
[[gnu::noinline]] RYN_FLATTEN void solve_column(Triangle<T> a, Estimated estimated, T* y) {
  const Conjugation<T> op(a.v.conjugates());
  const auto divide = [&](Range rows) { divide_rows(y + rows.first, rows.size(), estimated, op, a.main + rows.first); };
  const auto push = [&](Range sources, Index target, const T* values) {
    sweep<T>(0, sources.size(), [&](Index i, auto width) {
      const auto term = op(load(values + i, width)) * load(y + sources.first + i, width);
      store(y + target + i, load(y + target + i, width) - term);
    });
  };
  for_each_step(a, divide, push);
}

/// A few columns at once, with vectors along their rows: for blocks too low to fill one.
template <class T>
RYN_FLATTEN void solve_across_columns(Triangle<T> a, Index columns, Matrix<T> y) {
  const Conjugation<T> op(a.v.conjugates());
  const auto divide = [&](Range rows) {
    for (const Index i : rows) divide_all(y.row(i), columns, Estimated::in_eights, op(a.main[i]));
  };
  const auto push = [&](Range sources, Index target, const T* values) {
    for (const Index i : Range{0, sources.size()}) {
      const Strided<T> from = y.row(sources.first + i);
      const Strided<T> to = y.row(target + i);
      const T value = op(values[i]);
      sweep<T>(0, columns,
               [=](Index q, auto width) { store(to + q, load(to + q, width) - value * load(from + q, width)); });
    }
  };
  for_each_step(a, divide, push);
}

/// Even a triangle without diagonals is cut into blocks, which decide what rows are estimated.
template <class T>
[[gnu::noinline]] void solve_vector(const Variant& v, Index m, const Dia<T>& strict, const Int* main_of_upper,
                                    const Int* main_of_lower, T* y) {
  if (m <= 0) return;
  Triangle<T> a = triangle_of(v, m, strict, main_of_upper, main_of_lower);
  cut_into_blocks(a);
  solve_column(a, Estimated::in_eights, y);
}

/// Here it is the columns in whole groups of eight that are estimated.
template <class T>
[[gnu::noinline]] void solve_matrix(const Variant& v, Range range, Index m, const Dia<T>& strict,
                                    const Int* main_of_upper, const Int* main_of_lower, Matrix<T> y) {
  if (m <= 0 || range.empty()) return;
  Triangle<T> a = triangle_of(v, m, strict, main_of_upper, main_of_lower);
  if (!strict.positions.empty()) cut_into_blocks(a);
  if (a.height < lanes_of<T>) {
    constexpr Index group = 8;
    for (Index q = range.first; q < range.past; q += group) {
      solve_across_columns(a, std::min(group, range.past - q), y.block(0, q));
    }
  } else {
    const Index first_divided = range.first + count_of(Estimated::in_eights, range.size());
    for (const Index q : range) solve_column(a, q < first_divided ? Estimated::all : Estimated::none, y.column(q));
  }
}

template <class T>
[[gnu::noinline]] RYN_FLATTEN void solve_diagonal(const Variant& v, Index m, Index n, Dia<T> a, Matrix<T> y) {
  if (m <= 0) return;
  const Conjugation<T> op(v.conjugates());
  for (const Index p : a.positions) {
    if (a.distances[p] != 0) continue;
    for (const Index q : Range{0, n}) divide_rows(y.column(q), m, Estimated::in_fours, op, a.values.column(p));
  }
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_ELEMENT_OF(name))

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API void name(const Int* m, const T* values, const Int* ld, const Int* distances, T* y,                       \
                    const Int* triangle_first, const Int* triangle_last, const Int* main_of_upper,                  \
                    const Int* main_of_lower) {                                                                     \
    const classic::Dia<T> strict{{values, *ld}, distances, classic::thread_range(*triangle_first, *triangle_last)}; \
    classic::solve_vector(RYN_VARIANT_OF(name), *m, strict, main_of_upper, main_of_lower, y);                       \
  }
#include "ryn/spblas/dia_sv.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API void name(const Int* first, const Int* last, const Int* m, const T* values, const Int* ld,                \
                    const Int* distances, const Int*, T* y, const Int* ldy, const Int* triangle_first,              \
                    const Int* triangle_last, const Int* main_of_upper, const Int* main_of_lower) {                 \
    const classic::Dia<T> strict{{values, *ld}, distances, classic::thread_range(*triangle_first, *triangle_last)}; \
    classic::solve_matrix(RYN_VARIANT_OF(name), classic::thread_range(*first, *last), *m, strict, main_of_upper,    \
                          main_of_lower, Matrix(y, *ldy));                                                          \
  }
#include "ryn/spblas/dia_sm.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                        \
  RYN_API void name(const Int* m, const T* values, const Int* ld, const Int* distances, const Int* count, T* y) { \
    classic::solve_diagonal<T>(RYN_VARIANT_OF(name), *m, 1, {{values, *ld}, distances, {0, *count}}, {y, 0});     \
  }
#include "ryn/spblas/dia_diagonal_sv.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                        \
  RYN_API void name(const Int* m, const Int* n, const T* values, const Int* ld, const Int* distances,             \
                    const Int* count, T* y, const Int* ldy) {                                                     \
    classic::solve_diagonal<T>(RYN_VARIANT_OF(name), *m, *n, {{values, *ld}, distances, {0, *count}}, {y, *ldy}); \
  }
#include "ryn/spblas/dia_diagonal_sm.def"

}  // namespace ryn
