// Level-1 operations between a compressed sparse vector x and the elements of a dense vector y that it names.
// Positions may repeat, so the kernels that write y finish each element before they read the next.
#include "common/lane_sum.h"
#include "ryn/level1.h"

namespace ryn::blas {
namespace {

// Passing this width to load handles one element per step, which the kernels that write y need
// when positions repeat.
constexpr Width<1> single;

// Adds a * x[i] to the element of y that position i names; a repeated position accumulates every
// one of its terms.
template <class T>
void axpyi(Index nz, T a, const T* x, Indexed<T> y) {
  // A zero factor leaves y untouched, even where x holds a NaN or an infinity.
  if (nz <= 0 || is_zero(a)) return;
  // The load of y must come after the previous store. If two positions name one element holding
  // 10, with a = 2 and x = {1, 5}, it becomes 12 and then 22; loading both at once would lose a
  // term.
  for (Index i = 0; i < nz; ++i) store(y + i, a * load(x + i, single) + load(y + i, single));
}

// Only reads y, so repeated positions are harmless and terms can be taken several at a time. Order
// fixes, for each T, how they are grouped; regrouping can change the rounding of the result.
template <bool Conjugate, class T>
RYN_FLATTEN T doti(Index nz, const T* x, Indexed<const T> y) {
  using Order =
      decltype(by_type<T>(Tree<8, 4, 2, 1>{}, Tree<2, 4, 1>{}, InBlocksOf<8, Tree<2, 1>>{}, InBlocksOf<8, Tree<1>>{}));
  // Conjugate applies to the compressed x, never to y.
  return lane_sum<Order>(
      nz, [=](Index i, auto width) { return conj_if<Conjugate>(load(x + i, width)) * load(y + i, width); });
}

// Copies the named elements of y into consecutive places of x. Since y is not written, a repeated
// position just yields the same value again, and wide steps are allowed.
template <class T>
RYN_FLATTEN void gthr(Index nz, Indexed<const T> y, T* x) {
  sweep<T>(0, nz, [=](Index i, auto width) { store(x + i, load(y + i, width)); });
}

// Gathers like gthr but clears each element of y once it is read. If two positions name one
// element holding 7, x receives 7 and then 0.
template <class T>
void gthrz(Index nz, Indexed<T> y, T* x) {
  for (Index i = 0; i < nz; ++i) {
    store(x + i, load(y + i, single));
    // The clearing has to stay inside the loop: a separate pass afterwards would give 7 twice in
    // that case.
    y[i] = T{};
  }
}

template <class T>
void sctr(Index nz, const T* x, Indexed<T> y) {
  // Stores go in rising i, so for a repeated position the last value wins: x = {4, 9} leaves 9.
  for (Index i = 0; i < nz; ++i) store(y + i, load(x + i, single));
}

// Rotates each pair of x[i] and its named element of y. A repeated position rotates the y value
// that the earlier step already changed.
template <class T>
void roti(Index nz, T* x, Indexed<T> y, T c, T s) {
  // The identity rotation returns early, which also keeps an infinity from becoming NaN through a
  // product with s = 0.
  if (c == 1 && s == 0) return;
  for (Index i = 0; i < nz; ++i) {
    // Both old values are saved first because each result needs both. With c = 0, s = 1, x[i] = 3
    // and y[i] = 5, x[i] becomes 5 and y[i] becomes -3.
    const T t = x[i];
    const T u = y[i];
    x[i] = c * t + s * u;
    y[i] = c * u - s * t;
  }
}

}  // namespace

}  // namespace ryn::blas

namespace ryn {

RYN_API void ryn_blas_avx_saxpyi(const Int* nz, const float* a, const float* x, const Int* indx, float* y) {
  blas::axpyi(*nz, *a, x, Indexed(y, indx, 1));
}

RYN_API void ryn_blas_avx_daxpyi(const Int* nz, const double* a, const double* x, const Int* indx, double* y) {
  blas::axpyi(*nz, *a, x, Indexed(y, indx, 1));
}

RYN_API void ryn_blas_avx_caxpyi(const Int* nz, const ComplexF* a, const ComplexF* x, const Int* indx, ComplexF* y) {
  blas::axpyi(*nz, *a, x, Indexed(y, indx, 1));
}

RYN_API void ryn_blas_avx_zaxpyi(const Int* nz, const ComplexD* a, const ComplexD* x, const Int* indx, ComplexD* y) {
  blas::axpyi(*nz, *a, x, Indexed(y, indx, 1));
}

RYN_API float ryn_blas_avx_sdoti(const Int* nz, const float* x, const Int* indx, const float* y) {
  return blas::doti<false>(*nz, x, Indexed(y, indx, 1));
}

RYN_API double ryn_blas_avx_ddoti(const Int* nz, const double* x, const Int* indx, const double* y) {
  return blas::doti<false>(*nz, x, Indexed(y, indx, 1));
}

// The complex dot products write their value through result and also return that pointer; the sum
// is complete before result is written.
RYN_API ComplexF* ryn_blas_avx_cdotui(ComplexF* result, const Int* nz, const ComplexF* x, const Int* indx,
                                      const ComplexF* y) {
  *result = blas::doti<false>(*nz, x, Indexed(y, indx, 1));
  return result;
}

RYN_API ComplexF* ryn_blas_avx_cdotci(ComplexF* result, const Int* nz, const ComplexF* x, const Int* indx,
                                      const ComplexF* y) {
  *result = blas::doti<true>(*nz, x, Indexed(y, indx, 1));
  return result;
}

RYN_API ComplexD* ryn_blas_avx_zdotui(ComplexD* result, const Int* nz, const ComplexD* x, const Int* indx,
                                      const ComplexD* y) {
  *result = blas::doti<false>(*nz, x, Indexed(y, indx, 1));
  return result;
}

RYN_API ComplexD* ryn_blas_avx_zdotci(ComplexD* result, const Int* nz, const ComplexD* x, const Int* indx,
                                      const ComplexD* y) {
  *result = blas::doti<true>(*nz, x, Indexed(y, indx, 1));
  return result;
}

RYN_API void ryn_blas_avx_sgthr(const Int* nz, const float* y, float* x, const Int* indx) {
  blas::gthr(*nz, Indexed(y, indx, 1), x);
}

RYN_API void ryn_blas_avx_dgthr(const Int* nz, const double* y, double* x, const Int* indx) {
  blas::gthr(*nz, Indexed(y, indx, 1), x);
}

RYN_API void ryn_blas_avx_cgthr(const Int* nz, const ComplexF* y, ComplexF* x, const Int* indx) {
  blas::gthr(*nz, Indexed(y, indx, 1), x);
}

RYN_API void ryn_blas_avx_zgthr(const Int* nz, const ComplexD* y, ComplexD* x, const Int* indx) {
  blas::gthr(*nz, Indexed(y, indx, 1), x);
}

// Unlike in the plain gather, y is not const here, because its named elements are zeroed.
RYN_API void ryn_blas_avx_sgthrz(const Int* nz, float* y, float* x, const Int* indx) {
  blas::gthrz(*nz, Indexed(y, indx, 1), x);
}

RYN_API void ryn_blas_avx_dgthrz(const Int* nz, double* y, double* x, const Int* indx) {
  blas::gthrz(*nz, Indexed(y, indx, 1), x);
}

RYN_API void ryn_blas_avx_cgthrz(const Int* nz, ComplexF* y, ComplexF* x, const Int* indx) {
  blas::gthrz(*nz, Indexed(y, indx, 1), x);
}

RYN_API void ryn_blas_avx_zgthrz(const Int* nz, ComplexD* y, ComplexD* x, const Int* indx) {
  blas::gthrz(*nz, Indexed(y, indx, 1), x);
}

RYN_API void ryn_blas_avx_ssctr(const Int* nz, const float* x, const Int* indx, float* y) {
  blas::sctr(*nz, x, Indexed(y, indx, 1));
}

RYN_API void ryn_blas_avx_dsctr(const Int* nz, const double* x, const Int* indx, double* y) {
  blas::sctr(*nz, x, Indexed(y, indx, 1));
}

RYN_API void ryn_blas_avx_csctr(const Int* nz, const ComplexF* x, const Int* indx, ComplexF* y) {
  blas::sctr(*nz, x, Indexed(y, indx, 1));
}

RYN_API void ryn_blas_avx_zsctr(const Int* nz, const ComplexD* x, const Int* indx, ComplexD* y) {
  blas::sctr(*nz, x, Indexed(y, indx, 1));
}

// c and s are read once and passed by value, so writes to x or y during the loop cannot alter
// them.
RYN_API void ryn_blas_avx_sroti(const Int* nz, float* x, const Int* indx, float* y, const float* c, const float* s) {
  blas::roti(*nz, x, Indexed(y, indx, 1), *c, *s);
}

RYN_API void ryn_blas_avx_droti(const Int* nz, double* x, const Int* indx, double* y, const double* c,
                                const double* s) {
  blas::roti(*nz, x, Indexed(y, indx, 1), *c, *s);
}

}  // namespace ryn
