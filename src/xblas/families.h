// The kernels behind the entries. Each serves a whole and a split vector, and matrices stored by rows as well.
#pragma once

#include "xblas/product.h"

namespace ryn::xblas {

/// The codes of `order`.
inline constexpr Int row_major = 101;
inline constexpr Int column_major = 102;

struct BadArgument {
  Int position;  ///< In the list of an entry with `order` put in front, from 1.
  Int value;

  friend bool operator==(const BadArgument&, const BadArgument&) = default;
};

/// The first bad argument that a kernel met, if any. It has then written nothing.
using Outcome = std::optional<BadArgument>;

template <class T>
Outcome gemv_x(Int order, Int trans, Int m, Int n, const Operands<T>& operands);

template <class T>
Outcome gbmv_x(Int order, Int trans, Int m, Int n, Int kl, Int ku, const Operands<T>& operands);

template <class T>
Outcome symv_x(Int order, Int uplo, Int n, const Operands<T>& operands);

template <class T>
Outcome hemv_x(Int order, Int uplo, Int n, const Operands<T>& operands);

}  // namespace ryn::xblas
