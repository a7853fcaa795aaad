// One symmetric Gauss-Seidel iteration on the diagonal and one triangle of plain CSR arrays:
//
//   (L + D) x1 = b - U (alpha x),   then   (U + D) x = b - L x1.
//
// The triangle that is not stored is the transpose of the other, so its rows are applied as columns. Steps that can
// share a pass over the matrix do; each element still receives its terms in the order of the separate steps.
#include <algorithm>
#include <bit>

#include "common/scratch.h"
#include "ryn/sparse_solve.h"
#include "sparse/ie/codes.h"
#include "sparse/ie/in_double.h"
#include "sparse/ie/selection.h"

namespace ryn::sparse {
namespace {

/// The position of the last entry of row i in the diagonal place, or a negative number.
template <class T>
RYN_INLINE Index find_diagonal(Row<T> row, Index i) {
  const auto wanted = static_cast<Int>(i + row.base);
  Index end = row.count;
  for (; end >= 4; end -= 4) {
    const __m128i columns = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.columns + end - 4));
    const unsigned matches = _mm_movemask_ps(_mm_castsi128_ps(_mm_cmpeq_epi32(columns, _mm_set1_epi32(wanted))));
    if (matches != 0) return end - 5 + static_cast<Index>(std::bit_width(matches));
  }
  while (end > 0 && row.columns[end - 1] != wanted) --end;
  return end - 1;
}

/// The row times x: the entries before and after the aligned vectors one by one, and then the folded lanes.
template <class T>
RYN_INLINE T row_product(const SelectedRow<T>& row, const T* x) {
  const Index n = row.stored().count;
  const Index peel = peel_to_boundary(row.stored().values, n, lanes_of<T>);
  const auto terms = row.products_with(x);
  Vec<T> lanes{};
  Index rest = peel;
  for (; rest <= n - lanes_of<T>; rest += lanes_of<T>) lanes += terms(rest, Width<lanes_of<T>>{});
  T singles{};
  const auto add = [&](Index j, T value) { singles += value * x[j]; };
  row.for_each(0, peel, add);
  row.for_each(rest, n, add);
  return singles + fold_halves(lanes);
}

/// A step of the forward sweep by rows, and the product of the same row with the x that it leaves: the two take the
/// same terms, the sweep from `rest` one at a time in storage order and the product in the order of `row_product`.
/// Terms of entries that are left out are +0, which changes neither. Returns the product.
template <class T>
RYN_INLINE T solve_and_multiply(const SelectedRow<T>& row, T& rest, const T* x) {
  constexpr int lanes = lanes_of<T>;
  const Index n = row.stored().count;
  const Index peel = peel_to_boundary(row.stored().values, n, lanes);
  const auto terms = row.products_with(x);
  T singles{};
  const auto add_singles = [&](Index begin, Index end) RYN_INLINE_LAMBDA {
    for (Index k = begin; k < end; ++k) {
      const T term = terms(k, Width<1>{})[0];
      rest -= term;
      singles += term;
    }
  };
  add_singles(0, peel);
  Vec<T> sums{};
  Index k = peel;
  for (; k <= n - lanes; k += lanes) {
    const auto group = terms(k, Width<lanes>{});
    sums += group;
    unrolled<lanes>([&](auto lane) RYN_INLINE_LAMBDA { rest -= group[lane]; });
  }
  add_singles(k, n);
  return singles + fold_halves(sums);
}

template <class T>
struct Iteration {
  Index n;
  CsrMatrix<T> a;
  const T* b;
  T* x;
  T* product;  ///< The triangle that a sweep does not solve with, times the iterate before it.
  T* diagonal;

  /// Row i for a pass in the given direction.
  SelectedRow<T> visit(Index i, Selection triangle, Index direction = +1) const {
    const Row<T> row = a.row(i);
    row.prefetch(direction);
    return {row, i, triangle};
  }

  /// Scales x[i] and copies the diagonal entry of row i. Returns whether there is one.
  bool prepare_row(Index i, T alpha) const {
    const Row<T> row = a.row(i);
    const Index position = find_diagonal(row, i);
    x[i] = alpha * x[i];
    product[i] = T{};
    if (position >= 0) diagonal[i] = row.values[position];
    return position >= 0;
  }

  /// A step of a sweep by rows.
  void solve_row(Index i, const SelectedRow<T>& row) const {
    T rest = b[i] - product[i];
    row.for_each([&](Index j, T value) { rest -= value * x[j]; });
    x[i] = quotient_in_double(rest, diagonal[i]);
  }

  /// Starts a sweep by columns: x := b - product.
  void load_right_side() const {
    sweep<T, 2>(0, n, [*this](Index i, auto width) { store(x + i, load(b + i, width) - load(product + i, width)); });
  }
};

template <class T>
RYN_FLATTEN Status iterate_on_lower(Iteration<T> it, T alpha) {
  for (Index i = 0; i < it.n; ++i) {
    if (!it.prepare_row(i, alpha)) return Status::invalid_value;
    it.visit(i, strictly_lower).for_each([&, start = it.x[i]](Index j, T value) { it.product[j] += value * start; });
  }
  for (Index i = 0; i < it.n; ++i) {
    T rest = it.b[i] - it.product[i];
    it.product[i] = solve_and_multiply(it.visit(i, strictly_lower), rest, it.x);
    it.x[i] = quotient_in_double(rest, it.diagonal[i]);
  }
  it.load_right_side();
  for (Index i = it.n - 1; i >= 0; --i) {
    const T solved = it.x[i] = quotient_in_double(it.x[i], it.diagonal[i]);
    it.visit(i, strictly_lower, -1).for_each([&](Index j, T value) { it.x[j] -= value * solved; });
  }
  return Status::success;
}

template <class T>
RYN_FLATTEN Status iterate_on_upper(Iteration<T> it, T alpha) {
  for (Index i = 0; i < it.n; ++i) {
    if (!it.prepare_row(i, alpha)) return Status::invalid_value;
  }
  // Only the rows before i need the start value of x[i], so the right-hand side of the sweep can take its place.
  for (Index i = 0; i < it.n; ++i) it.x[i] = it.b[i] - row_product(it.visit(i, strictly_upper), it.x);
  for (Index i = 0; i < it.n; ++i) {
    const T solved = it.x[i] = quotient_in_double(it.x[i], it.diagonal[i]);
    it.visit(i, strictly_upper).for_each([&](Index j, T value) {
      const T term = value * solved;
      it.x[j] -= term;
      it.product[j] += term;
    });
  }
  for (Index i = it.n - 1; i >= 0; --i) it.solve_row(i, it.visit(i, strictly_upper, -1));
  return Status::success;
}

/// y := A * x. A complex row adds its terms onto what earlier rows gave it; a real one sums them first.
template <class T>
RYN_FLATTEN void multiply_symmetric(Iteration<T> it, Selection triangle, T* y) {
  std::fill_n(y, it.n, T{});
  for (Index i = 0; i < it.n; ++i) {
    const T own = it.x[i];
    T sum = is_complex<T> ? y[i] : T{};
    SelectedRow(it.a.row(i), i, triangle).for_each([&](Index j, T value) {
      sum += value * it.x[j];
      y[j] += value * own;
    });
    y[i] = (is_complex<T> ? sum : sum + y[i]) + own * it.diagonal[i];
  }
}

/// y may be null.
template <class T>
Status symgs(Index n, CsrMatrix<T> a, FillMode fill, T alpha, const T* b, T* x, T* y) {
  constexpr Int alignment = 128;
  n = std::max<Index>(n, 0);
  const MallocScratch<T> product(n, alignment);
  const MallocScratch<T> diagonal(n, alignment);
  if (!product || !diagonal) return Status::allocation_failed;

  const Iteration<T> iteration{n, a, b, x, product.data(), diagonal.data()};
  const bool lower = fill == FillMode::lower;
  const Status status = lower ? iterate_on_lower(iteration, alpha) : iterate_on_upper(iteration, alpha);
  if (status == Status::success && y != nullptr)
    multiply_symmetric(iteration, lower ? strictly_lower : strictly_upper, y);
  return status;
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API Int name(Int n, Int base, const T* values, const Int* row_begin, const Int* row_end, const Int* col_index, \
                   T alpha, const T* b, T* x, Int, Int fill_mode) {                                                  \
    return code_of(sparse::symgs<T>(n, {row_begin, row_end, col_index, values, base}, sparse::FillMode{fill_mode},   \
                                    alpha, b, x, nullptr));                                                          \
  }
RYN_ENTRY(ryn_sparse_s_csr__g_n_symgs_def_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_csr__g_n_symgs_def_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_csr__g_n_symgs_def_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_csr__g_n_symgs_def_i4_avx, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API Int name(Int n, Int base, const T* values, const Int* row_begin, const Int* row_end, const Int* col_index, \
                   T alpha, const T* b, T* x, T* y, Int, Int fill_mode) {                                            \
    return code_of(sparse::symgs<T>(n, {row_begin, row_end, col_index, values, base}, sparse::FillMode{fill_mode},   \
                                    alpha, b, x, y));                                                                \
  }
RYN_ENTRY(ryn_sparse_s_csr__g_n_symgs_mv_def_i4_avx, float)
RYN_ENTRY(ryn_sparse_d_csr__g_n_symgs_mv_def_i4_avx, double)
RYN_ENTRY(ryn_sparse_c_csr__g_n_symgs_mv_def_i4_avx, ComplexF)
RYN_ENTRY(ryn_sparse_z_csr__g_n_symgs_mv_def_i4_avx, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
