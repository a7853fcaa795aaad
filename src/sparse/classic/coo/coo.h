// Coordinate storage as the classic kernels receive it.
#pragma once

#include "sparse/classic/range.h"

namespace ryn::classic {

/// Where the entries lie. The arrays count from `base`; the functions count from 0.
struct CooPattern {
  const Int* rows;
  const Int* columns;
  Range entries;
  Int base;

  Index row(Index e) const { return Index{rows[e]} - base; }
  Index column(Index e) const { return Index{columns[e]} - base; }
};

template <class T>
struct Coo : CooPattern {
  const T* values;
};

}  // namespace ryn::classic
