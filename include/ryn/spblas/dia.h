// Classic kernels over diagonal storage. See names.h for what the letters of a name select.
//
// Row i of column p of `values` is A(i, i + distances[p]); what would lie outside A is not read. Distances come in any
// order, and a product adds every diagonal of a repeated one. Positions and ranges count from 1 and include both ends.
#pragma once

#include "ryn/spblas/names.h"

namespace ryn {

/// C += alpha * op(A) * B in the columns `first` to `last`, where op(A) is m by k. `beta` is not read, nor `k` by the
/// diagonal kernels.
///
/// A Hermitian main diagonal is used as stored, even with operation t. The triangle in the name of a skew-symmetric
/// kernel with operation t is that of the transpose.
template <class T>
using DiaMatrixProduct = void(const Int* first, const Int* last, const Int* m, const Int* k, const T* alpha,
                              const T* values, const Int* ld, const Int* distances, const Int* count, const T* b,
                              const Int* ldb, const T* beta, T* c, const Int* ldc);
#define RYN_KERNEL(name) RYN_API DiaMatrixProduct<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/dia_mm.def"
#undef RYN_KERNEL

/// y += alpha * op(A) * x. Every call adds the whole product: `first` and `last` are not read.
template <class T>
using DiaVectorProduct = void(const Int* first, const Int* last, const Int* m, const Int* k, const T* alpha,
                              const T* values, const Int* ld, const Int* distances, const Int* count, const T* x, T* y);
#define RYN_KERNEL(name) RYN_API DiaVectorProduct<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/dia_mv.def"
#undef RYN_KERNEL

/// y := inverse(op(A)) * y. No divisor is tested.
///
/// The strict triangle is at the positions `triangle_first` to `triangle_last`, with the diagonal nearest the main one
/// last in a lower triangle and first in an upper one; position 0 or distance 0 there also means an empty triangle. A
/// kernel reads only the position of the main diagonal that is named for its triangle, and a unit kernel neither.
template <class T>
using DiaVectorSolve = void(const Int* m, const T* values, const Int* ld, const Int* distances, T* y,
                            const Int* triangle_first, const Int* triangle_last, const Int* main_of_upper,
                            const Int* main_of_lower);
#define RYN_KERNEL(name) RYN_API DiaVectorSolve<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/dia_sv.def"
#undef RYN_KERNEL

/// The same for the columns `first` to `last` of Y. `count` is not read.
template <class T>
using DiaMatrixSolve = void(const Int* first, const Int* last, const Int* m, const T* values, const Int* ld,
                            const Int* distances, const Int* count, T* y, const Int* ldy, const Int* triangle_first,
                            const Int* triangle_last, const Int* main_of_upper, const Int* main_of_lower);
#define RYN_KERNEL(name) RYN_API DiaMatrixSolve<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/dia_sm.def"
#undef RYN_KERNEL

/// Divides y by each diagonal of distance 0 in turn.
template <class T>
using DiaDiagonalVectorSolve = void(const Int* m, const T* values, const Int* ld, const Int* distances,
                                    const Int* count, T* y);
#define RYN_KERNEL(name) RYN_API DiaDiagonalVectorSolve<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/dia_diagonal_sv.def"
#undef RYN_KERNEL

/// The same for n columns.
template <class T>
using DiaDiagonalMatrixSolve = void(const Int* m, const Int* n, const T* values, const Int* ld, const Int* distances,
                                    const Int* count, T* y, const Int* ldy);
#define RYN_KERNEL(name) RYN_API DiaDiagonalMatrixSolve<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/dia_diagonal_sm.def"
#undef RYN_KERNEL

}  // namespace ryn
