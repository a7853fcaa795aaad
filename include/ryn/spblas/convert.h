// Conversions between three-array CSR and the other storage formats. `job` has six entries. Unless a routine says
// otherwise, job[0] is 0 to convert from CSR and anything else to convert to it, job[1] is the index base of the CSR
// arrays and job[2] that of the other side. Where a format has one place for a position, the last value given stays.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// Coordinates. From CSR: job[4] is the capacity (info 1 if too small), and job[5] asks for the rows (1), also the
/// columns (2) or also the values (3); anything else gives info 2. To CSR: job[5] asks for the pointers only (1), for
/// columns and values in their given order (2), or for everything; job[0] = 2 sorts the rows unless job[5] is 2.
template <class T>
using CooConversion = void(const Int* job, const Int* n, T* csr_values, Int* csr_columns, Int* csr_pointers, Int* count,
                           T* coo_values, Int* coo_rows, Int* coo_columns, Int* info);
RYN_API CooConversion<float> ryn_spblas_avx_ryn_scsrcoo;
RYN_API CooConversion<double> ryn_spblas_avx_ryn_dcsrcoo;
RYN_API CooConversion<ComplexF> ryn_spblas_avx_ryn_ccsrcoo;
RYN_API CooConversion<ComplexD> ryn_spblas_avx_ryn_zcsrcoo;

/// Compressed columns of a square matrix. The result is sorted. job[5] = 0 leaves out the values.
template <class T>
using CscConversion = void(const Int* job, const Int* n, T* csr_values, Int* csr_columns, Int* csr_pointers,
                           T* csc_values, Int* csc_rows, Int* csc_pointers, Int* info);
RYN_API CscConversion<float> ryn_spblas_avx_ryn_scsrcsc;
RYN_API CscConversion<double> ryn_spblas_avx_ryn_dcsrcsc;
RYN_API CscConversion<ComplexF> ryn_spblas_avx_ryn_ccsrcsc;
RYN_API CscConversion<ComplexD> ryn_spblas_avx_ryn_zcsrcsc;

/// Diagonals. From CSR: a tens digit in job[5] has the routine choose all diagonals that hold entries, the fullest
/// first; a units digit keeps the entries on no listed diagonal as a CSR remainder of base job[2]. To CSR: job[5] = 0
/// drops zeros. info is written only when scratch is refused, as -1.
template <class T>
using DiaConversion = void(const Int* job, const Int* n, T* csr_values, Int* csr_columns, Int* csr_pointers,
                           T* dia_values, const Int* ld, Int* distances, Int* diagonals, T* rest_values,
                           Int* rest_columns, Int* rest_pointers, Int* info);
RYN_API DiaConversion<float> ryn_spblas_avx_ryn_scsrdia;
RYN_API DiaConversion<double> ryn_spblas_avx_ryn_dcsrdia;
RYN_API DiaConversion<ComplexF> ryn_spblas_avx_ryn_ccsrdia;
RYN_API DiaConversion<ComplexD> ryn_spblas_avx_ryn_zcsrdia;

/// Square blocks of `order` rows, `block_stride` values apart, each stored by rows if job[2] is 0 and otherwise by
/// columns. From CSR: m counts rows; job[5] > 0 fills the values too, and -1 only counts the blocks, into
/// bsr_pointers[0]. info is 1 for an order below 1, 2 for too short a stride, and -1 when scratch is refused.
/// To CSR: m counts block rows; job[3] = 1 drops zeros, and job[5] = 0 leaves out the values.
template <class T>
using BsrConversion = void(const Int* job, const Int* m, const Int* order, const Int* block_stride, T* csr_values,
                           Int* csr_columns, Int* csr_pointers, T* bsr_values, Int* bsr_columns, Int* bsr_pointers,
                           Int* info);
RYN_API BsrConversion<float> ryn_spblas_avx_ryn_scsrbsr;
RYN_API BsrConversion<double> ryn_spblas_avx_ryn_dcsrbsr;
RYN_API BsrConversion<ComplexF> ryn_spblas_avx_ryn_ccsrbsr;
RYN_API BsrConversion<ComplexD> ryn_spblas_avx_ryn_zcsrbsr;

/// The skyline of the lower triangle by rows (job[3] = 0) or of the upper one by columns. From CSR: job[5] = 0 fills
/// the values too, and only then is info written: 1 if they exceed the capacity job[4]. To CSR: zeros are dropped.
template <class T>
using SkylineConversion = void(const Int* job, const Int* m, T* csr_values, Int* csr_columns, Int* csr_pointers,
                               T* sky_values, Int* sky_pointers, Int* info);
RYN_API SkylineConversion<float> ryn_spblas_avx_ryn_scsrsky;
RYN_API SkylineConversion<double> ryn_spblas_avx_ryn_dcsrsky;
RYN_API SkylineConversion<ComplexF> ryn_spblas_avx_ryn_ccsrsky;
RYN_API SkylineConversion<ComplexD> ryn_spblas_avx_ryn_zcsrsky;

/// A dense m by n matrix, stored by rows if job[1] is 0. The CSR base is 1 unless job[2] is 0. job[3] selects the lower
/// triangle (0), the upper one (1) or everything (2).
/// job[0] = 0 stores the nonzero values as CSR, or with job[5] = 0 only the pointers. info is the row, counted from the
/// base but at least 1, that exceeds the capacity job[4].
/// job[0] = 1 clears the selected part and writes every entry. info is the row, from 1, of a column out of range.
template <class T>
using DenseConversion = void(const Int* job, const Int* m, const Int* n, T* dense, const Int* ld, T* csr_values,
                             Int* csr_columns, Int* csr_pointers, Int* info);
RYN_API DenseConversion<float> ryn_spblas_avx_ryn_sdnscsr;
RYN_API DenseConversion<double> ryn_spblas_avx_ryn_ddnscsr;
RYN_API DenseConversion<ComplexF> ryn_spblas_avx_ryn_cdnscsr;
RYN_API DenseConversion<ComplexD> ryn_spblas_avx_ryn_zdnscsr;

}  // namespace ryn
