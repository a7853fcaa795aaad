// The inverse from LU factors without pivoting, on compact batches: inv(A) = inv(U) * inv(L).
#include <array>

#include "lapack/compact/driver.h"

namespace ryn::compact {
namespace {

/// Up to this order the native path leaves the caller's work array alone.
constexpr Index largest_small_order = 6;

template <class T, int N>
RYN_FLATTEN void invert_upper(Path path, Index n, Slice<T, N> a) {
  for (Index j = 0; j < n; ++j) {
    const auto reciprocal = path.reciprocal(a(j, j));
    a.set(j, j, reciprocal);
    for (Index i = 0; i < j; ++i) {
      auto sum = a(i, j) * a(i, i);
      for (Index k = i + 1; k < j; ++k) sum += a(k, j) * a(i, k);
      a.set(i, j, -reciprocal * sum);
    }
  }
}

/// Multiplies by inv(L), last column first. `saved` holds the column of L that is being overwritten, whose elements
/// start from `cleared`.
template <class T, int N>
RYN_FLATTEN void solve_with_lower(Index n, Slice<T, N> a, Slice<T, N> saved, T cleared) {
  using Value = Lanes<T, N>;
  for (Index j = n - 2; j >= 0; --j) {
    for (Index i = j + 1; i < n; ++i) {
      saved.set(i, 0, a(i, j));
      a.set(i, j, Value::broadcast(cleared));
    }
    in_tiles<Value>(0, n, [&](Index i, auto count) {
      std::array<Value, count> x;
      unrolled<count>([&](int t) { x[t] = a(i + t, j); });
      for (Index k = j + 1; k < n; ++k) unrolled<count>([&](int t) { x[t] += -saved(k, 0) * a(i + t, k); });
      unrolled<count>([&](int t) { a.set(i + t, j, x[t]); });
    });
  }
}

template <class T>
void getrinp(Call<T> call, Int n, RealOf<T>* ap, Int ldap, RealOf<T>* work, Int lwork, const Int* count) {
  work[0] = call.work_size(n);
  if (lwork == work_size_query) return;

  // A small order starts each lower element from its first product, which is what adding that to -0 gives.
  const Path path = call.path();
  const bool small = path.native && n <= largest_small_order;
  std::array<RealOf<T>, largest_small_order * parts_of<T> * lanes_of<RealOf<T>>> local;
  const auto saved = call.columns(small ? local.data() : work, 0);
  const auto a = call.matrices(ap, n, n, ldap);
  call.for_each_slice(*count, [&](auto... at) {
    invert_upper(path, n, a.slice(at...));
    solve_with_lower(n, a.slice(at...), saved.slice(at...), small ? -T{} : T{});
  });
}

}  // namespace

}  // namespace ryn::compact

namespace ryn {

#define RYN_ENTRY(name, T)                                                                            \
  RYN_API void name(const Int* layout, const Int* n, RealOf<T>* ap, const Int* ldap, RealOf<T>* work, \
                    const Int* lwork, Int* info, const Int* format, const Int* nm) {                  \
    compact::getrinp<T>({*layout, *format, info}, *n, ap, *ldap, work, *lwork, nm);                   \
  }
RYN_ENTRY(ryn_lapack_ps_avx_sgetrinp_compact_ps, float)
RYN_ENTRY(ryn_lapack_ps_avx_dgetrinp_compact_ps, double)
RYN_ENTRY(ryn_lapack_ps_avx_cgetrinp_compact_ps, ComplexF)
RYN_ENTRY(ryn_lapack_ps_avx_zgetrinp_compact_ps, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
