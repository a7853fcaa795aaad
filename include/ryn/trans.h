// Copying, scaling, transposing and adding dense matrices.
//
// Every argument is passed by value, and sizes count elements. `ordering` is 'R' (row-major) or 'C' (column-major). An
// operation is 'N' (none), 'T' (transpose), 'R' (conjugate) or 'C' (conjugate and transpose). Letters count in either
// case. An empty matrix or an unknown letter writes nothing, and nothing else is checked. A factor of zero is
// multiplied like any other, so it does not clear a NaN.
#pragma once

#include <cstddef>

#include "ryn/types.h"

namespace ryn {

/// b := alpha * op(a), where a is rows x cols and does not overlap b. Large matrices go to the core's threads.
RYN_API void ryn_trans_avx_ryn_somatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, float alpha,
                                         const float* a, std::size_t lda, float* b, std::size_t ldb);
RYN_API void ryn_trans_avx_ryn_domatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, double alpha,
                                         const double* a, std::size_t lda, double* b, std::size_t ldb);
RYN_API void ryn_trans_avx_ryn_comatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, ComplexF alpha,
                                         const ComplexF* a, std::size_t lda, ComplexF* b, std::size_t ldb);
RYN_API void ryn_trans_avx_ryn_zomatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, ComplexD alpha,
                                         const ComplexD* a, std::size_t lda, ComplexD* b, std::size_t ldb);

/// The same with the elements of a row (row-major) or a column (column-major) a stride apart.
RYN_API void ryn_trans_avx_ryn_somatcopy2(char ordering, char trans, std::size_t rows, std::size_t cols, float alpha,
                                          const float* a, std::size_t lda, std::size_t stridea, float* b,
                                          std::size_t ldb, std::size_t strideb);
RYN_API void ryn_trans_avx_ryn_domatcopy2(char ordering, char trans, std::size_t rows, std::size_t cols, double alpha,
                                          const double* a, std::size_t lda, std::size_t stridea, double* b,
                                          std::size_t ldb, std::size_t strideb);
RYN_API void ryn_trans_avx_ryn_comatcopy2(char ordering, char trans, std::size_t rows, std::size_t cols, ComplexF alpha,
                                          const ComplexF* a, std::size_t lda, std::size_t stridea, ComplexF* b,
                                          std::size_t ldb, std::size_t strideb);
RYN_API void ryn_trans_avx_ryn_zomatcopy2(char ordering, char trans, std::size_t rows, std::size_t cols, ComplexD alpha,
                                          const ComplexD* a, std::size_t lda, std::size_t stridea, ComplexD* b,
                                          std::size_t ldb, std::size_t strideb);

/// omatcopy2 on the caller's thread. It never calls the core.
RYN_API void ryn_trans_avx_ryn_somatcopy2_seq(char ordering, char trans, std::size_t rows, std::size_t cols,
                                              float alpha, const float* a, std::size_t lda, std::size_t stridea,
                                              float* b, std::size_t ldb, std::size_t strideb);
RYN_API void ryn_trans_avx_ryn_domatcopy2_seq(char ordering, char trans, std::size_t rows, std::size_t cols,
                                              double alpha, const double* a, std::size_t lda, std::size_t stridea,
                                              double* b, std::size_t ldb, std::size_t strideb);
RYN_API void ryn_trans_avx_ryn_comatcopy2_seq(char ordering, char trans, std::size_t rows, std::size_t cols,
                                              ComplexF alpha, const ComplexF* a, std::size_t lda, std::size_t stridea,
                                              ComplexF* b, std::size_t ldb, std::size_t strideb);
RYN_API void ryn_trans_avx_ryn_zomatcopy2_seq(char ordering, char trans, std::size_t rows, std::size_t cols,
                                              ComplexD alpha, const ComplexD* a, std::size_t lda, std::size_t stridea,
                                              ComplexD* b, std::size_t ldb, std::size_t strideb);

/// b := alpha * op(a) in place: `ab` holds a with leading dimension lda before, and b with ldb after. A square with
/// lda = ldb accepts any ordering letter if it is dense, or is transposed without conjugation.
RYN_API void ryn_trans_avx_ryn_simatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, float alpha,
                                         float* ab, std::size_t lda, std::size_t ldb);
RYN_API void ryn_trans_avx_ryn_dimatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, double alpha,
                                         double* ab, std::size_t lda, std::size_t ldb);
RYN_API void ryn_trans_avx_ryn_cimatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, ComplexF alpha,
                                         ComplexF* ab, std::size_t lda, std::size_t ldb);
RYN_API void ryn_trans_avx_ryn_zimatcopy(char ordering, char trans, std::size_t rows, std::size_t cols, ComplexD alpha,
                                         ComplexD* ab, std::size_t lda, std::size_t ldb);

/// c := alpha * op(a) + beta * op(b), where c is rows x cols. An operand that is not transposed may be c itself. Any
/// ordering letter but 'C' means row-major.
RYN_API void ryn_trans_avx_ryn_somatadd(char ordering, char transa, char transb, std::size_t rows, std::size_t cols,
                                        float alpha, const float* a, std::size_t lda, float beta, const float* b,
                                        std::size_t ldb, float* c, std::size_t ldc);
RYN_API void ryn_trans_avx_ryn_domatadd(char ordering, char transa, char transb, std::size_t rows, std::size_t cols,
                                        double alpha, const double* a, std::size_t lda, double beta, const double* b,
                                        std::size_t ldb, double* c, std::size_t ldc);
RYN_API void ryn_trans_avx_ryn_comatadd(char ordering, char transa, char transb, std::size_t rows, std::size_t cols,
                                        ComplexF alpha, const ComplexF* a, std::size_t lda, ComplexF beta,
                                        const ComplexF* b, std::size_t ldb, ComplexF* c, std::size_t ldc);
RYN_API void ryn_trans_avx_ryn_zomatadd(char ordering, char transa, char transb, std::size_t rows, std::size_t cols,
                                        ComplexD alpha, const ComplexD* a, std::size_t lda, ComplexD beta,
                                        const ComplexD* b, std::size_t ldb, ComplexD* c, std::size_t ldc);

/// array[v * array_distance + i * stride] := buffer[v * buffer_distance + i] for v < count and i < n, bit for bit.
RYN_API void ryn_dft_avx_scatter_c_c(Int n, Int count, const ComplexF* buffer, Int buffer_distance, ComplexF* array,
                                     Int stride, Int array_distance);
RYN_API void ryn_dft_avx_scatter_z_z(Int n, Int count, const ComplexD* buffer, Int buffer_distance, ComplexD* array,
                                     Int stride, Int array_distance);

}  // namespace ryn
