// The 3M method: a complex product from the three real products Re * Re, Im * Im and (Re + Im) * (Re + Im).
#include <array>

#include "blas/gemm/gemm.h"
#include "blas/gemm/split.h"
#include "blas/gemm/update.h"
#include "common/scratch.h"

namespace ryn::blas {
namespace {

constexpr GemmExtents block = {256, 1000, 256};
constexpr Int largest_plain_extent = 8;
constexpr Int area_alignment = 128;

/// Three real matrices of one shape: for the real parts, the imaginary parts, and their sums.
template <class R>
using Triple = std::array<R*, 3>;

template <class R>
Triple<R> thirds(R* first, Index distance) {
  return {first, first + distance, first + 2 * distance};
}

/// C := alpha * product + beta * C from the three real products, whose leading dimension is m.
template <class R>
RYN_FLATTEN void assemble(Index m, Index n, Complex<R> alpha, Triple<R> products, Complex<R> beta,
                          Matrix<Complex<R>> c) {
  const bool scaled = !is_one(alpha);
  with_update(beta, [&](auto update) {
    for (Index j = 0; j < n; ++j) {
      sweep<R>(0, m, [&](Index i, auto width) {
        const auto of_reals = load(products[0] + i + j * m, width);
        const auto of_imaginaries = load(products[1] + i + j * m, width);
        const auto of_sums = load(products[2] + i + j * m, width);
        with_interleaved(of_reals - of_imaginaries, (of_sums - of_reals) - of_imaginaries,
                         [&](Index offset, auto v) { update(&c(i + offset, j), scaled ? alpha * v : v); });
      });
    }
  });
}

/// One block of columns. The real products of all its rows stay in `product_area` until all of k is done.
template <class R>
void multiply_columns(const GemmCall<Complex<R>>& call, Span columns, Triple<R> a, Triple<R> b, R* product_area) {
  const Span all_rows = {0, *call.m};
  const auto products_of = [&](Span rows) {
    return thirds(product_area + Index{rows.first} * columns.count, Index{all_rows.count} * block.n);
  };
  for_each_block({0, *call.k}, block.k, [&](Span steps) {
    gemm3m_copy(steps.count, columns.count, call.op_b().block(steps.first, columns.first), b[0], b[1], b[2]);
    for_each_block(all_rows, block.m, [&](Span rows) {
      gemm3m_copy(rows.count, steps.count, call.op_a().block(rows.first, steps.first), a[0], a[1], a[2]);
      for (int x = 0; x < 3; ++x) {
        gemm<R>(Op::none, Op::none, rows.count, columns.count, steps.count, 1, {a[x], rows.count}, {b[x], steps.count},
                steps.first == 0 ? 0 : 1, {products_of(rows)[x], rows.count});
      }
    });
  });
  for_each_block(all_rows, block.m, [&](Span rows) {
    assemble(rows.count, columns.count, *call.alpha, products_of(rows), *call.beta,
             call.result().block(rows.first, columns.first));
  });
}

/// Returns false, with C untouched, if there is no memory.
template <class R>
bool multiply_in_three(const GemmCall<Complex<R>>& call) {
  constexpr Index a_size = block.m * block.k;
  constexpr Index b_size = block.k * block.n;
  Scratch<R> b_area;  // Asked for second, but given back last.
  const Scratch<R> a_area(3 * a_size, area_alignment);
  b_area = Scratch<R>(3 * b_size, area_alignment);
  const Scratch<R> product_area(CheckedSize(*call.m) * (3 * block.n), area_alignment);
  for (const R* area : {a_area.data(), b_area.data(), product_area.data()}) {
    if (ryn_serv_check_ptr_and_warn(area, by_precision<R>("CGEMM3M", "ZGEMM3M")) != 0) return false;
  }
  for_each_block({0, *call.n}, block.n, [&](Span columns) {
    multiply_columns(call, columns, thirds(a_area.data(), a_size), thirds(b_area.data(), b_size), product_area.data());
  });
  return true;
}

constexpr bool names_an_op(char letter) {
  return is_letter(letter, 'N') || is_letter(letter, 'T') || is_letter(letter, 'C');
}

template <class R>
void gemm3m(const GemmCall<Complex<R>>& call) {
  if (call.empty()) return;
  if (*call.k == 0 || is_zero(*call.alpha)) return gemm_mscale(*call.m, *call.n, *call.beta, call.result());
  if (std::min({*call.m, *call.n, *call.k}) <= largest_plain_extent) return gemm(call);
  if (!names_an_op(*call.transa) || !names_an_op(*call.transb)) return;
  if (!multiply_in_three(call)) gemm(call);
}

}  // namespace
}  // namespace ryn::blas

namespace ryn {

RYN_API void ryn_blas_avx_xcgemm3m(RYN_GEMM_PARAMETERS(ComplexF)) { blas::gemm3m<float>({RYN_GEMM_ARGUMENTS}); }
RYN_API void ryn_blas_avx_xzgemm3m(RYN_GEMM_PARAMETERS(ComplexD)) { blas::gemm3m<double>({RYN_GEMM_ARGUMENTS}); }

}  // namespace ryn
