// The products of other precisions, against the real gemm that they ride on, and the extra path against a plain loop.
#include <cstdint>

#include "ryn/gemm.h"
#include "ryn/mixed.h"
#include "ryn/xblas.h"
#include "support/bench.h"
#include "xblas/double_double.h"

namespace ryn::bench {
namespace {

// Sets integer, bfloat16 and mixed real-complex products of order 1024 against the real gemm, and
// the extra-precision matrix-vector product against a double-double loop. on_squares() fills the
// matrices with constants, and real_gemm() wraps sgemm or dgemm as the reference, scaled by the
// number of real products the work equals.
constexpr Int n = 1024;

/// call(a, b, c) on square matrices of the given elements.
template <class A, class B, class C, class Call>
Setup on_squares(A a_value, B b_value, C, Call call) {
  return [=] {
    return [=, a = Array<A>(n * n, a_value), b = Array<B>(n * n, b_value), c = Array<C>(n * n)]() mutable {
      call(a.data(), b.data(), c.data());
    };
  };
}

template <class R>
Reference real_gemm(double runs = 1) {
  // beta is one, so with matrices of ones each run adds 1024 to the elements of c.
  const auto call = [](const R* a, const R* b, R* c) {
    by_precision<R>(ryn_blas_avx_xsgemm, ryn_blas_avx_xdgemm)("N", "N", &n, &n, &n, &one<R>, a, &n, b, &n, &one<R>, c,
                                                              &n);
  };
  return {by_precision<R>("sgemm", "dgemm"), on_squares(one<R>, one<R>, R{}, call), runs};
}

template <class Signed, class B, class Routine>
void integer(const std::string& name, const char* trans, Routine routine) {
  // trans holds two letters, and trans + 1 points at the one for b.
  compare(name + " " + trans + " 1024", 0.75, real_gemm<double>(),
          on_squares(Signed{3}, B{5}, std::int32_t{}, [=](auto a, auto b, auto c) {
            const Signed offset = 1;
            // With beta zero the 32-bit results are replaced in each run and cannot add up to an
            // overflow.
            const float beta = 0;
            routine(trans, trans + 1, "F", &n, &n, &n, &one<float>, a, &n, &offset, b, &n, &offset, &beta, c, &n, &n);
          }));
}

template <class R, class Routine>
void real_by_complex(const char* name, Routine routine) {
  using T = Complex<R>;
  // A real matrix times a complex one is two real products, one for the real and one for the
  // imaginary parts, hence the 2.
  compare(name, 0.7, real_gemm<R>(2), on_squares(one<R>, T{1, 2}, T{}, [=](auto a, auto b, auto c) {
            routine("N", "N", &n, &n, &n, &one<T>, a, &n, b, &n, &one<T>, c, &n);
          }));
}

constexpr Int order = 512;

template <class Call>
Setup on_vectors(Call call) {
  return [=] {
    return [=, a = random_array<double>(order * order), x = random_array<double>(order, 2),
            y = Array<double>(order)]() mutable { call(a.data(), x.data(), y.data()); };
  };
}

// The attribute keeps the compiler from inlining the loop or specializing it for its caller.
[[gnu::noipa]] void textbook_extra(const double* a, const double* x, double* y) {
  for (Index i = 0; i < order; ++i) {
    xblas::DoubleDouble<double> sum = {};
    // Row i is read across the columns, a stride of 512 doubles. The sum carries a head and a
    // tail, so the rounding errors of the additions are largely kept until the end.
    for (Index j = 0; j < order; ++j) sum = sum + xblas::dd_two_prod(a[i + j * order], x[j]);
    y[i] = sum.head;
  }
}

// The reference is the untransposed loop for both values of trans.
void extra(const char* name, Int trans, double target) {
  compare(name, target, plain(on_vectors(textbook_extra)), on_vectors([=](const double* a, const double* x, double* y) {
            const double beta = 0;
            const Int step = 1;
            ryn_xblas_avx_blas_dgemv_x(&trans, &order, &order, &one<double>, a, &order, x, &step, &beta, y, &step,
                                       &xblas::prec_extra);
          }));
}

const Suite suite([] {
  integer<std::int8_t, std::uint8_t>("gemm_s8u8s32", "NN", ryn_blas_avx_xgemm_s8u8s32);
  integer<std::int16_t, std::int16_t>("gemm_s16s16s32", "TT", ryn_blas_avx_xgemm_s16s16s32);
  // The upper half of the float 1.0, whose bits are 0x3F800000.
  constexpr Bf16 bf16_one = 0x3F80;
  compare("gemm_bf16bf16f32 NN 1024", 0.8, real_gemm<float>(),
          on_squares(bf16_one, bf16_one, 0.0F, [](auto a, auto b, auto c) {
            ryn_blas_avx_xgemm_bf16bf16f32("N", "N", nullptr, &n, &n, &n, &one<float>, a, &n, nullptr, b, &n, nullptr,
                                           &one<float>, c, &n);
          }));
  real_by_complex<float>("scgemm NN 1024", ryn_blas_avx_xscgemm);
  real_by_complex<double>("dzgemm NN 1024", ryn_blas_avx_xdzgemm);
  extra("dgemv_x extra N 512", xblas::no_transpose, 2);
  extra("dgemv_x extra T 512", xblas::transpose, 0);
});

}  // namespace
}  // namespace ryn::bench
