// Sums and products of matrices in one-based three-array CSR.
//
// Request 0 builds C in one pass, within `capacity` entries (a null address counts as 0); request 1 finds only the
// lengths of its rows; request 2 fills in rows whose pointers are given. info is 0, a row number when the capacity runs
// out, or negative when scratch is refused. Real routines do not read `conjugate`.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// Rows `first` to `last` of C := A * B, which has k columns, each row's columns in the order first met. Request 0
/// starts after `offset` entries and stores that start in c_pointers[0]. Request 1 stores the length of row r, counted
/// from 1, in c_pointers[r]. `sort` and `split_hint` are not read.
template <class T>
using CsrProduct = void(const Int* first, const Int* last, const Int* k, const Int* request, const Int* sort,
                        const T* a_values, const Int* a_columns, const Int* a_pointers, const T* b_values,
                        const Int* b_columns, const Int* b_pointers, T* c_values, Int* c_columns, Int* c_pointers,
                        const Int* capacity, const Int* offset, const Int* split_hint, Int* info);
RYN_API CsrProduct<float> ryn_spblas_avx_smcsr_notr;
RYN_API CsrProduct<double> ryn_spblas_avx_dmcsr_notr;
RYN_API CsrProduct<ComplexF> ryn_spblas_avx_cmcsr_notr;
RYN_API CsrProduct<ComplexD> ryn_spblas_avx_zmcsr_notr;

/// C := A' * B for an m by n A with sorted rows, conjugated unless `conjugate` is 0, through dense blocks of `block`
/// rows. The rows come out sorted and without zeros. Every request writes finished pointers. A full C reports the
/// row's number plus one.
template <class T>
using DenseBlockProduct = void(const Int* conjugate, const Int* m, const Int* n, const Int* k, const Int* request,
                               const Int* block, const T* a_values, const Int* a_columns, const Int* a_pointers,
                               const T* b_values, const Int* b_columns, const Int* b_pointers, T* c_values,
                               Int* c_columns, Int* c_pointers, const Int* capacity, Int* info);
RYN_API DenseBlockProduct<float> ryn_spblas_avx_smultcsr_tr;
RYN_API DenseBlockProduct<double> ryn_spblas_avx_dmultcsr_tr;
RYN_API DenseBlockProduct<ComplexF> ryn_spblas_avx_cmultcsr_tr;
RYN_API DenseBlockProduct<ComplexD> ryn_spblas_avx_zmultcsr_tr;

/// The same product, conjugated if `conjugate` is 1, by transposing `block` columns of A at a time. Zeros are kept, and
/// the rows sorted if `sort` is 0 to 3. Request 1 writes finished pointers. A full C reports the row's number within
/// its block. `split_hint` is lowered to n / block; from 4 on, request 0 counts a tall A's blocks before filling them.
template <class T>
using SparseBlockProduct = void(const Int* conjugate, const Int* m, const Int* n, const Int* k, const Int* request,
                                const Int* sort, const Int* block, const T* a_values, const Int* a_columns,
                                const Int* a_pointers, const T* b_values, const Int* b_columns, const Int* b_pointers,
                                T* c_values, Int* c_columns, Int* c_pointers, const Int* capacity, Int* split_hint,
                                Int* info);
RYN_API SparseBlockProduct<float> ryn_spblas_avx_smultcsr_trom;
RYN_API SparseBlockProduct<double> ryn_spblas_avx_dmultcsr_trom;
RYN_API SparseBlockProduct<ComplexF> ryn_spblas_avx_cmultcsr_trom;
RYN_API SparseBlockProduct<ComplexD> ryn_spblas_avx_zmultcsr_trom;

/// C := A + beta * B for the first last - first + 1 rows, by merging. Requests 0 and 1 first sort the rows of A (`sort`
/// 1), of B (2) or of both (3) in place. Request 1 stores the length of row r, counted from 1, in c_pointers[r].
template <class T>
using CsrSum = void(const Int* first, const Int* last, const Int* request, const Int* sort, T* a_values, Int* a_columns,
                    const Int* a_pointers, const T* beta, T* b_values, Int* b_columns, const Int* b_pointers,
                    T* c_values, Int* c_columns, Int* c_pointers, const Int* capacity, Int* info);
RYN_API CsrSum<float> ryn_spblas_avx_smcsradd_notr;
RYN_API CsrSum<double> ryn_spblas_avx_dmcsradd_notr;
RYN_API CsrSum<ComplexF> ryn_spblas_avx_cmcsradd_notr;
RYN_API CsrSum<ComplexD> ryn_spblas_avx_zmcsradd_notr;

/// C := A + beta * B' likewise, for an m by n A, transposing `block` columns of B at a time. B is conjugated unless
/// `conjugate` is 0, and its rows must be sorted, or be sorted by the call.
template <class T>
using CsrTransposedSum = void(const Int* conjugate, const Int* m, const Int* n, const Int* request, const Int* sort,
                              T* a_values, Int* a_columns, const Int* a_pointers, const T* beta, T* b_values,
                              Int* b_columns, const Int* b_pointers, T* c_values, Int* c_columns, Int* c_pointers,
                              const Int* capacity, const Int* block, Int* info);
RYN_API CsrTransposedSum<float> ryn_spblas_avx_smcsradd_tr;
RYN_API CsrTransposedSum<double> ryn_spblas_avx_dmcsradd_tr;
RYN_API CsrTransposedSum<ComplexF> ryn_spblas_avx_cmcsradd_tr;
RYN_API CsrTransposedSum<ComplexD> ryn_spblas_avx_zmcsradd_tr;

/// Rows `first` to `last` of the dense C := A * B, of k columns. A is conjugated unless `conjugate` is 0.
template <class T>
using ProductToDense = void(const Int* conjugate, const Int* first, const Int* last, const Int* k, const T* a_values,
                            const Int* a_columns, const Int* a_pointers, const T* b_values, const Int* b_columns,
                            const Int* b_pointers, T* c, const Int* ldc);
RYN_API ProductToDense<float> ryn_spblas_avx_scsrmultd_ker;
RYN_API ProductToDense<double> ryn_spblas_avx_dcsrmultd_ker;
RYN_API ProductToDense<ComplexF> ryn_spblas_avx_ccsrmultd_ker;
RYN_API ProductToDense<ComplexD> ryn_spblas_avx_zcsrmultd_ker;

/// The dense m by k matrix C := A' * B, where A and B have n rows. A is conjugated unless `conjugate` is 0.
template <class T>
using TransposedProductToDense = void(const Int* conjugate, const Int* n, const Int* m, const Int* k, const T* a_values,
                                      const Int* a_columns, const Int* a_pointers, const T* b_values,
                                      const Int* b_columns, const Int* b_pointers, T* c, const Int* ldc);
RYN_API TransposedProductToDense<float> ryn_spblas_avx_scsrmultd_ker_t;
RYN_API TransposedProductToDense<double> ryn_spblas_avx_dcsrmultd_ker_t;
RYN_API TransposedProductToDense<ComplexF> ryn_spblas_avx_ccsrmultd_ker_t;
RYN_API TransposedProductToDense<ComplexD> ryn_spblas_avx_zcsrmultd_ker_t;

}  // namespace ryn
