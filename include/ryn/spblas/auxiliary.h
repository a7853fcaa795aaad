// Services that the classic sparse drivers of the core call around the kernels. Every argument is passed by address.
#pragma once

#include "ryn/types.h"

namespace ryn {

/// Adds rows `first` to `last`, counted from 1, of threads - 1 partial vectors that lie `distance` apart into y.
template <class T>
using SplitSum = void(const Int* first, const Int* last, const Int* threads, const Int* distance, const T* partials,
                      T* y);
RYN_API SplitSum<float> ryn_spblas_avx_ssplit_par;
RYN_API SplitSum<double> ryn_spblas_avx_dsplit_par;
RYN_API SplitSum<ComplexF> ryn_spblas_avx_csplit_par;
RYN_API SplitSum<ComplexD> ryn_spblas_avx_zsplit_par;

/// y[i] += list[k][(start - 1) * n + i] for i below n and k from start - 1 to bound - 2.
template <class T>
using LowerSplitSum = void(const Int* bound, const Int* n, const Int* start, const void* unused, const T* const* list,
                           T* y);
RYN_API LowerSplitSum<float> ryn_spblas_avx_ssplit_syml_par;
RYN_API LowerSplitSum<double> ryn_spblas_avx_dsplit_syml_par;
RYN_API LowerSplitSum<ComplexF> ryn_spblas_avx_csplit_syml_par;
RYN_API LowerSplitSum<ComplexD> ryn_spblas_avx_zsplit_syml_par;

/// y[i] += list[k][(count - k) * block + i] for i below n and k from 1 to count.
template <class T>
using UpperSplitSum = void(const Int* n, const Int* block, const Int* count, const void* unused, const T* const* list,
                           T* y);
RYN_API UpperSplitSum<float> ryn_spblas_avx_ssplit_symu_par;
RYN_API UpperSplitSum<double> ryn_spblas_avx_dsplit_symu_par;
RYN_API UpperSplitSum<ComplexF> ryn_spblas_avx_csplit_symu_par;
RYN_API UpperSplitSum<ComplexD> ryn_spblas_avx_zsplit_symu_par;

/// Sorts rows `first` to `last`, counted from 1, by column; not stably. The pointers count from 0 if `first` is 1 and
/// the first of them is 0, and otherwise from 1.
template <class T>
using RowSort = void(const Int* first, const Int* last, const Int* pointers, Int* columns, T* values);
RYN_API RowSort<float> ryn_spblas_avx_ssortrow;
RYN_API RowSort<double> ryn_spblas_avx_dsortrow;
RYN_API RowSort<ComplexF> ryn_spblas_avx_csortrow;
RYN_API RowSort<ComplexD> ryn_spblas_avx_zsortrow;

/// B := beta * B + A, both m by n and stored by columns. B is not read when beta is zero.
template <class T>
using ScaledCopy = void(const Int* m, const Int* n, T* b, const Int* ldb, const T* a, const Int* lda, const T* beta);
RYN_API ScaledCopy<float> ryn_spblas_avx_smatcopy;
RYN_API ScaledCopy<double> ryn_spblas_avx_dmatcopy;
RYN_API ScaledCopy<ComplexF> ryn_spblas_avx_cmatcopy;
RYN_API ScaledCopy<ComplexD> ryn_spblas_avx_zmatcopy;

/// Clears `count` elements.
template <class T>
using ClearVector = void(T* x, const Int* count);
RYN_API ClearVector<float> ryn_spblas_avx_szeros;
RYN_API ClearVector<double> ryn_spblas_avx_dzeros;
RYN_API ClearVector<ComplexF> ryn_spblas_avx_czeros;
RYN_API ClearVector<ComplexD> ryn_spblas_avx_zzeros;

/// x := 1.
template <class T>
using SetToOne = void(T* x);
RYN_API SetToOne<float> ryn_spblas_avx_sones;
RYN_API SetToOne<double> ryn_spblas_avx_dones;
RYN_API SetToOne<ComplexF> ryn_spblas_avx_cones;
RYN_API SetToOne<ComplexD> ryn_spblas_avx_zones;

/// x := -x.
template <class T>
using Negate = void(T* x);
RYN_API Negate<float> ryn_spblas_avx_sneones;
RYN_API Negate<double> ryn_spblas_avx_dneones;
RYN_API Negate<ComplexF> ryn_spblas_avx_cneones;
RYN_API Negate<ComplexD> ryn_spblas_avx_zneones;

/// nonzero := 0 if x is +0 or -0 in every part, and otherwise 1.
template <class T>
using ZeroCheck = void(const T* x, Int* nonzero);
RYN_API ZeroCheck<float> ryn_spblas_avx_szerocheck;
RYN_API ZeroCheck<double> ryn_spblas_avx_dzerocheck;
RYN_API ZeroCheck<ComplexF> ryn_spblas_avx_czerocheck;
RYN_API ZeroCheck<ComplexD> ryn_spblas_avx_zzerocheck;

/// A block aligned to 128 bytes; null for a size of 0 or when the core has none.
RYN_API void* ryn_spblas_avx_spmalloc(const std::uint32_t* bytes);
RYN_API void ryn_spblas_avx_spfree(void* const* block);

/// Finds the main diagonal among the rising `distances` of a DIA matrix. Reports, counted from 1, the diagonals
/// strictly inside the lower or upper triangle and those of the triangle with its main diagonal. `missing` is -1 if a
/// non-unit triangle (ln, un) has no main diagonal, and otherwise 0.
using DiagonalSearch = void(const Int* distances, const Int* count, Int* strict_first, Int* strict_last,
                            Int* whole_first, Int* whole_last, Int* missing);
RYN_API DiagonalSearch ryn_spblas_avx_find_diag_par_ln;
RYN_API DiagonalSearch ryn_spblas_avx_find_diag_par_lu;
RYN_API DiagonalSearch ryn_spblas_avx_find_diag_par_un;
RYN_API DiagonalSearch ryn_spblas_avx_find_diag_par_uu;

}  // namespace ryn
