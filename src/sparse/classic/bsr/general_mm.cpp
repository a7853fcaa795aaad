// C += alpha * op(A) * B for a general A. The one-based kernels take column after column. The zero-based ones take all
// columns at once, and have orders of their own for a single one.
#include "frame/core/services.h"
#include "sparse/classic/bsr/panel.h"
#include "sparse/classic/bsr/small_block.h"

namespace ryn::classic::bsr {
namespace {

/// The operation codes of the general product.
enum OperationCode : Int { transposed, as_stored, conj_transposed };

/// y += alpha * (A * x) block by block, for a row of small blocks that is not empty.
template <class T, int Base, int N>
RYN_INLINE void add_block_row(Bsr<T, Base, Constant<N>> a, Range blocks, T alpha, const T* x, T* y) {
  auto sum = Segment<T, N>::load(y);
  for (const Index p : blocks) {
    if constexpr (std::is_same_v<T, ComplexF> && N == 4) {
      // Here alone alpha enters each term, and a row is added by halving.
      const Term<T, Alpha::on_matrix> term{{alpha}};
      std::array<Vec<T>, N> terms;
      visit_columns(a.block(p), 0, Width<N>{},
                    [&](Index c, auto column) RYN_INLINE_LAMBDA { terms[c] = term(column, a.part(x, p) + c); });
      sum.head += (terms[0] + terms[2]) + (terms[1] + terms[3]);
    } else {
      sum = sum + block_product<usual_grouping<T, N>>(a.block(p), a.part(x, p)) * alpha;
    }
  }
  sum.store(y);
}

/// The same for the other orders, where alpha enters each term.
template <class T, int Base>
RYN_INLINE void add_block_row(Bsr<T, Base> a, Range blocks, T alpha, const T* x, T* y) {
  const DirectTerm<T, Base> term{{alpha}};
  for (const Index p : blocks) {
    if (Base == 1 || std::is_same_v<T, ComplexD> || a.size == 1) {
      add_term_by_term(a.block(p), term, a.part(x, p), y);
    } else if constexpr (is_complex<T>) {
      for (Index r = 0; r < a.size; ++r) {
        y[r] = lane_sum<Tree<2, 1>>(a.size, term.along(a.block(p).row(r), a.part(x, p)), y[r]);
      }
    } else {
      add_in_two_chains(a.block(p), term, a.part(x, p), y);
    }
  }
}

/// C += alpha * A * B, where each column of `panel` is contiguous.
template <class T, int Base, class Size>
[[gnu::noinline]] RYN_FLATTEN void multiply_columns(Bsr<T, Base, Size> a, Range rows, T alpha, Panel<T, false> panel) {
  for (const Index i : rows) {
    const Range blocks = a.row(i);
    if (blocks.empty()) continue;
    for (Index k = 0; k < panel.n; ++k) add_block_row(a, blocks, alpha, panel.b_at(0, k), panel.c_at(i * a.size, k));
  }
}

/// The same with the transpose of A.
template <class T, int Base, class Size>
[[gnu::noinline]] RYN_FLATTEN void multiply_columns_transposed(Bsr<T, Base, Size> a, Range rows, Weight<T> weight,
                                                               Panel<T, false> panel) {
  const TransposedTerm<T, Base> term{weight};
  for (const Index i : rows) {
    for (Index k = 0; k < panel.n; ++k) {
      const T* x = panel.b_at(i * a.size, k);
      for (const Index p : a.row(i)) {
        T* y = a.part(panel.c_at(0, k), p);
        if constexpr (Base == 0) {
          add_term_by_term(a.block(p).transposed(), term, x, y);
        } else if constexpr (is_fixed<Size>) {
          add_scaled_product<Grouping::chain>(a.block(p).transposed(), weight, x, y);
        } else {
          add_running_sums(a.block(p).transposed(), term, x, y);
        }
      }
    }
  }
}

template <class T>
void multiply_panel(Int op, Bsr<T, 0> a, Range rows, Weight<T> weight, Panel<T, true> panel) {
  for (const Index i : rows) {
    for (const Index p : a.row(i)) {
      if (op == as_stored) {
        add_block(a.block(p), weight, panel.rows(a.column(p) * a.size, i * a.size));
      } else {
        add_block(a.block(p).transposed(), weight, panel.rows(i * a.size, a.column(p) * a.size));
      }
    }
  }
}

/// How many columns go through the whole matrix together where the blocks are of order 2 and double real. A
/// Bulldozer takes them all, unless their distance is likely to make them collide in its cache.
Index columns_per_chunk(Index block_rows, Index n) {
  constexpr Index usual = 6;
  constexpr Index colliding_rows = 1024;
  if (ryn_serv_cpuisbulldozer() == 0) return usual;
  return block_rows % colliding_rows == 0 ? 1 : n;
}

/// C += alpha * A * B for double real blocks of order 2, in chunks of columns, each finished over all block rows
/// before the next. The processor is asked before anything else; the chunks change no result.
void dbsrmmgen_lb2_chunked(const ProductArguments<double>& call) {
  const Index n = *call.n;
  const Index chunk = columns_per_chunk(*call.mb, n);
  if (call.empty() || n < 1) return;
  const auto a = call.matrix.view<1>().fixed(Constant<2>{});
  const Index ldb = n == 1 ? 0 : *call.ldb;
  const Index ldc = n == 1 ? 0 : *call.ldc;
  for (Index k = 0; k < n; k += chunk) {
    multiply_columns(a, call.rows(), *call.alpha,
                     {call.b + k * ldb, ldb, call.c + k * ldc, ldc, std::min(chunk, n - k)});
  }
}

template <int Base, class T>
void multiply(Int op, const ProductArguments<T>& call) {
  if (Base == 0 && (op < transposed || op > conj_transposed)) return;
  if constexpr (Base == 1 && std::is_same_v<T, double>) {
    if (op == as_stored && *call.matrix.lb == 2) return dbsrmmgen_lb2_chunked(call);
  }
  const Index n = *call.n;
  if (call.empty() || n < 1) return;

  const auto matrix = call.matrix.template view<Base>();
  const auto weight = Weight<T>::of(*call.alpha, op != as_stored && op != transposed);
  const auto by_columns = [&](auto a) {
    const Panel<T, false> panel{call.b, n == 1 ? 0 : *call.ldb, call.c, n == 1 ? 0 : *call.ldc, n};
    if (op != as_stored) return multiply_columns_transposed(a, call.rows(), weight, panel);
    multiply_columns(a, call.rows(), weight.alpha, panel);
  };
  if constexpr (Base == 1) {
    with_fixed_order<2, 3>(matrix, by_columns);
  } else if (n == 1) {
    with_fixed_order<2, 3, 4>(matrix, by_columns);
  } else {
    multiply_panel(op, matrix, call.rows(), weight, call.template panel<Base>());
  }
}

}  // namespace
}  // namespace ryn::classic::bsr

namespace ryn {

#define RYN_ENTRY(name, T)                                                               \
  RYN_API void name(const Int* op, RYN_PRODUCT_PARAMETERS(T)) {                          \
    classic::bsr::multiply<classic::bsr::base_of(#name)>(*op, RYN_PRODUCT_ARGUMENTS(T)); \
  }
#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_BSR_ELEMENT_OF(name))
#include "ryn/spblas/bsr/general_mm.def"

}  // namespace ryn
