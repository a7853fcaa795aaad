// Transposition of a square matrix onto itself.
#pragma once

#include "common/views.h"
#include "trans/operation.h"

namespace ryn::trans {

/// a := alpha * a transposed. An alpha of one is not multiplied if the core's threads take the matrix, or if n or the
/// leading dimension is a multiple of the side of a tile; otherwise it is.
template <class T>
void imatcopy_square_t(Index n, T alpha, Matrix<T> a);

/// a := alpha * a conjugated and transposed, always multiplied. For the complex types.
template <class T>
void imatcopy_square_c(Index n, T alpha, Matrix<T> a);

}  // namespace ryn::trans
