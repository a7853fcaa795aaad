// Products of CSR matrices with a dense result, which is its own accumulator: there is no marker and no count phase.
#include <optional>

#include "common/vec_math.h"
#include "ryn/sparse_products.h"
#include "sparse/ie/algebra/add_product.h"
#include "sparse/ie/algebra/pattern.h"
#include "sparse/ie/codes.h"
#include "sparse/ie/rows.h"

namespace ryn::sparse::algebra {
namespace {

template <class T>
struct DenseMatrix {
  T* data;
  Index ld;
  Layout layout;

  bool by_rows() const { return layout == Layout::row_major; }
  Strided<T> row(Index i) const { return by_rows() ? Strided(data + i * ld, 1) : Strided(data + i, ld); }
  Strided<T> column(Index j) const { return by_rows() ? Strided(data + j, ld) : Strided(data + j * ld, 1); }
};

/// Calls body(x), with a plain pointer if x is contiguous.
template <class T, class Body>
RYN_INLINE void with_view(Strided<T> x, Body body) {
  return x.contiguous() ? body(x.data) : body(x);
}

/// Whether a beta of zero clears the elements unread or multiplies them like any other, so that a NaN stays NaN.
enum class ZeroBeta { clears, multiplies };

/// Multiplies the elements `span` of a vector by beta, or clears them unread if that is zero and `zero` says so.
template <class T>
RYN_FLATTEN void scale(Strided<T> vector, Span span, T beta, ZeroBeta zero = ZeroBeta::clears) {
  with_view(vector, [=](auto x) {
    if (zero == ZeroBeta::clears && is_zero(beta)) {
      sweep<T, 2>(span.begin, span.end, [=](Index j, auto width) { store(x + j, Vec<T, width>{}); });
    } else {
      sweep<T, 2>(span.begin, span.end, [=](Index j, auto width) { store(x + j, beta * load(x + j, width)); });
    }
  });
}

/// The kernels without an alpha do not multiply by one, which would spoil complex infinities.
template <class T>
T times(const std::optional<T>& alpha, T x) {
  return alpha ? *alpha * x : x;
}

/// Adds `factor` times the entries of a sparse row, from its entry `from` on, to a dense row.
template <class T>
RYN_INLINE void add_multiple(Strided<T> dense, T factor, Row<T> row, Index from = 0) {
  with_view(dense, [=](auto x) RYN_INLINE_LAMBDA {
#pragma GCC unroll 2
    for (Index q = from; q < row.count; ++q) add_product(x[row.columns[q] - row.base], factor, row.values[q]);
  });
}

/// c += alpha * a * B.
template <class T>
void spmmd(Row<T> a, CsrMatrix<T> b, std::optional<T> alpha, Strided<T> c) {
  for (Index p = 0; p < a.count; ++p) add_multiple(c, times(alpha, a.values[p]), b.row(a.columns[p]));
}

/// work += factor * row k of the Hermitian matrix whose upper triangle is in B. Single real data take the part left of
/// the diagonal in double precision.
template <class T>
RYN_FLATTEN void add_hermitian_row(T* work, T factor, DenseMatrix<const T> b, Index order, Index k) {
  with_view(b.column(k), [=](auto x) {
    if constexpr (std::is_same_v<T, float>) {
      sweep<double>(0, k, [=](Index j, auto width) {
        store(work + j, narrow(widen(load(work + j, width)) + double{factor} * widen(load(x + j, width))));
      });
    } else {
      sweep<T>(0, k, [=](Index j, auto width) {
        store(work + j, load(work + j, width) + factor * conj(load(x + j, width)));
      });
    }
  });
  with_view(b.row(k), [=](auto x) {
    sweep<T>(k, order,
             [=](Index j, auto width) { store(work + j, load(work + j, width) + factor * load(x + j, width)); });
  });
}

/// start + conj(row) . x
template <class T>
RYN_FLATTEN T conjugated_dot(Row<T> row, const T* x, T start) {
  using Lanes = std::conditional_t<std::is_same_v<T, ComplexD>, Tree<1>, Tree<2, 1>>;
  const auto terms = [=](Index q, auto width) RYN_INLINE_LAMBDA {
    return conj(load(row.values + q, width)) * load(row.at_columns(x) + q, width);
  };
  return lane_sum<Lanes>(row.count, terms, start);
}

/// Row i of alpha * A * B goes into `work`, and from there into each element of row i of C by one sparse dot product.
template <class T>
void syprd(Span rows, Index c_order, Index b_order, CsrMatrix<T> a, DenseMatrix<const T> b, T alpha, T beta,
           DenseMatrix<T> c, T* work) {
  for (Index i = rows.begin; i < rows.end; ++i) {
    std::fill_n(work, b_order, T{});
    const Row<T> row = a.row(i);
    for (Index p = 0; p < row.count; ++p)
      add_hermitian_row(work, alpha * row.values[p], b, b_order, row.columns[p] - row.base);
    const Strided<T> result = c.row(i);
    for (Index j = i; j < c_order; ++j)
      result[j] = conjugated_dot(a.row(j), work, is_zero(beta) ? T{} : beta * result[j]);
  }
}

/// Each row of A that meets row k of T uses up one entry of it, so the rest of that row starts at the diagonal. Beta
/// multiplies each row even when it is zero.
template <class T>
void syrkd(Span rows, Index order, CsrMatrix<T> a, CsrMatrix<T> t, Int* cursor, std::optional<T> alpha, T beta,
           DenseMatrix<T> c) {
  for (Index i = rows.begin; i < rows.end; ++i) {
    scale(c.row(i), {i, order}, beta, ZeroBeta::multiplies);
    const Row<T> row = a.row(i);
    for (Index p = 0; p < row.count; ++p) {
      const Index k = row.columns[p] - row.base;
      add_multiple(c.row(i), times(alpha, row.values[p]), t.row(k), cursor[k]++);
    }
  }
}

/// C += alpha * row^H * row. Single real data are rounded only when an element is stored.
template <class T>
void add_outer_product(Row<T> row, std::optional<T> alpha, DenseMatrix<T> c) {
  for (Index p = 0; p < row.count; ++p) {
    const Strided<T> dense = c.row(row.columns[p] - row.base);
    if constexpr (std::is_same_v<T, float>) {
      const double factor = times<double>(alpha, row.values[p]);
      for (Index q = 0; q < row.count; ++q) {
        float& element = dense[row.columns[q] - row.base];
        element = static_cast<float>(element + factor * row.values[q]);
      }
    } else {
      add_multiple(dense, times(alpha, conj(row.values[p])), row);
    }
  }
}

template <class T>
void transposed_syrkd(Span rows, Index order, CsrMatrix<T> a, std::optional<T> alpha, T beta, DenseMatrix<T> c) {
  for (Index k = 0; k < order; ++k) {
    if (c.by_rows()) {
      scale(c.row(k), {k, order}, beta);
    } else {
      scale(c.column(k), {0, k + 1}, beta);
    }
  }
  for (Index i = rows.begin; i < rows.end; ++i) add_outer_product(a.row(i), alpha, c);
}

}  // namespace
}  // namespace ryn::sparse::algebra

namespace ryn {

using namespace sparse::algebra;
using enum sparse::Layout;

/// The layout of the dense matrices of a kernel: by rows (_c_ker) or by columns (_f_ker).
consteval sparse::Layout dense_layout_of(std::string_view name) {
  return sparse::which_of(name, {"_c_ker_", "_f_ker_"}) == 0 ? row_major : column_major;
}

/// Whether the list gives the kernel an alpha (`with_alpha` is "alpha" or empty) just where its name has _alf_.
consteval bool alpha_fits(std::string_view name, std::string_view with_alpha) {
  return sparse::name_has(name, "_alf_") == !with_alpha.empty();
}

/// The matrix of the arguments RYN_SPARSE_OPERAND(T, x).
#define RYN_MATRIX_OF(x) \
  { x##_row_start, x##_row_end, x##_col, x##_val, x##_base }

// Where an entry lists `alpha` after the name, the kernel takes that argument.

#define RYN_ENTRY(name, ...)                                                                                    \
  RYN_API Int name(RYN_ROW_MAJOR_SPMMD_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)                                   \
                                                      __VA_OPT__(, RYN_SPARSE_ELEMENT_OF(name) __VA_ARGS__))) { \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                      \
    static_assert(alpha_fits(#name, #__VA_ARGS__) && dense_layout_of(#name) == row_major);                      \
    if (c_count > 0) scale<T>({c + c_first, 1}, {0, c_count}, beta);                                            \
    spmmd<T>({a_val, a_col, a_count}, {b_row_start, b_row_end, b_col, b_val}, {__VA_ARGS__}, {c, 1});           \
    return 0;                                                                                                   \
  }
#include "ryn/sparse/csr_spmmd_by_rows.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, ...)                                                                                       \
  RYN_API Int name(RYN_COLUMN_MAJOR_SPMMD_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)                                   \
                                                         __VA_OPT__(, RYN_SPARSE_ELEMENT_OF(name) __VA_ARGS__))) { \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                         \
    static_assert(alpha_fits(#name, #__VA_ARGS__) && dense_layout_of(#name) == column_major);                      \
    spmmd<T>({a_val, a_col, a_count}, {b_row_start, b_row_end, b_col, b_val}, {__VA_ARGS__}, {c, ldc});            \
    return 0;                                                                                                      \
  }
#include "ryn/sparse/csr_spmmd_by_columns.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, ...)                                                                                     \
  RYN_API void name(                                                                                             \
      RYN_SYRKD_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name) __VA_OPT__(, RYN_SPARSE_ELEMENT_OF(name) __VA_ARGS__))) { \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                       \
    static_assert(alpha_fits(#name, #__VA_ARGS__));                                                              \
    syrkd<T>({first, end}, c_order, RYN_MATRIX_OF(a), RYN_MATRIX_OF(t), cursor, {__VA_ARGS__}, beta,             \
             {c, ldc, dense_layout_of(#name)});                                                                  \
  }
#include "ryn/sparse/csr_syrkd.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, ...)                                                                                      \
  RYN_API void name(RYN_TRANSPOSED_SYRKD_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)                                   \
                                                        __VA_OPT__(, RYN_SPARSE_ELEMENT_OF(name) __VA_ARGS__))) { \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                        \
    static_assert(alpha_fits(#name, #__VA_ARGS__));                                                               \
    transposed_syrkd<T>({first, end}, c_order, RYN_MATRIX_OF(a), {__VA_ARGS__}, beta,                             \
                        {c, ldc, dense_layout_of(#name)});                                                        \
  }
#include "ryn/sparse/csr_syrkd_transposed.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                       \
  RYN_API void name(RYN_SYPRD_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                      \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                    \
    syprd<T>({first, end}, c_order, b_order, RYN_MATRIX_OF(a), {b, ldb, dense_layout_of(#name)}, alpha, beta, \
             {c, ldc, dense_layout_of(#name)}, work);                                                         \
  }
#include "ryn/sparse/csr_syprd.def"
#undef RYN_ENTRY

}  // namespace ryn
