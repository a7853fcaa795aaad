// Reflectors of order 2 and 3 across two or three contiguous vectors: each row (x_j, y_j[, z_j]) times
// I - tau v v^H with v = (1, v2[, v3]). The rows are independent, so they are taken a vector at a time; the places
// between the vectors in the argument list are never read.
#include "common/sweep.h"
#include "ryn/lapack_auxiliary.h"

namespace ryn::lapack::auxiliary {
namespace {

/// w = x + v2 y [+ v3 z], t = tau w, then x -= t, y -= t conj(v2) [, z -= t conj(v3)].
template <class T, bool Three>
RYN_FLATTEN void reflect_rows(Index n, T* x, T* y, T* z, T tau, T v2, T v3) {
  sweep<T>(0, n, [&](Index j, auto width) {
    using V = decltype(load(x, width));
    const auto xj = load(x + j, width);
    const auto yj = load(y + j, width);
    auto w = xj + V::broadcast(v2) * yj;
    if constexpr (Three) w = w + V::broadcast(v3) * load(z + j, width);
    const auto t = V::broadcast(tau) * w;
    store(x + j, xj - t);
    store(y + j, yj - t * V::broadcast(conj(v2)));
    if constexpr (Three) store(z + j, load(z + j, width) - t * V::broadcast(conj(v3)));
  });
}

template <class T>
void rot2(const Int* n, T* x, T* y, const T* tau, const T* v2) {
  if (*n <= 0) return;
  reflect_rows<T, false>(*n, x, y, nullptr, *tau, *v2, T{});
}

template <class T>
void rot3(const Int* n, T* x, T* y, T* z, const T* tau, const T* v2, const T* v3) {
  if (*n <= 0) return;
  reflect_rows<T, true>(*n, x, y, z, *tau, *v2, *v3);
}

}  // namespace
}  // namespace ryn::lapack::auxiliary

namespace ryn {

using lapack::auxiliary::rot2;
using lapack::auxiliary::rot3;

RYN_API void ryn_lapack_ps_avx_srot2(RYN_ROT2_PARAMETERS(float)) { rot2(n, x, y, tau, v2); }
RYN_API void ryn_lapack_ps_avx_drot2(RYN_ROT2_PARAMETERS(double)) { rot2(n, x, y, tau, v2); }
RYN_API void ryn_lapack_ps_avx_crot2(RYN_ROT2_PARAMETERS(ComplexF)) { rot2(n, x, y, tau, v2); }
RYN_API void ryn_lapack_ps_avx_zrot2(RYN_ROT2_PARAMETERS(ComplexD)) { rot2(n, x, y, tau, v2); }
RYN_API void ryn_lapack_ps_avx_srot3(RYN_ROT3_PARAMETERS(float)) { rot3(n, x, y, z, tau, v2, v3); }
RYN_API void ryn_lapack_ps_avx_drot3(RYN_ROT3_PARAMETERS(double)) { rot3(n, x, y, z, tau, v2, v3); }
RYN_API void ryn_lapack_ps_avx_crot3(RYN_ROT3_PARAMETERS(ComplexF)) { rot3(n, x, y, z, tau, v2, v3); }
RYN_API void ryn_lapack_ps_avx_zrot3(RYN_ROT3_PARAMETERS(ComplexD)) { rot3(n, x, y, z, tau, v2, v3); }

}  // namespace ryn
