// The out-of-place transposition that only moves bits, behind omatcopy and the strided block copies.
#pragma once

#include "common/views.h"
#include "trans/operation.h"

namespace ryn::trans {

/// Whether a result is written through the cache, or is so large that it had better go past it.
enum class Stores { cached, streaming };

/// b := a transposed, bit for bit; the extent is that of a. The leading dimensions may be negative, but no two elements
/// of b may share a place. Streaming is a wish, granted where the columns of b allow whole cache lines to be written.
template <class T>
void transpose_blocked(Extent extent, ConstMatrix<T> a, Matrix<T> b, Stores stores);

}  // namespace ryn::trans
