// The Householder QR factorisation on compact batches. The sums of squares are not scaled.
#include <array>

#include "lapack/compact/driver.h"

namespace ryn::compact {
namespace {

/// H = I - tau v v^H, which turns a column (alpha, x) into (beta, 0), with v = (1, x / (alpha - beta)).
template <class Value>
struct Reflector {
  Value tau;
  Value beta;
};

/// -length or +length, against the sign of `alpha`. The native path goes by the sign bit and the generic path by a
/// comparison, so they differ for -0.
template <class R, int N>
RYN_INLINE Vec<R, N> opposed(Path path, Vec<R, N> length, Vec<R, N> alpha) {
  if (path.native) return flip_signs(-length, alpha & Vec<R, N>::broadcast(-0.0F));
  return select(compare<_CMP_GE_OQ>(alpha, Vec<R, N>{}), -abs(length), abs(length));
}

template <class R, int N>
RYN_INLINE Vec<R, N> is_zero_mask(Vec<R, N> x) {
  return compare<_CMP_EQ_OQ>(x, Vec<R, N>{});
}

/// The length of (a, b), both not negative, scaled by the larger.
template <class V>
RYN_INLINE V scaled_length(Path path, V a, V b) {
  const V larger = max(a, b);
  const V smaller = min(a, b);
  const V ratio = path.divide(smaller, larger);
  return select(is_zero_mask(smaller), larger, larger * path.root(V::broadcast(1) + ratio * ratio));
}

template <class V>
RYN_INLINE V scaled_length(Path path, V a, V b, V c) {
  const V largest = max(max(a, b), c);
  const auto square = [&](V x) { return path.divide(x, largest) * path.divide(x, largest); };
  return select(is_zero_mask(largest), a + b + c, largest * path.root(square(a) + square(b) + square(c)));
}

// Both make the reflector of column j and store v below the diagonal. A lane whose column needs none is `idle`: it
// keeps the column, and gets tau = 0.

template <class Size, std::floating_point R, int N>
RYN_INLINE Reflector<Vec<R, N>> make_reflector(Path path, Size m, Index j, Slice<R, N> a) {
  using V = Vec<R, N>;
  const V alpha = a(j, j);
  if (j + 1 == m) return {V{}, alpha};
  V squares{};
  for_up(m, j + 1, m, [&](Index i) { squares += a(i, j) * a(i, j); });

  // An exact root is zero only for a zero sum, so the native path has no need of it.
  const V norm = path.native ? squares : path.root(squares);
  const V idle = is_zero_mask(norm);
  const V length = path.native ? sqrt(alpha * alpha + squares) : scaled_length(path, abs(alpha), norm);
  const V beta = opposed(path, length, alpha);
  const V divisor = select(idle, V::broadcast(1), alpha - beta);
  for_up(m, j + 1, m, [&](Index i) { a.set(i, j, select(idle, a(i, j), path.divide(a(i, j), divisor))); });
  return {except(idle, path.divide(beta - alpha, select(idle, V::broadcast(1), beta))), select(idle, alpha, beta)};
}

template <class Size, class R, int N>
RYN_INLINE Reflector<Planar<R, N>> make_reflector(Path path, Size m, Index j, Slice<Complex<R>, N> a) {
  using V = Vec<R, N>;
  using Value = Planar<R, N>;
  const Value alpha = a(j, j);
  V squares{};
  for_up(m, j + 1, m, [&](Index i) { squares += squared_modulus(a(i, j)); });

  const V norm = path.native ? squares : path.root(squares);
  const V idle = is_zero_mask(norm) & is_zero_mask(alpha.im);
  const auto unless_idle = [&](Value kept, Value changed) {
    return Value{select(idle, kept.re, changed.re), select(idle, kept.im, changed.im)};
  };
  const V length =
      path.native ? sqrt(squared_modulus(alpha) + squares) : scaled_length(path, abs(alpha.re), abs(alpha.im), norm);
  const V beta = opposed(path, length, alpha.re);
  const Value factor = path.reciprocal(Value{alpha.re - beta, alpha.im});
  for_up(m, j + 1, m, [&](Index i) { a.set(i, j, unless_idle(a(i, j), factor * a(i, j))); });
  return {unless_idle(Value{}, {path.divide(beta - alpha.re, beta), path.divide(-alpha.im, beta)}),
          unless_idle(alpha, {beta, V{}})};
}

/// Applies H^H to the columns right of j, in every lane whatever its tau. `work` receives their products with v.
template <class Size, class T, int N>
RYN_INLINE void reflect(Size m, Size n, Index j, Lanes<T, N> tau, Slice<T, N> a, Slice<T, N> work) {
  using Value = Lanes<T, N>;
  a.set(j, j, Value::broadcast(one<T>));
  for_each_tile<Value>(n, j + 1, n, [&](Index c, auto count) {
    std::array<Value, count> w{};
    for_up(m, j, m, [&](Index i) { unrolled<count>([&](int t) { w[t] += conj(a(i, c + t)) * a(i, j); }); });
    unrolled<count>([&](int t) {
      work.set(c + t - (j + 1), 0, w[t]);
      w[t] = -conj(tau) * conj(w[t]);
    });
    for_up(m, j, m, [&](Index i) {
      const Value v = a(i, j);
      unrolled<count>([&](int t) { a.set(i, c + t, a(i, c + t) + v * w[t]); });
    });
  });
}

template <class Size, class T, int N>
RYN_FLATTEN void triangularise(Path path, Size m, Size n, Slice<T, N> a, Slice<T, N> taus, Slice<T, N> work) {
  for_up(n, 0, std::min<Index>(m, n), [&](Index j) {
    const auto [tau, beta] = make_reflector(path, m, j, a);
    taus.set(j, 0, tau);
    reflect(m, n, j, tau, a, work);
    a.set(j, j, beta);
  });
}

template <class T, int N>
void factorise(Path path, Index m, Index n, Slice<T, N> a, Slice<T, N> taus, Slice<T, N> work) {
  // A small square is copied into the frame, where it stays in registers.
  const auto fixed = [&](auto order) {
    Local<T, N, order> local(a);
    triangularise(Path{true}, order, order, local.view(), taus, work);
    local.store(a);
  };
  if (!with_fixed_order<RealOf<T>, N>(path, m, n, fixed)) triangularise(path, m, n, a, taus, work);
}

template <class T>
void geqrf(Call<T> call, Int m, Int n, RealOf<T>* ap, Int ldap, RealOf<T>* taup, RealOf<T>* work, Int lwork,
           const Int* count) {
  const Path path = call.path();
  work[0] = call.work_size(n);
  if (lwork == work_size_query) return;
  const auto a = call.matrices(ap, m, n, ldap);
  const auto taus = call.columns(taup, std::min(m, n));
  const auto products = call.columns(work, 0);
  call.for_each_slice(
      *count, [&](auto... at) { factorise(path, m, n, a.slice(at...), taus.slice(at...), products.slice(at...)); });
}

}  // namespace

}  // namespace ryn::compact

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                          \
  RYN_API void name(const Int* layout, const Int* m, const Int* n, RealOf<T>* ap, const Int* ldap, RealOf<T>* taup, \
                    RealOf<T>* work, const Int* lwork, Int* info, const Int* format, const Int* nm) {               \
    compact::geqrf<T>({*layout, *format, info}, *m, *n, ap, *ldap, taup, work, *lwork, nm);                         \
  }
RYN_ENTRY(ryn_lapack_ps_avx_sgeqrf_compact_ps, float)
RYN_ENTRY(ryn_lapack_ps_avx_dgeqrf_compact_ps, double)
RYN_ENTRY(ryn_lapack_ps_avx_cgeqrf_compact_ps, ComplexF)
RYN_ENTRY(ryn_lapack_ps_avx_zgeqrf_compact_ps, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
