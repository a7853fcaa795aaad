// Adds the partial vectors that threads have scattered into to a piece of the result.
#include "common/lane_sum.h"
#include "ryn/spblas/auxiliary.h"
#include "sparse/classic/range.h"

namespace ryn::classic {
namespace {

/// Adds the columns of `partials` in rising order, two for each pass over y.
template <class T>
RYN_FLATTEN void add_partials(Range rows, Index count, ConstMatrix<T> partials, T* y) {
  if (rows.empty()) return;
  Index k = 0;
  for (; k + 1 < count; k += 2) {
    sweep<T, 2>(rows.first, rows.past, [=](Index i, auto width) {
      store(y + i, (load(y + i, width) + load(&partials(i, k), width)) + load(&partials(i, k + 1), width));
    });
  }
  if (k < count) {
    sweep<T, 2>(rows.first, rows.past,
                [=](Index i, auto width) { store(y + i, load(y + i, width) + load(&partials(i, k), width)); });
  }
}

/// A view of one element of each vector of a list. It lies `drift` further into each vector than into the one before.
template <class T>
struct AcrossList {
  const T* const* list;
  Index offset;
  Index drift;

  const T& operator[](Index k) const { return list[k][offset + k * drift]; }
  AcrossList operator+(Index k) const { return {list + k, offset + k * drift, drift}; }
  AcrossList element(Index i) const { return {list, offset + i, drift}; }
};

/// start plus `count` terms: through four vectors of sums if there are enough to fill them, and otherwise in turn.
template <class T>
RYN_INLINE T sum_across(T start, Index count, AcrossList<T> across) {
  constexpr int lanes = lanes_of<T>;
  const auto terms = [=](Index k, auto width) { return load(across + k, width); };
  if (count < 4 * lanes) return add_in_order(start, 0, count, terms);
  if constexpr (lanes == 8) {
    return lane_sum<Tree<8, 16, 4, 2, 1>>(count, terms, start);
  } else if constexpr (lanes == 2) {
    return lane_sum<Tree<2, 4, 1>>(count, terms, start);
  } else if constexpr (is_complex<T>) {
    return lane_sum<Tree<4, 8, 2, 1>, Tree<2, 1>>(count, terms, start);
  } else {
    return lane_sum<Tree<4, 8, 2, 1>>(count, terms, start);
  }
}

/// A long piece is vectorised along y, in whole groups of four elements, and adds the vectors in turn. A short piece,
/// and the rest of a long one, is vectorised across the list.
template <class T>
RYN_FLATTEN void add_listed(Index n, Index count, AcrossList<T> across, T* y) {
  constexpr Index long_piece = 100;
  if (n <= 0 || count <= 0) return;
  const Index grouped = n >= long_piece ? round_down<Index>(n, 4) : 0;
  sweep<T>(0, grouped, [=](Index i, auto width) {
    auto sum = load(y + i, width);
    for (Index k = 0; k < count; ++k) sum += load(&across.element(i)[k], width);
    store(y + i, sum);
  });
  for (Index i = grouped; i < n; ++i) y[i] = sum_across(y[i], count, across.element(i));
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                         \
  RYN_API void name(const Int* first, const Int* last, const Int* threads, const Int* distance, const T* partials, \
                    T* y) {                                                                                        \
    classic::add_partials(classic::thread_range(*first, *last), *threads - 1, {partials, *distance}, y);           \
  }
RYN_ENTRY(ryn_spblas_avx_ssplit_par, float)
RYN_ENTRY(ryn_spblas_avx_dsplit_par, double)
RYN_ENTRY(ryn_spblas_avx_csplit_par, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zsplit_par, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                       \
  RYN_API void name(const Int* bound, const Int* n, const Int* start, const void*, const T* const* list, T* y) { \
    const Index skipped = *start - 1;                                                                            \
    classic::add_listed(*n, *bound - *start, {list + skipped, skipped * *n, 0}, y);                              \
  }
RYN_ENTRY(ryn_spblas_avx_ssplit_syml_par, float)
RYN_ENTRY(ryn_spblas_avx_dsplit_syml_par, double)
RYN_ENTRY(ryn_spblas_avx_csplit_syml_par, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zsplit_syml_par, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                       \
  RYN_API void name(const Int* n, const Int* block, const Int* count, const void*, const T* const* list, T* y) { \
    classic::add_listed(*n, *count, {list + 1, Index{*count - 1} * *block, -*block}, y);                         \
  }
RYN_ENTRY(ryn_spblas_avx_ssplit_symu_par, float)
RYN_ENTRY(ryn_spblas_avx_dsplit_symu_par, double)
RYN_ENTRY(ryn_spblas_avx_csplit_symu_par, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zsplit_symu_par, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
