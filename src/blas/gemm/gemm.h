// The matrix products that other parts of the library build on, for all four element types. Each gives the bits of the
// exported routine of the same name.
#pragma once

#include <type_traits>

#include "blas/gemm/operand.h"
#include "ryn/gemm.h"

namespace ryn::blas {

/// C := alpha * op(A) * op(B) + beta * C, with op(A) m x k and op(B) k x n.
template <class T>
void gemm(Op op_a, Op op_b, Index m, Index n, Index k, std::type_identity_t<T> alpha, ConstMatrix<T> a,
          ConstMatrix<T> b, std::type_identity_t<T> beta, Matrix<T> c);

/// The same for arguments that are at hand as addresses.
template <class T>
void gemm(const GemmCall<T>& call);

/// C := beta * C. A beta of zero stores zeros without reading C; one is multiplied like any other value.
template <class T>
void gemm_mscale(Index m, Index n, std::type_identity_t<T> beta, Matrix<T> c);

/// The product straight from the caller's matrices, without any memory. Applies beta, and does not test alpha.
template <class T>
void gemm_unblocked(const GemmCall<T>& call);

/// The bytes to set aside for a packed operand, at most 2147483647. Reads m for the identifier 'A', and otherwise n.
Int gemm_pack_get_size(Int element_bytes, char identifier, const Int* m, const Int* n, Int k);

/// A cleared descriptor, filled for the best kernel. Its block sizes are not chosen yet.
template <class T>
GemmDescriptor<T> gemm_descriptor();

/// The path for a caller without a preference. One serves every problem on this class of processor.
constexpr GemmPath gemm_select_path() { return GemmPath::standard; }

/// The blocked product by the given path.
template <class T>
Int gemm_par(const GemmCall<T>& call, GemmPath path, GemmDescriptor<T>& descriptor);

}  // namespace ryn::blas
