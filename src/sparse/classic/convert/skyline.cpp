// Converts between one triangle of a CSR matrix and its skyline. A profile is a row of the lower triangle or a column
// of the upper one, from its first entry to the diagonal.
#include "common/options.h"
#include "ryn/spblas/convert.h"
#include "sparse/classic/compressed.h"
#include "sparse/classic/convert/job.h"
#include "sparse/classic/dense_vector.h"

namespace ryn::classic {
namespace {

/// Calls visit(profile, distance from the diagonal, position) for each entry of the triangle.
template <class T, class Visit>
void for_each_in_triangle(Uplo uplo, Index m, Compressed<T> csr, Visit visit) {
  for (const Index i : Range{0, m}) {
    for (const Index p : csr.line(i)) {
      const Index j = csr.index(p);
      // In the lower triangle row 3, column 1 is at distance 2 in profile 3, as is row 1, column 3
      // in the upper one. Entries of the opposite triangle come out negative and are skipped.
      const Index distance = uplo == Uplo::lower ? i - j : j - i;
      if (distance >= 0) visit(std::max(i, j), distance, p);
    }
  }
}

template <class T>
void csr_to_skyline(Job job, Uplo uplo, Index m, Compressed<T> csr, Compressed<T> sky, Int* info) {
  Int* const heights = sky.pointers + 1;
  // The heights are gathered where the pointers will stand. Each starts at 1 because a profile
  // always includes its diagonal, even if CSR has no entry there.
  std::fill_n(heights, m, 1);
  for_each_in_triangle(uplo, m, csr, [=](Index profile, Index distance, Index) {
    heights[profile] = std::max(heights[profile], static_cast<Int>(distance + 1));
  });
  const bool with_values = job.output() == 0;
  // Summed in 64 bits while the heights are still there: the accumulation below overwrites them,
  // and its Int pointers could wrap.
  const std::int64_t total = std::accumulate(heights, heights + m, std::int64_t{0});
  const bool overflows = with_values && total > job.capacity();

  // A lower skyline that does not fit reports its pointers from 1, whatever the base.
  sky.pointers[0] = overflows && uplo == Uplo::lower ? 1 : sky.base;
  accumulate_lengths(m, sky.pointers);
  // When only pointers are wanted, info is not written.
  if (!with_values) return;
  *info = overflows ? no_room : 0;
  // The pointers are already set, but the values stay untouched.
  if (overflows) return;

  // Positions inside a profile that have no CSR entry must read as zero.
  clear(static_cast<Index>(total), sky.values);
  for_each_in_triangle(uplo, m, csr, [=](Index profile, Index distance, Index p) {
    // The diagonal comes last in its profile. Heights 1, 1, 3 put profile 2 at positions 2 to 4,
    // so its entry at distance 2 goes to 5 - 1 - 2 = 2.
    sky.values[sky.line(profile).past - 1 - distance] = csr.values[p];
  });
}

template <class T>
void skyline_to_csr(Uplo uplo, Index m, Compressed<T> sky, Compressed<T> csr) {
  const auto nonzeros = [=](auto visit) {
    for (const Index profile : Range{0, m}) {
      const Range positions = sky.line(profile);
      for (const Index p : positions) {
        if (is_zero(sky.values[p])) continue;
        // The inverse of the placement above: in profile 2 at positions 2 to 4, position 2 gives 2
        // - (5 - 1 - 2) = 0.
        const Index along = profile - (positions.past - 1 - p);
        visit(uplo == Uplo::lower ? profile : along, uplo == Uplo::lower ? along : profile, p);
      }
    }
  };
  // The visitor runs twice, once to count and once to place, and must yield the same entries both
  // times. Profiles ascend, so the columns of each row ascend for the upper triangle too.
  compress_entries(m, csr, nonzeros, sky.values);
}

template <class T>
void convert(Job job, Index m, Compressed<T> csr, Compressed<T> sky, Int* info) {
  const Uplo uplo = job.selection() == 0 ? Uplo::lower : Uplo::upper;
  if (job.from_csr()) {
    csr_to_skyline(job, uplo, m, csr, sky, info);
  } else {
    // This direction has no capacity check and leaves info as the caller set it.
    skyline_to_csr(uplo, m, sky, csr);
  }
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(const Int* job, const Int* m, T* csr_values, Int* csr_columns, Int* csr_pointers, T* sky_values, \
                    Int* sky_pointers, Int* info) {                                                                  \
    const classic::Job task{job};                                                                                    \
    classic::convert<T>(task, *m, {csr_values, csr_columns, csr_pointers, task.csr_base()},                          \
                        {sky_values, nullptr, sky_pointers, task.other_base()}, info);                               \
  }
RYN_ENTRY(ryn_spblas_avx_ryn_scsrsky, float)
RYN_ENTRY(ryn_spblas_avx_ryn_dcsrsky, double)
RYN_ENTRY(ryn_spblas_avx_ryn_ccsrsky, ComplexF)
RYN_ENTRY(ryn_spblas_avx_ryn_zcsrsky, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
