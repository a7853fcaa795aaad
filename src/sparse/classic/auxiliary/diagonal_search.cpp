// Finds which stored diagonals of a DIA matrix make up a triangle. Without a main diagonal, or with it stored last,
// the four routines do not follow one pattern; the core's drivers are written against these very ranges.
#include <algorithm>

#include "common/options.h"
#include "ryn/spblas/auxiliary.h"

namespace ryn::classic {
namespace {

/// Diagonals counted from 1, both ends included.
struct DiagonalRange {
  Int& first;
  Int& last;
};

/// Returns -1 if a main diagonal is needed and missing, and otherwise 0.
Int find_triangle(Uplo uplo, Diag diag, const Int* distances, Int count, DiagonalRange strict, DiagonalRange whole) {
  Int below = 0;
  while (below < count && distances[below] < 0) ++below;
  const bool present = below < count && distances[below] == 0;
  const Int main = below + 1;
  if (uplo == Uplo::lower) {
    strict.first = 1;
    strict.last = diag == Diag::unit && !present ? main : main - 1;
    whole.first = 1;
    whole.last = main;
  } else {
    strict.first = diag == Diag::unit ? main + 1 : std::min(main + 1, count);
    strict.last = count;
    whole.first = main;
    whole.last = count;
  }
  return present || diag == Diag::unit ? 0 : -1;
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, uplo, diag)                                                                                \
  RYN_API void name(const Int* distances, const Int* count, Int* strict_first, Int* strict_last, Int* whole_first, \
                    Int* whole_last, Int* missing) {                                                               \
    *missing = classic::find_triangle(uplo, diag, distances, *count, {*strict_first, *strict_last},                \
                                      {*whole_first, *whole_last});                                                \
  }
RYN_ENTRY(ryn_spblas_avx_find_diag_par_ln, Uplo::lower, Diag::non_unit)
RYN_ENTRY(ryn_spblas_avx_find_diag_par_lu, Uplo::lower, Diag::unit)
RYN_ENTRY(ryn_spblas_avx_find_diag_par_un, Uplo::upper, Diag::non_unit)
RYN_ENTRY(ryn_spblas_avx_find_diag_par_uu, Uplo::upper, Diag::unit)
#undef RYN_ENTRY

}  // namespace ryn
