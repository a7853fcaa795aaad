// Classic CSR kernels with one vector. See names.h for what the letters of a name select.
//
// Row i holds the positions starts[i] - starts[0] up to ends[i] - starts[0] of `values` and `columns`; the base in a
// name applies to `columns` alone. y is not read where beta is zero, and no other alpha or beta is special.
#pragma once

#include "ryn/spblas/names.h"

namespace ryn {

/// y := alpha * op(A) * x + beta * y for the rows `first` to `last` of A, counted from 1. `m` is not read.
///
/// General and triangular kernels with operation n or s write only those rows of y, and do not read `k`. All others
/// first scale k elements of y and then add anywhere in it, so each thread needs a y of its own. The kernels nsun
/// alone take x and y from row `first` on.
template <class T>
using CsrRangeProduct = void(const Int* first, const Int* last, const Int* m, const Int* k, const T* alpha,
                             const T* values, const Int* columns, const Int* starts, const Int* ends, const T* x, T* y,
                             const T* beta);
#define RYN_KERNEL(name) RYN_API CsrRangeProduct<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/csr_mv_par.def"
#undef RYN_KERNEL

/// Scales k elements of y by beta, then adds alpha * op(A) * x for all m rows of A.
template <class T>
using CsrWholeProduct = void(const Int* m, const Int* k, const T* alpha, const T* values, const Int* columns,
                             const Int* starts, const Int* ends, const T* x, T* y, const T* beta);
#define RYN_KERNEL(name) RYN_API CsrWholeProduct<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/csr_mv_seq.def"
#undef RYN_KERNEL

/// y := inverse(op(A)) * y; only the diagonal kernels also multiply by alpha. In each row the entries left of the
/// diagonal must come first, then the diagonal entry, which only a unit triangle may omit, then the rest.
template <class T>
using CsrSolve = void(const Int* m, const T* alpha, const T* values, const Int* columns, const Int* starts,
                      const Int* ends, T* y);
#define RYN_KERNEL(name) RYN_API CsrSolve<RYN_ELEMENT_OF(name)> name;
#include "ryn/spblas/csr_sv.def"
#undef RYN_KERNEL

// The interface gives these entries names with a double underscore, which must stay as they are.
// NOLINTBEGIN(bugprone-reserved-identifier)
/// y := A * x for the rows `first` to `last`, each of which ends where the next starts. `m`, `k`, `alpha` and `ends`
/// are not read.
RYN_API void ryn_spblas_avx_dcsr1ng__f__gemvout_par(const Int* first, const Int* last, const Int* m, const Int* k,
                                                    const double* alpha, const double* values, const Int* columns,
                                                    const Int* starts, const Int* ends, const double* x, double* y);
// NOLINTEND(bugprone-reserved-identifier)

/// y := y + A * x for a symmetric A of which only one triangle is stored. A diagonal entry stands last in its row if
/// `lower` is not zero, and otherwise first. The m + 1 `pointers` count from 0, whatever the `base` of the columns.
RYN_API void ryn_spblas_avx_dcsrsymmvs(const Int* lower, const Int* m, const double* values, const Int* columns,
                                       const Int* pointers, const double* x, double* y, const void* unused,
                                       const Int* base);

}  // namespace ryn
