// Classic kernels for matrices of square blocks of order `lb`. Every argument is passed by address, nothing is checked
// and nothing is allocated. No alpha is special, and a count or an order below 1 leaves nothing to do.
//
// Block row i holds the positions starts[i] - starts[0] up to ends[i] - starts[0] of `columns` and of the blocks in
// `values`. The base of a kernel settles the rest:
//
//                                      blocks and dense matrices    block column, counted from 0
//   zero-based ("bsr0", "cspblas")     by rows                      columns[p] - shift
//   one-based (all others)             by columns                   columns[p] + shift - 1
//
// With the shift a call can cover a slice of the block rows, whose block columns may then be negative. A single column
// (n = 1) is always contiguous, whatever its leading dimension.
#pragma once

#include "ryn/spblas/names.h"

namespace ryn {

/// The place of a block kernel's type letter in s, d, c, z.
constexpr std::size_t bsr_type_index(std::string_view name) {
  return std::string_view("sdcz").find(name[name.find("bs") - 1]);
}

#define RYN_BSR_ELEMENT_OF(name) ::ryn::SpblasElement<::ryn::bsr_type_index(#name)>

/// y := alpha * A * x + beta * y for the block rows `first` to `last`, counted from 1 in both bases. y is not read
/// where beta is zero.
template <class T>
using BsrGeneralMv = void(const Int* first, const Int* last, const void* unused, const Int* lb, const T* alpha,
                          const T* values, const Int* columns, const Int* starts, const Int* ends, const T* x,
                          const T* beta, T* y);
#define RYN_KERNEL(name) RYN_API BsrGeneralMv<RYN_BSR_ELEMENT_OF(name)> name;
#include "ryn/spblas/bsr/general_mv.def"
#undef RYN_KERNEL

/// Adds to y what the block rows `first` to `last` of one triangle, and their mirror image, contribute to
/// alpha * A * x; each thread needs a y of its own. The upper kernels take x and y from block row `first` on.
template <class T>
using BsrSymmetricMv = void(const Int* first, const Int* last, const void* unused, const Int* lb, const T* alpha,
                            const T* values, const Int* columns, const Int* starts, const Int* ends, const T* x, T* y);
#define RYN_KERNEL(name) RYN_API BsrSymmetricMv<RYN_BSR_ELEMENT_OF(name)> name;
#include "ryn/spblas/bsr/symmetric_mv.def"
#undef RYN_KERNEL

/// Solves in place with the lower triangle of A if `forward` is not zero, else with the upper one. Its diagonal is
/// ones if `use_diag` is zero. Each block row must store its diagonal block after those left of it and before those
/// right of it. The BSC kernels take the arrays that, read as BSR, describe the transpose of A.
template <class T>
using BlockSweep = void(const Int* forward, const Int* use_diag, const Int* mb, const Int* n, const Int* lb,
                        const T* values, const Int* indices, const Int* starts, const Int* ends, T* x, const Int* ldx,
                        const Int* shift);
#define RYN_KERNEL(name) RYN_API BlockSweep<RYN_BSR_ELEMENT_OF(name)> name;
#include "ryn/spblas/bsr/gauss.def"
#undef RYN_KERNEL

/// Divides each row of x by the diagonal entry of A. The one-based kernels divide one vector for every n but 0.
template <class T>
using BsrInverseDiagonal = void(const Int* mb, const Int* n, const Int* lb, const T* values, const Int* columns,
                                const Int* starts, const Int* ends, T* x, const Int* ldx, const Int* shift);
#define RYN_KERNEL(name) RYN_API BsrInverseDiagonal<RYN_BSR_ELEMENT_OF(name)> name;
#include "ryn/spblas/bsr/invdiag.def"
#undef RYN_KERNEL

/// C += alpha * M * B, where `selector` makes M of the stored matrix A:
///
///   gen   1: A;  0: its transpose;  2: its conjugate transpose. Any other value is as 2 in the one-based kernels, and
///         does nothing in the zero-based ones.
///   diag  1: the diagonal of A;  otherwise the identity.
///   skew  S minus its transpose, S being the strict triangle of A that is  1: lower;  otherwise upper.
///
/// The one-based diag and skew kernels take one column, and read none of n, ldb and ldc.
template <class T>
using BsrMm = void(const Int* selector, const Int* mb, const Int* n, const Int* lb, const T* alpha, const T* values,
                   const Int* columns, const Int* starts, const Int* ends, const T* b, const Int* ldb, T* c,
                   const Int* ldc, const Int* shift);
#define RYN_KERNEL(name) RYN_API BsrMm<RYN_BSR_ELEMENT_OF(name)> name;
#include "ryn/spblas/bsr/diagonal_mm.def"
#include "ryn/spblas/bsr/general_mm.def"
#include "ryn/spblas/bsr/skew_mm.def"
#undef RYN_KERNEL

/// C += alpha * M * B, where M is made of the lower triangle of A if `uplo` is 1, else of the upper one.
///
///   sym, her  op 0: the symmetric or Hermitian completion;  1: its transpose;  2: in both kinds, the conjugate of the
///             symmetric completion;  any other value does nothing. `diag` 0 leaves the diagonal out.
///   tr        op 1: the triangle;  otherwise its transpose, never conjugated. `diag` other than 1 puts ones on the
///             diagonal of each stored diagonal block. The one-based kernels take one column, and read none of n, ldb
///             and ldc.
template <class T>
using BsrTriangleMm = void(const Int* op, const Int* uplo, const Int* diag, const Int* mb, const Int* n, const Int* lb,
                           const T* alpha, const T* values, const Int* columns, const Int* starts, const Int* ends,
                           const T* b, const Int* ldb, T* c, const Int* ldc, const Int* shift);
#define RYN_KERNEL(name) RYN_API BsrTriangleMm<RYN_BSR_ELEMENT_OF(name)> name;
#include "ryn/spblas/bsr/symmetric_mm.def"
#include "ryn/spblas/bsr/triangular_mm.def"
#undef RYN_KERNEL

}  // namespace ryn
