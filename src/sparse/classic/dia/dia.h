// Diagonal storage as the classic kernels receive it.
#pragma once

#include <cstdint>

#include "common/views.h"
#include "sparse/classic/range.h"

namespace ryn::classic {

template <class T>
struct Dia {
  Matrix<const T> values;  ///< A column for each diagonal, a row for each row of the matrix.
  const Int* distances;
  Range positions;  ///< The diagonals to look at.
};

/// The i of `from` for which i + shift lies in `to`.
constexpr Range reaching(Range from, std::int64_t shift, Range to) {
  const auto first = std::max<std::int64_t>(from.first, to.first - shift);
  const auto past = std::min<std::int64_t>(from.past, to.past - shift);
  return first < past ? Range{static_cast<Index>(first), static_cast<Index>(past)} : Range{};
}

}  // namespace ryn::classic
