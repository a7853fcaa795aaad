// The sort of an index list, with or without values.
#pragma once

#include "graph/arithmetic.h"

namespace ryn::graph {

/// Sorts `keys` ascending and moves `values`, which are words or `NoValues`, with them. It is not stable, but the order
/// in which it leaves equal keys is fixed.
template <class I, class ValueView>
void sort(Index n, I* keys, ValueView values);

}  // namespace ryn::graph
