// The conversions between ordinary matrices and the compact format. The parts of complex elements lie one pack width
// apart, just as neighbouring real elements do, so both kinds are moved as runs of reals.
#include <utility>

#include "blas/compact/batch.h"

namespace ryn::compact {
namespace {

/// Calls line(p, j, reals, count) for line j, a column or a row as stored, of matrix p; `reals` is its place in the
/// compact array. With `padding`, p runs on to the end of the last group.
template <class T, class Line>
void for_each_line(Int layout, Int m, Int n, Reals<T> ap, Int ldap, Int format, Int count, bool padding, Line line) {
  const Index width = pack_width<T>(format, 0);
  if (width == 0 || m < 1 || n < 1) return;
  if (layout != code::column_major) std::swap(m, n);
  const auto batch = Batch<T>::by_columns(ap, width, ldap, n);
  for (Index p = 0; p < count || (padding && p % width != 0); ++p) {
    const auto lane = batch.slice(p / width, p % width, Width<1>{});
    for (Index j = 0; j < n; ++j) line(p, j, Strided(lane.data + j * lane.column_step, width), Index{m} * parts_of<T>);
  }
}

template <class R, class From, class To>
RYN_FLATTEN void move_reals(Index count, From from, To to) {
  sweep<R>(0, count, [&](Index i, auto width) { store(to + i, load(from + i, width)); });
}

template <class T>
void gepack(Int layout, Int m, Int n, const T* const* a, Index lda, RealOf<T>* ap, Int ldap, Int format, Int count) {
  for_each_line<T>(layout, m, n, ap, ldap, format, count, true, [&](Index p, Index j, auto packed, Index reals) {
    if (p < count) return move_reals<RealOf<T>>(reals, as_reals(a[p] + j * lda), packed);
    for (Index i = 0; i < reals; ++i) packed[i] = i == j * parts_of<T> ? 1 : 0;
  });
}

template <class T>
void geunpack(Int layout, Int m, Int n, T* const* a, Index lda, const RealOf<T>* ap, Int ldap, Int format, Int count) {
  for_each_line<const T>(layout, m, n, ap, ldap, format, count, false, [&](Index p, Index j, auto packed, Index reals) {
    move_reals<RealOf<T>>(reals, packed, as_reals(a[p] + j * lda));
  });
}

}  // namespace

}  // namespace ryn::compact

namespace ryn {

#define RYN_PACK_ENTRY(name, T)                                                                                \
  RYN_API void name(Int layout, Int m, Int n, const T* const* a, Int lda, RealOf<T>* ap, Int ldap, Int format, \
                    Int nm) {                                                                                  \
    compact::gepack(layout, m, n, a, lda, ap, ldap, format, nm);                                               \
  }
RYN_PACK_ENTRY(ryn_blas_avx_xsgepack_compact, float)
RYN_PACK_ENTRY(ryn_blas_avx_xdgepack_compact, double)
RYN_PACK_ENTRY(ryn_blas_avx_xcgepack_compact, ComplexF)
RYN_PACK_ENTRY(ryn_blas_avx_xzgepack_compact, ComplexD)
#undef RYN_PACK_ENTRY

#define RYN_UNPACK_ENTRY(name, T)                                                                              \
  RYN_API void name(Int layout, Int m, Int n, T* const* a, Int lda, const RealOf<T>* ap, Int ldap, Int format, \
                    Int nm) {                                                                                  \
    compact::geunpack(layout, m, n, a, lda, ap, ldap, format, nm);                                             \
  }
RYN_UNPACK_ENTRY(ryn_blas_avx_xsgeunpack_compact, float)
RYN_UNPACK_ENTRY(ryn_blas_avx_xdgeunpack_compact, double)
RYN_UNPACK_ENTRY(ryn_blas_avx_xcgeunpack_compact, ComplexF)
RYN_UNPACK_ENTRY(ryn_blas_avx_xzgeunpack_compact, ComplexD)
#undef RYN_UNPACK_ENTRY

}  // namespace ryn
