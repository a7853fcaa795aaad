// The body of the codelets. Three files share out its lengths, so that none takes long to compile.
#pragma once

#include "dft/codelets/codelets.h"
#include "dft/codelets/lengths.h"
#include "dft/networks/program.h"
#include "dft/networks/rows.h"

namespace ryn::dft {

/// Rows of one complex number, scaled as they are stored.
struct ScaledPoints : InterleavedRows<double, 1> {
  double scale;

  RYN_INLINE void store(int row, Value x) const { InterleavedRows::store(row, scale * x); }
};

using ScaledTransform = decltype(scaled_transform<shortest_codelet>);

template <int Length>
Int scaled_transform(const ComplexD* src, ComplexD* dst, const double* scale, Direction direction) {
  run<program<codelet_network, Length, codelet_constants>>(
      ScaledPoints{{direction, as_reals(src), 2, as_reals(dst), 2}, *scale});
  return 0;
}

}  // namespace ryn::dft
