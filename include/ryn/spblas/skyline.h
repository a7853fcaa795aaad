// Products and solves with a lower triangle S in skyline storage. Row i is the values from pointers[i] - pointers[0] up
// to the start of the next row, and ends on the diagonal. L is S without its diagonal. B and C are m by n and stored by
// columns. Two flags agree when both are zero or neither is. Nothing is conjugated.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// C += alpha * S * B if the flags agree, and otherwise with the transpose of S. L replaces S unless `with_diagonal`.
template <class T>
using SkylineProduct = void(const Int* flag, const void* unused, const Int* m, const Int* n, const Int* other_flag,
                            const Int* with_diagonal, const T* alpha, const T* values, const Int* pointers, const T* b,
                            const Int* ldb, T* c, const Int* ldc);
RYN_API SkylineProduct<float> ryn_spblas_avx_sskymmgk;
RYN_API SkylineProduct<double> ryn_spblas_avx_dskymmgk;
RYN_API SkylineProduct<ComplexF> ryn_spblas_avx_cskymmgk;
RYN_API SkylineProduct<ComplexD> ryn_spblas_avx_zskymmgk;

/// C += alpha * (S + L') * B. L replaces S unless `with_diagonal`.
template <class T>
using SkylineSymmetricProduct = void(const void* unused, const Int* m, const Int* n, const Int* with_diagonal,
                                     const T* alpha, const T* values, const Int* pointers, const T* b, const Int* ldb,
                                     T* c, const Int* ldc);
RYN_API SkylineSymmetricProduct<float> ryn_spblas_avx_sskymmsk;
RYN_API SkylineSymmetricProduct<double> ryn_spblas_avx_dskymmsk;
RYN_API SkylineSymmetricProduct<ComplexF> ryn_spblas_avx_cskymmsk;
RYN_API SkylineSymmetricProduct<ComplexD> ryn_spblas_avx_zskymmsk;

/// C += alpha * (L - L') * B if the flags agree, and otherwise with -alpha.
template <class T>
using SkylineSkewProduct = void(const Int* flag, const void* unused, const Int* m, const Int* n, const Int* other_flag,
                                const T* alpha, const T* values, const Int* pointers, const T* b, const Int* ldb, T* c,
                                const Int* ldc);
RYN_API SkylineSkewProduct<float> ryn_spblas_avx_sskymmkk;
RYN_API SkylineSkewProduct<double> ryn_spblas_avx_dskymmkk;
RYN_API SkylineSkewProduct<ComplexF> ryn_spblas_avx_cskymmkk;
RYN_API SkylineSkewProduct<ComplexD> ryn_spblas_avx_zskymmkk;

/// Solves with S in place if the flags agree, and otherwise with its transpose. The diagonal is 1 unless `non_unit`.
template <class T>
using SkylineSolve = void(const Int* flag, const void* unused, const Int* other_flag, const Int* non_unit, const Int* n,
                          const T* values, const Int* pointers, T* x);
RYN_API SkylineSolve<float> ryn_spblas_avx_sskysvk;
RYN_API SkylineSolve<double> ryn_spblas_avx_dskysvk;
RYN_API SkylineSolve<ComplexF> ryn_spblas_avx_cskysvk;
RYN_API SkylineSolve<ComplexD> ryn_spblas_avx_zskysvk;

}  // namespace ryn
