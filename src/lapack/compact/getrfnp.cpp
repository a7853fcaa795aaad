// LU without pivoting on compact batches. No pivot is tested; a zero one spoils its own lane only.
#include <array>

#include "lapack/compact/driver.h"

namespace ryn::compact {
namespace {

/// Step k finishes row k of U and column k of L. Each element takes its updates by rising index, as it would from
/// elimination, but in a register.
template <class Size, class T, int N>
RYN_FLATTEN void eliminate(Path path, Size m, Size n, Slice<T, N> a) {
  using Value = Lanes<T, N>;
  const bool divide_last = !is_complex<T> && path.native && m == n && n <= largest_dividing_order;
  for_up(m, 0, std::min<Index>(m, n), [&](Index k) {
    if (k > 0) {
      for_each_tile<Value>(n, k, n, [&](Index j, auto count) {
        std::array<Value, count> u;
        unrolled<count>([&](int t) { u[t] = a(k, j + t); });
        for_up(m, 0, k, [&](Index p) { unrolled<count>([&](int t) { u[t] -= a(k, p) * a(p, j + t); }); });
        unrolled<count>([&](int t) { a.set(k, j + t, u[t]); });
      });
    }
    if (k + 1 == m) return;

    const Value pivot = a(k, k);
    const bool divide = divide_last && k + 2 == m;
    const Value reciprocal = divide ? pivot : path.reciprocal(pivot);
    for_each_tile<Value>(m, k + 1, m, [&](Index i, auto count) {
      std::array<Value, count> l;
      unrolled<count>([&](int t) { l[t] = a(i + t, k); });
      for_up(m, 0, k, [&](Index p) { unrolled<count>([&](int t) { l[t] -= a(i + t, p) * a(p, k); }); });
      if constexpr (!is_complex<T> && count == 1) {
        if (divide) return a.set(i, k, l[0] / pivot);
      }
      unrolled<count>([&](int t) { a.set(i + t, k, l[t] * reciprocal); });
    });
  });
}

template <class T, int N>
void factorise(Path path, Index m, Index n, Slice<T, N> a) {
  // A small square is copied into the frame, where it stays in registers; row 0 is U's already, and is not written.
  const auto fixed = [&](auto order) {
    Local<T, N, order> local(a);
    eliminate(Path{true}, order, order, local.view());
    local.store(a, 1);
  };
  if (!with_fixed_order<RealOf<T>, N>(path, m, n, fixed)) eliminate(path, m, n, a);
}

template <class T>
void getrfnp(Call<T> call, Int m, Int n, RealOf<T>* ap, Int ldap, Int count) {
  const Path path = call.path();
  const auto a = call.matrices(ap, m, n, ldap);
  call.for_each_slice(count, [&](auto... at) { factorise(path, m, n, a.slice(at...)); });
}

}  // namespace

}  // namespace ryn::compact

namespace ryn {

RYN_COMPACT_FACTORISATION(ryn_lapack_ps_avx_sgetrfnp_compact_ps, float, getrfnp, m)
RYN_COMPACT_FACTORISATION(ryn_lapack_ps_avx_dgetrfnp_compact_ps, double, getrfnp, m)
RYN_COMPACT_FACTORISATION(ryn_lapack_ps_avx_cgetrfnp_compact_ps, ComplexF, getrfnp, m)
RYN_COMPACT_FACTORISATION(ryn_lapack_ps_avx_zgetrfnp_compact_ps, ComplexD, getrfnp, m)

}  // namespace ryn
