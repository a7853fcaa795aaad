// The product with any type of matrix under any operation, straight from CSR or CSC arrays. CSC arrays are read as the
// rows of the transpose, so the two formats differ only in the plan that the options lead to.
//
// A step that conjugates a value runs in double precision and is rounded once. That holds for real data too, which
// takes the same paths although it has nothing to conjugate.
#include <algorithm>

#include "ryn/sparse_mv.h"
#include "sparse/ie/codes.h"
#include "sparse/ie/in_double.h"
#include "sparse/ie/scaling.h"
#include "sparse/ie/selection.h"

namespace ryn::sparse {
namespace {

enum class Compressed { rows, columns };

enum class Form {
  nothing,
  gather,    ///< y[i] := alpha * (row i times x) + beta * y[i].
  scatter,   ///< Adds x[i] times row i into y.
  mirrored,  ///< One triangle stands for both: adds row i times x to y[i], and scatters its entries off the diagonal.
  diagonal,
  identity,
};

struct Plan {
  Form form = Form::nothing;
  Selection entries = all_entries;
  bool unit = false;  ///< x[i] stands in for the diagonal term.
  bool conjugate = false;
  Selection mirror_entries = all_entries;
  bool conjugate_mirror = false;
};

constexpr Selection triangle(bool lower, bool strict) {
  if (lower) return strict ? strictly_lower : lower_triangle;
  return strict ? strictly_upper : upper_triangle;
}

Plan plan_symmetric(Compressed storage, Operation operation, Descriptor matrix) {
  const bool by_columns = storage == Compressed::columns;
  const bool hermitian = matrix.type == MatrixType::hermitian;
  const bool unit = matrix.diag != DiagType::non_unit;
  // Whether op(A) is the conjugate of the matrix that the arrays hold when they are read as rows.
  const bool conjugate =
      hermitian ? (operation == Operation::transpose) != by_columns : operation == Operation::conj_transpose;

  if (matrix.fill != FillMode::lower && matrix.fill != FillMode::upper) {
    return {conjugate ? Form::scatter : Form::gather, unit ? off_diagonal : all_entries, unit, conjugate && !hermitian};
  }
  const bool lower = (matrix.fill == FillMode::lower) != by_columns;
  return {Form::mirrored, triangle(lower, unit), unit, conjugate, triangle(lower, true), conjugate != hermitian};
}

Plan plan_for(Compressed storage, Operation operation, Descriptor matrix) {
  const bool transposed = operation != Operation::none;
  const bool conjugate = transposed && operation != Operation::transpose;
  const Form form = transposed == (storage == Compressed::columns) ? Form::gather : Form::scatter;
  switch (matrix.type) {
    case MatrixType::general: return {.form = form, .conjugate = conjugate};
    case MatrixType::symmetric:
    case MatrixType::hermitian: return plan_symmetric(storage, operation, matrix);
    case MatrixType::triangular:
    case MatrixType::block_triangular: {
      const bool unit = matrix.diag != DiagType::non_unit;
      return {form, triangle(matrix.fill == FillMode::lower, unit), unit, conjugate};
    }
    case MatrixType::diagonal:
    case MatrixType::block_diagonal:
      if (matrix.diag == DiagType::unit) return {Form::identity};
      return {.form = Form::diagonal, .conjugate = operation == Operation::conj_transpose};
  }
  return {};
}

/// sum + value * x, or sum + conj(value) * x.
template <bool Conjugate, class T, int N>
RYN_INLINE Vec<T, N> add_product(Vec<T, N> sum, Vec<T, N> value, Vec<T, N> x) {
  if constexpr (!Conjugate) {
    return sum + x * value;
  } else if constexpr (is_single<T> && Vec<T, N>::bytes == 32) {
    return join(add_product<true>(sum.low(), value.low(), x.low()),
                add_product<true>(sum.high(), value.high(), x.high()));
  } else {
    return rounded_to<T>(in_double(sum) + in_double(x) * conj(in_double(value)));
  }
}

/// Adds the conjugated products of the entries [begin, end) to the lanes of `sums` in turn.
template <class T, int N>
RYN_INLINE Vec<T, N> add_conjugated(Vec<T, N> sums, const SelectedRow<T>& row, Index begin, Index end, const T* x) {
  for (Index k = begin; k < end; k += N) {
    const auto [values, elements] = row.factors(x, k, Width<N>{});
    sums = add_product<true>(sums, values, elements);
  }
  return sums;
}

/// The sum of a conjugated row, for a gather.
template <class T>
RYN_INLINE T conjugated_sum(const SelectedRow<T>& row, bool whole, const T* x) {
  const Index n = row.stored().count;
  const T* values = row.stored().values;
  if constexpr (!is_complex<T>) {
    return add_conjugated(Vec<T, 1>{}, row, 0, n, x)[0];
  } else if constexpr (is_single<T>) {
    const Index peel = peel_to_boundary(values, n, 4);
    const T head = add_conjugated(Vec<T, 1>{}, row, 0, peel, x)[0];
    if (peel == n) return head;
    const Index rest = peel + round_down(n - peel, 4);
    const T body = fold_halves(add_conjugated(Vec<T, 4>::first_lane(head), row, peel, rest, x));
    return add_conjugated(Vec<T, 1>::broadcast(body), row, rest, n, x)[0];
  } else {
    const auto terms = [&](Index k, auto width) {
      const auto [entries, elements] = row.factors(x, k, width);
      return conj(entries) * elements;
    };
    return whole ? aligned_sum(Order<InBlocksOf<4, Tree<1>>>{}, values, n, terms)
                 : aligned_sum(Order<Tree<2, 1>>{}, values, n, terms);
  }
}

/// The sum of a row as it is stored, for a gather.
template <class T>
RYN_INLINE T plain_sum(const SelectedRow<T>& row, bool whole, const T* x) {
  const Row<T>& stored = row.stored();
  if constexpr (is_complex<T>) {
    constexpr auto selected_order = by_precision<T>(eights_in_one_register<T>, Order<Tree<2, 1>>{});
    return whole ? aligned_sum(eights_in_one_register<T>, stored.values, stored.count, stored.products_with(x))
                 : aligned_sum(selected_order, stored.values, stored.count, row.products_with(x));
  } else {
    return whole ? ordered_sum(Order<Tree<1>>{}, stored.count, stored.products_with(x))
                 : ordered_sum(Order<Tree<1>>{}, stored.count, row.products_with(x));
  }
}

/// The sum of a row of a mirrored triangle. Only real rows that are not conjugated keep two partial sums.
template <class T>
RYN_INLINE T mirrored_sum(const SelectedRow<T>& row, bool conjugate, const T* x) {
  using PlainOrder = std::conditional_t<is_complex<T>, Order<>, Order<Tree<1>>>;
  const Index n = row.stored().count;
  return conjugate ? add_conjugated(Vec<T, 1>{}, row, 0, n, x)[0] : ordered_sum(PlainOrder{}, n, row.products_with(x));
}

template <class T>
RYN_INLINE void scatter_row(const SelectedRow<T>& row, bool conjugate, T factor, T* y) {
  using Single = Vec<T, 1>;
  with_flag(conjugate, [&](auto conjugated) {
    row.for_each([=](Index j, const T& value) {
      store(y + j, add_product<conjugated>(Single::load(y + j), Single::load(&value), Single::broadcast(factor)));
    });
  });
}

template <class T>
struct Product {
  Index first;
  Index end;
  CsrMatrix<T> a;
  Scaling<T> scaling;
  const T* x;
  T* y;
};

template <bool Conjugate, class T>
RYN_FLATTEN void gather(Product<T> p, Plan plan) {
  const bool whole = plan.entries == all_entries;
  for (Index i = p.first; i < p.end; ++i) {
    const SelectedRow row(p.a.row(i), i, plan.entries);
    const T sum = Conjugate ? conjugated_sum(row, whole, p.x) : plain_sum(row, whole, p.x);
    p.scaling.update(p.y + i, plan.unit ? sum + p.x[i] : sum);
  }
}

template <class T>
RYN_FLATTEN void scatter(Product<T> p, Plan plan) {
  for (Index i = p.first; i < p.end; ++i) {
    scatter_row(SelectedRow(p.a.row(i), i, plan.entries), plan.conjugate, p.x[i], p.y);
    if (plan.unit) p.y[i] += p.x[i];
  }
}

template <class T>
RYN_FLATTEN void multiply_mirrored(Product<T> p, Plan plan) {
  for (Index i = p.first; i < p.end; ++i) {
    const Row<T> row = p.a.row(i);
    const T sum = mirrored_sum(SelectedRow(row, i, plan.entries), plan.conjugate, p.x);
    scatter_row(SelectedRow(row, i, plan.mirror_entries), plan.conjugate_mirror, p.x[i], p.y);
    p.y[i] += sum;
    if (plan.unit) p.y[i] += p.x[i];
  }
}

/// Uses the first diagonal entry of each row; a row without one only scales y.
template <class T>
RYN_FLATTEN void multiply_diagonal(Product<T> p, Plan plan) {
  using Single = Vec<T, 1>;
  const auto alpha = Single::broadcast(p.scaling.alpha);
  const bool reads_y = p.scaling.reads_y;
  for (Index i = p.first; i < p.end; ++i) {
    const Row<T> row = p.a.row(i);
    Index k = 0;
    while (k < row.count && row.columns[k] - row.base != i) ++k;

    const Single old = reads_y ? p.scaling.beta * Single::load(p.y + i) : Single{};
    if (k >= row.count) {
      store(p.y + i, old);
    } else if (plan.conjugate) {
      const auto term =
          conj(in_double(Single::load(row.values + k))) * (in_double(alpha) * in_double(Single::load(p.x + i)));
      store(p.y + i, rounded_to<T>(reads_y ? in_double(old) + term : term));
    } else {
      const auto term = Single::load(row.values + k) * (alpha * Single::load(p.x + i));
      store(p.y + i, reads_y ? old + term : term);
    }
  }
}

template <class T>
void multiply(const Product<T>& p, const Plan& plan) {
  switch (plan.form) {
    case Form::nothing: return;
    case Form::gather: return plan.conjugate ? gather<true>(p, plan) : gather<false>(p, plan);
    case Form::scatter: return scatter(p, plan);
    case Form::mirrored: return multiply_mirrored(p, plan);
    case Form::diagonal: return multiply_diagonal(p, plan);
    case Form::identity: return p.scaling.update_range(p.first, p.end, p.x, p.y);
  }
}

/// What a kernel's arrays compress: rows (csr) or columns (csc).
consteval Compressed storage_of(std::string_view name) {
  return which_of(name, {"_csr_", "_csc_"}) == 0 ? Compressed::rows : Compressed::columns;
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

#define RYN_ENTRY(name)                                                                                               \
  RYN_API Int name(RYN_DEFAULT_MV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                          \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                            \
    using namespace sparse;                                                                                           \
    multiply<T>({first, end, {begins, ends, indices, values, base}, {alpha, beta}, x, y},                             \
                plan_for(storage_of(#name), Operation{operation}, descriptor_of(matrix_type, fill_mode, diag_type))); \
    return code_of(Status::success);                                                                                  \
  }
#include "ryn/sparse/csr_mv_default.def"
#undef RYN_ENTRY

}  // namespace ryn
