// COO products. An element of the result takes beta, then the entries in storage order, then a unit diagonal, however
// the columns are grouped: one pass over the entries serves both layouts and single vectors.
#include "common/inline_lambda.h"
#include "ryn/spblas/coo.h"
#include "sparse/classic/coo/coo.h"
#include "sparse/classic/dense_vector.h"
#include "sparse/classic/run_time_variant.h"
#include "trans/block_copy.h"

namespace ryn::classic {
namespace {

/// What an entry v does. The grouping of its product with alpha and an operand b decides the last bit; on the diagonal
/// it is always (alpha * v) * b.
enum class Rule {
  every_entry,     ///< Adds (alpha * v) * b, without a look at its place.
  scaled_value,    ///< Adds (alpha * v) * b.
  scaled_operand,  ///< Adds v * (alpha * b).
  mirrored,        ///< Adds v * (alpha * b), and so does its image.
  skew_by_value,   ///< Adds (alpha * v) * b, which its image subtracts.
  skew_by_operand  ///< Adds v * (alpha * b), which its image subtracts.
};

/// Calls pass(constant<Rule>). The skew-symmetric products with a matrix and with a vector have different rules.
template <Rule SkewRule, class Pass>
RYN_INLINE void with_rule(const Variant& v, Pass pass) {
  if (v.structure == Structure::general) return pass(constant<Rule::every_entry>);
  if (v.structure == Structure::skew) return pass(constant<SkewRule>);
  if (v.mirrors()) return pass(constant<Rule::mirrored>);
  if (v.unit()) return pass(constant<Rule::scaled_operand>);
  pass(constant<Rule::scaled_value>);
}

// The columns that one pass serves. update(i, j, f) sets C(i, q) := f(C(i, q), B(j, q)) for each of their q;
// counted_from(base) gives the first row that number.

/// Any number of columns of matrices stored by rows, which are seen as their transposes.
template <class T>
struct RowSlices {
  Matrix<const T> b;
  Matrix<T> c;
  Index size;

  RowSlices counted_from(Index base) const { return {b.block(0, -base), c.block(0, -base), size}; }

  template <class Combine>
  RYN_INLINE void update(Index i, Index j, Combine combine) const {
    T* const target = c.column(i);
    const T* const source = b.column(j);
    sweep<T, 4>(0, size, [=](Index q, auto width) RYN_INLINE_LAMBDA {
      store(target + q, combine(load(target + q, width), load(source + q, width)));
    });
  }
};

/// N columns of matrices stored by columns, one to a lane.
template <class T, int N>
struct ColumnGroup {
  Matrix<const T> b;
  Matrix<T> c;

  ColumnGroup counted_from(Index base) const { return {b.block(-base, 0), c.block(-base, 0)}; }

  template <class Combine>
  RYN_INLINE void update(Index i, Index j, Combine combine) const {
    if constexpr (N == 1 && !is_complex<T>) {
      c(i, 0) = combine(c(i, 0), b(j, 0));
    } else {
      store(c.row(i), combine(load(c.row(i), Width<N>{}), load(b.row(j), Width<N>{})));
    }
  }
};

template <Rule R, class T, class Columns>
[[gnu::noinline]] RYN_FLATTEN void add_entries(const Variant& v, Coo<T> a, T alpha, Columns from_zero) {
  if (a.entries.empty()) return;
  const Columns columns = from_zero.counted_from(a.base);
  const UsedParts used = UsedParts::of(v);
  const Conjugation<T> op(v.conjugates());
  const Conjugation<T> op_of_image(v.conjugates_mirror());
  const auto add = [&](Index e) RYN_INLINE_LAMBDA {
    const Int i = a.rows[e];
    const Int j = a.columns[e];
    if (R != Rule::every_entry && !used.contain(i, j)) return;
    const T value = op(a.values[e]);
    if (R == Rule::scaled_operand || R == Rule::skew_by_operand || (R == Rule::mirrored && i != j)) {
      const T image = op_of_image(a.values[e]);
      columns.update(i, j, [=](auto c, auto b) { return c + value * (alpha * b); });
      if (R == Rule::mirrored) columns.update(j, i, [=](auto c, auto b) { return c + image * (alpha * b); });
      if (R == Rule::skew_by_operand) columns.update(j, i, [=](auto c, auto b) { return c - image * (alpha * b); });
    } else {
      const T scaled = alpha * value;
      columns.update(i, j, [=](auto c, auto b) { return c + scaled * b; });
      if (R == Rule::skew_by_value) columns.update(j, i, [=](auto c, auto b) { return c - scaled * b; });
    }
  };

  // Where an entry is a single multiplication and addition, the loop itself would show.
  constexpr int unroll = R == Rule::every_entry && std::is_same_v<Columns, ColumnGroup<T, 1>> ? 4 : 1;
  Index e = a.entries.first;
  for (; a.entries.past >= e + unroll; e += unroll) unrolled<unroll>([&](auto k) RYN_INLINE_LAMBDA { add(e + k); });
  for (; unroll > 1 && e < a.entries.past; ++e) add(e);
}

template <Rule SkewRule = Rule::skew_by_value, class T, class Columns>
void add_product(const Variant& v, const Coo<T>& a, T alpha, const Columns& columns) {
  with_rule<SkewRule>(v, [&](auto rule) { add_entries<rule()>(v, a, alpha, columns); });
}

/// y += alpha * x: the share of a unit diagonal. Nothing if n <= 0.
template <class T>
[[gnu::noinline]] RYN_FLATTEN void add_scaled(Index n, T alpha, const T* x, T* y) {
  if (n <= 0) return;
  sweep<T, 2>(0, n, [=](Index i, auto width) { store(y + i, load(y + i, width) + alpha * load(x + i, width)); });
}

struct Shape {
  Index columns;
  Index scaled_rows;  ///< The rows that beta reaches.
  Index unit_rows;    ///< The length of the unit diagonal, if there is one.
};

/// `b` and `c` are the transposes.
template <class T>
void multiply_by_rows(const Variant& v, Shape shape, T alpha, const Coo<T>& a, Matrix<const T> b, T beta, Matrix<T> c) {
  for (const Index i : Range{0, shape.scaled_rows}) scale_or_clear(shape.columns, beta, c.column(i));
  add_product(v, a, alpha, RowSlices<T>{b, c, shape.columns});
  for (const Index i : Range{0, shape.unit_rows}) add_scaled(shape.columns, alpha, b.column(i), c.column(i));
}

template <class T>
void multiply_by_columns(const Variant& v, Shape shape, T alpha, const Coo<T>& a, Matrix<const T> b, T beta,
                         Matrix<T> c) {
  for (const Index q : Range{0, shape.columns}) scale_or_clear(shape.scaled_rows, beta, c.column(q));
  const auto add_group = [&](Index first, auto width) {
    add_product(v, a, alpha, ColumnGroup<T, width>{b.block(0, first), c.block(0, first)});
    for (const Index q : Range{first, first + width}) add_scaled(shape.unit_rows, alpha, b.column(q), c.column(q));
  };
  constexpr Width<lanes_of<T>> group;
  const bool columns_coincide = c.ld == 0;
  Index q = 0;
  for (; !columns_coincide && shape.columns - q >= group; q += group) add_group(q, group);
  for (; q < shape.columns; ++q) add_group(q, Width<1>{});
}

template <class T>
[[gnu::noinline]] void multiply_matrix(const Variant& v, const Int* first, const Int* last, const Int* m, const Int* k,
                                       const T* alpha, const T* values, const Int* rows, const Int* columns,
                                       const Int* count, const T* b, const Int* ldb, T* c, const Int* ldc,
                                       const T* beta) {
  const Range range = thread_range(*first, *last);
  if (range.empty()) return;
  const bool identity = v.structure == Structure::diagonal && v.unit();
  const Coo<T> a{{rows, columns, {0, identity ? 0 : *count}, v.base}, values};
  const Shape shape{range.size(), v.structure == Structure::triangular ? *k : *m, v.unit() ? *m : 0};
  if (v.layout == Layout::by_rows) {
    multiply_by_rows<T>(v, shape, *alpha, a, {b + range.first, *ldb}, *beta, {c + range.first, *ldc});
  } else {
    multiply_by_columns(v, shape, *alpha, a, Matrix(b, *ldb).block(0, range.first), *beta,
                        Matrix(c, *ldc).block(0, range.first));
  }
}

/// All `height` rows of B are copied, since the core may pass the two index arrays exchanged.
template <class T>
void multiply_through_copies(const Variant& v, Range range, Index height, T alpha, Coo<T> a, Matrix<const T> b,
                             T* work_b, T* work_c) {
  const Index width = range.past;
  trans::dft_gather(width, height, work_b, width, b.data, b.ld, 1);
  if (!range.empty()) {
    const RowSlices<T> slices{{work_b + range.first, width}, {work_c + range.first, width}, range.size()};
    add_entries<Rule::every_entry>(v, a, alpha, slices);
  }
  trans::dft_scatter(width, height, work_c, width, work_b, height, 1);
}

/// Reads either `first` and `last` or `count`.
template <class T>
[[gnu::noinline]] void multiply_vector(const Variant& v, const Int* first, const Int* last, const Int* m,
                                       const T* alpha, const T* values, const Int* rows, const Int* columns,
                                       const Int* count, const T* x, T* y) {
  if (v.structure == Structure::diagonal && v.unit()) return core_axpy(m, alpha, x, y);
  const bool takes_range = v.mirrors() || (v.structure == Structure::general && v.base == 1);
  const Coo<T> a{{rows, columns, takes_range ? thread_range(*first, *last) : Range{0, *count}, v.base}, values};
  if (!a.entries.empty()) add_product<Rule::skew_by_operand>(v, a, *alpha, ColumnGroup<T, 1>{{x, 0}, {y, 0}});
  if (v.unit()) add_scaled(*m, *alpha, x, y);
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_ELEMENT_OF(name))

#define RYN_ENTRY(name, T)                                                                                            \
  RYN_API void name(const Int* first, const Int* last, const Int* m, const Int* k, const T* alpha, const T* values,   \
                    const Int* rows, const Int* columns, const Int* count, const T* b, const Int* ldb, T* c,          \
                    const Int* ldc, const T* beta) {                                                                  \
    classic::multiply_matrix(RYN_VARIANT_OF(name), first, last, m, k, alpha, values, rows, columns, count, b, ldb, c, \
                             ldc, beta);                                                                              \
  }
#include "ryn/spblas/coo_mm.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                             \
  RYN_API void name(const Int* first, const Int* last, const Int* m, const Int* k, const T* alpha, const T* values,    \
                    const Int* rows, const Int* columns, const Int* count, const T* b, const Int* ldb, T*, const Int*, \
                    T* work_b, T* work_c) {                                                                            \
    classic::multiply_through_copies<T>(RYN_VARIANT_OF(name), classic::thread_range(*first, *last), std::max(*m, *k),  \
                                        *alpha, {{rows, columns, {0, *count}, 1}, values}, {b, *ldb}, work_b, work_c); \
  }
#include "ryn/spblas/coo_mm_copied.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                        \
  RYN_API void name(const Int* first, const Int* last, const Int* m, const Int*, const T* alpha, const T* values, \
                    const Int* rows, const Int* columns, const Int* count, const T* x, T* y) {                    \
    classic::multiply_vector(RYN_VARIANT_OF(name), first, last, m, alpha, values, rows, columns, count, x, y);    \
  }
#include "ryn/spblas/coo_mv_par.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API void name(const Int* m, const Int*, const T* alpha, const T* values, const Int* rows, const Int* columns, \
                    const Int* count, const T* x, T* y) {                                                           \
    classic::multiply_vector(RYN_VARIANT_OF(name), nullptr, nullptr, m, alpha, values, rows, columns, count, x, y); \
  }
#include "ryn/spblas/coo_mv_seq.def"

}  // namespace ryn
