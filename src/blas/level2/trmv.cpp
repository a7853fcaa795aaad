// trmv: the product of a triangular matrix and a vector, in place, whole or one thread's slice. The diagonal blocks
// are taken in the order in which gemv finds the inputs of each rectangle still unchanged.
#include "blas/level2/level2.h"
#include "blas/level2/triangular.h"
#include "ryn/level2.h"

namespace ryn::blas::level2 {
namespace {

template <class T>
constexpr Index block_order = by_type<T>(32, 64, 64, 32);

/// x := op(A) * x. The rectangles read `input`, which is x itself or a copy of it.
template <class T>
void trmv(Triangle triangle, Index n, ConstMatrix<T> a, Strided<T> x, ConstStrided<T> input) {
  const Op op = triangle.op;
  for (Index done = 0; done < n; done += block_order<T>) {
    const Run block = next_block(acts_as_upper(triangle.uplo, op), done, std::min(block_order<T>, n - done), n);
    const Run beside = rows_beside(triangle.uplo, block, n);
    const auto add_rectangle = [&](Run from, Run to) {
      if (beside.size() == 0) return;
      const auto rectangle = a.block(beside.begin, block.begin);
      gemv(op, beside.size(), block.size(), one<T>, rectangle, input + from.begin, one<T>, x + to.begin);
    };
    if (op == Op::none) add_rectangle(block, beside);
    multiply_block(triangle, block.size(), a.block(block.begin, block.begin), x + block.begin);
    if (op != Op::none) add_rectangle(beside, block);
  }
}

/// The k elements x of a product, from the k by n panel of op(A) that they depend on and its n inputs. The panel is a
/// triangle and a rectangle, which is added last.
template <class T>
void trmv_slice(Triangle triangle, Index n, ConstMatrix<T> panel, Strided<T> x, Index k, const T* inputs) {
  if (n == 0) return;
  const bool plain = triangle.op == Op::none;
  const auto from_column = [&](Index j) { return plain ? panel.block(0, j) : panel.block(j, 0); };
  const bool triangle_first = acts_as_upper(triangle.uplo, triangle.op);
  const Run own = next_block(triangle_first, 0, k, n);
  const Run rest = next_block(triangle_first, k, n - k, n);
  trmv(triangle, k, from_column(own.begin), x, {inputs + own.begin, 1});
  if (rest.size() <= 0) return;
  gemv(triangle.op, plain ? k : rest.size(), plain ? rest.size() : k, one<T>, from_column(rest.begin),
       {inputs + rest.begin, 1}, one<T>, x);
}

/// The exported product, whose rectangles read x itself.
template <class T>
void trmv_entry(const char* uplo, const char* trans, const char* diag, const Int* n, const T* a, const Int* lda, T* x,
                const Int* incx) {
  const auto vector = walk(x, *n, *incx);
  trmv(triangle_of(*uplo, *trans, *diag), *n, {a, *lda}, vector, vector);
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

RYN_TRIANGULAR_VECTOR_ENTRY(ryn_blas_avx_xstrmv, float, trmv_entry)
RYN_TRIANGULAR_VECTOR_ENTRY(ryn_blas_avx_xdtrmv, double, trmv_entry)
RYN_TRIANGULAR_VECTOR_ENTRY(ryn_blas_avx_xctrmv, ComplexF, trmv_entry)
RYN_TRIANGULAR_VECTOR_ENTRY(ryn_blas_avx_xztrmv, ComplexD, trmv_entry)

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(const char* uplo, const char* trans, const char* diag, const Int* n, const T* a, const Int* lda, \
                    T* x, const Int* incx, const Int* k, const T* inputs) {                                          \
    blas::level2::trmv_slice(blas::level2::triangle_of(*uplo, *trans, *diag), *n, {a, *lda}, walk(x, *k, *incx), *k, \
                             inputs);                                                                                \
  }
RYN_ENTRY(ryn_blas_avx_xstrmv_in_thread, float)
RYN_ENTRY(ryn_blas_avx_xdtrmv_in_thread, double)
RYN_ENTRY(ryn_blas_avx_xctrmv_in_thread, ComplexF)
RYN_ENTRY(ryn_blas_avx_xztrmv_in_thread, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
