// The dense copy, the fills, the scalar services and the allocator of the core's classic sparse drivers.
#include "ryn/spblas/auxiliary.h"
#include "sparse/classic/compressed.h"
#include "sparse/classic/dense_vector.h"

namespace ryn::classic {
namespace {

// Computes b = beta * b + a, one column at a time, with separate column distances for a and b.
// Nothing is touched if m or n is zero or negative.
template <class T>
RYN_FLATTEN void add_to_scaled(Index m, Index n, ConstMatrix<T> a, T beta, Matrix<T> b) {
  if (m <= 0) return;
  for (Index j = 0; j < n; ++j) {
    const T* from = a.column(j);
    T* to = b.column(j);
    // A zero beta must overwrite, not multiply: b may be uninitialised, and a NaN or infinity in
    // it would survive 0 * b.
    if (is_zero(beta)) {
      std::copy_n(from, m, to);
    } else {
      sweep<T, 2>(0, m,
                  [=](Index i, auto width) { store(to + i, beta * load(to + i, width) + load(from + i, width)); });
    }
  }
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

// Everything arrives by pointer, and b comes before a here, while add_to_scaled takes a first.
#define RYN_ENTRY(name, T)                                                                                         \
  RYN_API void name(const Int* m, const Int* n, T* b, const Int* ldb, const T* a, const Int* lda, const T* beta) { \
    classic::add_to_scaled<T>(*m, *n, {a, *lda}, *beta, {b, *ldb});                                                \
  }
RYN_ENTRY(ryn_spblas_avx_smatcopy, float)
RYN_ENTRY(ryn_spblas_avx_dmatcopy, double)
RYN_ENTRY(ryn_spblas_avx_cmatcopy, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zmatcopy, ComplexD)
#undef RYN_ENTRY

RYN_API void ryn_spblas_avx_szeros(float* x, const Int* count) { classic::clear(*count, x); }
RYN_API void ryn_spblas_avx_dzeros(double* x, const Int* count) { classic::clear(*count, x); }
RYN_API void ryn_spblas_avx_czeros(ComplexF* x, const Int* count) { classic::clear(*count, x); }
RYN_API void ryn_spblas_avx_zzeros(ComplexD* x, const Int* count) { classic::clear(*count, x); }

// Sets a single element; there is no count, unlike in the zero fills above.
RYN_API void ryn_spblas_avx_sones(float* x) { *x = one<float>; }
RYN_API void ryn_spblas_avx_dones(double* x) { *x = one<double>; }
RYN_API void ryn_spblas_avx_cones(ComplexF* x) { *x = one<ComplexF>; }
RYN_API void ryn_spblas_avx_zones(ComplexD* x) { *x = one<ComplexD>; }

// Negates one element in place.
RYN_API void ryn_spblas_avx_sneones(float* x) { *x = -*x; }
RYN_API void ryn_spblas_avx_dneones(double* x) { *x = -*x; }
RYN_API void ryn_spblas_avx_cneones(ComplexF* x) { *x = -*x; }
RYN_API void ryn_spblas_avx_zneones(ComplexD* x) { *x = -*x; }

// The result is 1 for a nonzero element and 0 for a zero one, the opposite of what the name
// suggests.
RYN_API void ryn_spblas_avx_szerocheck(const float* x, Int* nonzero) { *nonzero = !is_zero(*x); }
RYN_API void ryn_spblas_avx_dzerocheck(const double* x, Int* nonzero) { *nonzero = !is_zero(*x); }
RYN_API void ryn_spblas_avx_czerocheck(const ComplexF* x, Int* nonzero) { *nonzero = !is_zero(*x); }
RYN_API void ryn_spblas_avx_zzerocheck(const ComplexD* x, Int* nonzero) { *nonzero = !is_zero(*x); }

// A request for 0 bytes returns null without asking the allocator, so null alone does not mean
// that memory ran out.
RYN_API void* ryn_spblas_avx_spmalloc(const std::uint32_t* bytes) {
  return *bytes == 0 ? nullptr : ryn_serv_malloc(*bytes, classic::block_alignment);
}

// Takes the address of the caller's pointer but does not reset it, so the caller must not use the
// old value again.
RYN_API void ryn_spblas_avx_spfree(void* const* block) { ryn_serv_free(*block); }

}  // namespace ryn
