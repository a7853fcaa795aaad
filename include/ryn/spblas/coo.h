// Classic kernels over coordinate storage. See names.h for what the letters of a name select.
//
// Entry e is values[e] at (rows[e], columns[e]). Entries come in any order, and those that do not belong to the
// structure are skipped. A product adds every entry of a repeated position. Ranges count from 1 and include both ends.
#pragma once

#include "ryn/spblas/names.h"

namespace ryn {

/// C := alpha * op(A) * B + beta * C in the columns `first` to `last`. A zero beta stores +0 without reading.
///
/// Beta reaches k rows of C in the triangular kernels and m rows in all others; a unit diagonal has m rows.
template <class T>
using CooMatrixProduct = void(const Int* first, const Int* last, const Int* m, const Int* k, const T* alpha,
                              const T* values, const Int* rows, const Int* columns, const Int* count, const T* b,
                              const Int* ldb, T* c, const Int* ldc, const T* beta);
#define RYN_KERNEL(name) RYN_API CooMatrixProduct<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/coo_mm.def"
#undef RYN_KERNEL

/// Adds alpha * A * B to the columns `first` to `last` of `work_c`, which is stored by rows, and returns all of
/// `work_c` by columns in `work_b`. Both have max(m, k) rows and `last` columns without padding, and that much of B,
/// which is stored by columns, is read. `c` and `ldc` are not used.
template <class T>
using CooCopiedProduct = void(const Int* first, const Int* last, const Int* m, const Int* k, const T* alpha,
                              const T* values, const Int* rows, const Int* columns, const Int* count, const T* b,
                              const Int* ldb, T* c, const Int* ldc, T* work_b, T* work_c);
#define RYN_KERNEL(name) RYN_API CooCopiedProduct<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/coo_mm_copied.def"
#undef RYN_KERNEL

/// y += alpha * op(A) * x. The triangular and the zero-based general kernels take `count` entries, all others the
/// entries `first` to `last`. Every call of a unit kernel adds m rows of the diagonal; no other reads `m`, and none
/// `k`.
template <class T>
using CooVectorProduct = void(const Int* first, const Int* last, const Int* m, const Int* k, const T* alpha,
                              const T* values, const Int* rows, const Int* columns, const Int* count, const T* x, T* y);
#define RYN_KERNEL(name) RYN_API CooVectorProduct<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/coo_mv_par.def"
#undef RYN_KERNEL

/// The same for a diagonal matrix: `count` entries, or m ones.
template <class T>
using CooDiagonalProduct = void(const Int* m, const Int* k, const T* alpha, const T* values, const Int* rows,
                                const Int* columns, const Int* count, const T* x, T* y);
#define RYN_KERNEL(name) RYN_API CooDiagonalProduct<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/coo_mv_seq.def"
#undef RYN_KERNEL

/// y := inverse(op(A)) * y. `k`, `alpha` and `x` are not read.
///
/// A triangular kernel divides a row by its last diagonal entry, or by zero if it has none. Without scratch it takes
/// m * count steps, and its sums round differently. A diagonal kernel divides by each diagonal entry in turn, and does
/// not read `m`.
template <class T>
using CooVectorSolve = void(const Int* m, const Int* k, const T* alpha, const T* values, const Int* rows,
                            const Int* columns, const Int* count, const T* x, T* y);
#define RYN_KERNEL(name) RYN_API CooVectorSolve<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/coo_sv.def"
#undef RYN_KERNEL

/// The same for the columns `first` to `last` of B.
template <class T>
using CooMatrixSolve = void(const Int* first, const Int* last, const Int* m, const Int* k, const T* alpha,
                            const T* values, const Int* rows, const Int* columns, const Int* count, T* b,
                            const Int* ldb);
#define RYN_KERNEL(name) RYN_API CooMatrixSolve<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/coo_sm.def"
#undef RYN_KERNEL

}  // namespace ryn
