// The whole product: beta is applied once, and the rest goes to the blocked or the unblocked product.
#include "blas/gemm/gemm.h"

#include "blas/gemm/kernel.h"

namespace ryn::blas {

// Computes a whole product in two stages: C is scaled by beta, then alpha times the product is
// added to it. The addition goes to the unblocked product if an extent is smaller than a tile, and
// otherwise to gemm_par with a fresh descriptor. The second overload and the exported functions
// only bring their arguments into the form of a GemmCall.
template <class T>
void gemm(const GemmCall<T>& call) {
  if (call.empty()) return;
  if (!is_one(*call.beta)) gemm_mscale(*call.m, *call.n, *call.beta, call.result());
  if (is_zero(*call.alpha)) return;

  GemmCall<T> addition = call;
  // C is already scaled, so a beta other than one would be applied a second time further down.
  addition.beta = &one<T>;
  constexpr GemmExtents unroll = gemm_unroll<T>;
  if (*call.m < unroll.m || *call.n < unroll.n || *call.k < unroll.k) return gemm_unblocked(addition);
  GemmDescriptor<T> descriptor = gemm_descriptor<T>();
  gemm_par(addition, gemm_select_path(), descriptor);
}

// The extents and leading dimensions are narrowed from Index to Int, so they have to fit.
template <class T>
void gemm(Op op_a, Op op_b, Index m, Index n, Index k, std::type_identity_t<T> alpha, ConstMatrix<T> a,
          ConstMatrix<T> b, std::type_identity_t<T> beta, Matrix<T> c) {
  const auto letter = [](Op op) { return op == Op::none ? "N" : op == Op::transpose ? "T" : "C"; };
  // The call holds pointers, so the sizes and leading dimensions need named locals that live until
  // it returns.
  const GemmExtents size = {Int(m), Int(n), Int(k)};
  const auto lda = static_cast<Int>(a.ld);
  const auto ldb = static_cast<Int>(b.ld);
  const auto ldc = static_cast<Int>(c.ld);
  gemm<T>(
      {letter(op_a), letter(op_b), &size.m, &size.n, &size.k, &alpha, a.data, &lda, b.data, &ldb, &beta, c.data, &ldc});
}

template void gemm(const GemmCall<float>&);
template void gemm(const GemmCall<double>&);
template void gemm(const GemmCall<ComplexF>&);
template void gemm(const GemmCall<ComplexD>&);

template void gemm<float>(Op, Op, Index, Index, Index, float, ConstMatrix<float>, ConstMatrix<float>, float,
                          Matrix<float>);
template void gemm<double>(Op, Op, Index, Index, Index, double, ConstMatrix<double>, ConstMatrix<double>, double,
                           Matrix<double>);
template void gemm<ComplexF>(Op, Op, Index, Index, Index, ComplexF, ConstMatrix<ComplexF>, ConstMatrix<ComplexF>,
                             ComplexF, Matrix<ComplexF>);
template void gemm<ComplexD>(Op, Op, Index, Index, Index, ComplexD, ConstMatrix<ComplexD>, ConstMatrix<ComplexD>,
                             ComplexD, Matrix<ComplexD>);

}  // namespace ryn::blas

namespace ryn {

RYN_API void ryn_blas_avx_xsgemm(RYN_GEMM_PARAMETERS(float)) { blas::gemm<float>({RYN_GEMM_ARGUMENTS}); }
RYN_API void ryn_blas_avx_xdgemm(RYN_GEMM_PARAMETERS(double)) { blas::gemm<double>({RYN_GEMM_ARGUMENTS}); }
RYN_API void ryn_blas_avx_xcgemm(RYN_GEMM_PARAMETERS(ComplexF)) { blas::gemm<ComplexF>({RYN_GEMM_ARGUMENTS}); }
RYN_API void ryn_blas_avx_xzgemm(RYN_GEMM_PARAMETERS(ComplexD)) { blas::gemm<ComplexD>({RYN_GEMM_ARGUMENTS}); }

}  // namespace ryn
