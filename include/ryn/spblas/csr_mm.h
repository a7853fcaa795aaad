// Classic CSR kernels with dense matrices. See names.h for what the letters of a name select.
//
// Row i holds the positions starts[i] - starts[0] up to ends[i] - starts[0] of `values` and `columns`; the base in a
// name applies to `columns` alone. C is not read where beta is zero, and no other alpha or beta is special. `first` and
// `last` count from 1, and a call touches nothing of C outside them, so threads may share it.
#pragma once

#include "ryn/spblas/names.h"

namespace ryn {

/// C := alpha * op(A) * B + beta * C in the columns `first` to `last` of n, for an m by k matrix A. Only general
/// kernels with operation n or s read `n`; those for layout c take the rows `first` to `last` instead, and do not read
/// `m`. Only general and triangular kernels with operation t or c read `k`.
///
/// Triangular and skew-symmetric kernels add the entries that are not part of their matrix and subtract them again:
/// these must be finite, and leave their rounding. Symmetric and Hermitian kernels skip them.
template <class T>
using CsrMatrixProduct = void(const Int* first, const Int* last, const Int* m, const Int* n, const Int* k,
                              const T* alpha, const T* values, const Int* columns, const Int* starts, const Int* ends,
                              const T* b, const Int* ldb, T* c, const Int* ldc, const T* beta);
#define RYN_KERNEL(name) RYN_API CsrMatrixProduct<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/csr_mm/general.def"
#include "ryn/spblas/csr_mm/skew.def"
#include "ryn/spblas/csr_mm/symmetric.def"
#include "ryn/spblas/csr_mm/transposed.def"
#include "ryn/spblas/csr_mm/triangular.def"
#undef RYN_KERNEL

/// C := alpha * op(D) * B + beta * C for m by n matrices B and C. D is the diagonal of A, or the identity, for which
/// the arrays of A are not read.
template <class T>
using CsrDiagonalProduct = void(const Int* m, const Int* n, const Int* unused, const T* alpha, const T* values,
                                const Int* columns, const Int* starts, const Int* ends, const T* b, const Int* ldb,
                                T* c, const Int* ldc, const T* beta);
#define RYN_KERNEL(name) RYN_API CsrDiagonalProduct<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/csr_mm/diagonal.def"
#undef RYN_KERNEL

/// C := inverse(op(A)) * C in the columns `first` to `last` of n; only the diagonal kernels read alpha, and multiply by
/// it. In each row the entries left of the diagonal must come first, then the diagonal entry, which only a unit
/// triangle may omit, then the rest. `shift` is subtracted from zero-based columns, and added to one-based ones.
///
/// Only lower kernels with operation n or s read `n`: they ask the core for a work row, and do without if it refuses.
template <class T>
using CsrMatrixSolve = void(const Int* first, const Int* last, const Int* m, const Int* n, const T* alpha,
                            const T* values, const Int* columns, const Int* starts, const Int* ends, T* c,
                            const Int* ldc, const Int* shift);
#define RYN_KERNEL(name) RYN_API CsrMatrixSolve<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/csr_mm/solve.def"
#undef RYN_KERNEL

}  // namespace ryn
