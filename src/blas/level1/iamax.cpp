// iamax and iamin: the first position of the extreme magnitude, or of the first NaN.
//
// The search keeps only the extreme of each chunk, which is far cheaper than carrying positions along, and then looks
// for the position in the one chunk that won. It does not test for NaNs: comparing one raises the invalid-operation
// flag, and only then is the vector searched for it.
#include <algorithm>
#include <bit>
#include <string_view>

#include "blas/level1/magnitudes.h"
#include "common/float_environment.h"
#include "common/names.h"
#include "ryn/level1.h"

namespace ryn::blas {
namespace {

enum class Extreme { largest, smallest };

template <Extreme Wanted, class V>
RYN_INLINE V better(V a, V b) {
  return Wanted == Extreme::largest ? max(a, b) : min(a, b);
}

/// The extreme of all lanes, as a vector of one.
template <Extreme Wanted, class R, int N>
RYN_INLINE Vec<R, 1> best_lane(Vec<R, N> v) {
  if constexpr (N == 1) {
    return v;
  } else {
    return best_lane<Wanted>(better<Wanted>(v.low(), v.high()));
  }
}

/// The extreme of `best` and the magnitudes [begin, end).
template <Extreme Wanted, class R, class Terms>
RYN_INLINE R best_of(R best, Index begin, Index end, Terms terms) {
  constexpr int lanes = lanes_of<R>;
  constexpr int chains = 4;
  std::array<Vec<R>, chains> bests;
  unrolled<chains>([&](auto k) { bests[k] = Vec<R>::broadcast(best); });
  for (; begin <= end - chains * lanes; begin += chains * lanes) {
    unrolled<chains>([&](auto k) { bests[k] = better<Wanted>(bests[k], terms(begin + k * lanes, Width<lanes>{})); });
  }
  auto result =
      best_lane<Wanted>(better<Wanted>(better<Wanted>(bests[0], bests[1]), better<Wanted>(bests[2], bests[3])));
  sweep<R>(begin, end,
           [&](Index i, auto width) { result = better<Wanted>(result, best_lane<Wanted>(terms(i, width))); });
  return result[0];
}

/// The first place in [begin, end) with the given magnitude; the last place if there is none.
template <class R, class Terms>
RYN_INLINE Index locate(R magnitude, Index begin, Index end, Terms terms) {
  constexpr int lanes = lanes_of<R>;
  Index i = begin;
  for (; i < end - lanes; i += lanes) {
    const unsigned equal = lane_bits(compare<_CMP_EQ_OQ>(terms(i, Width<lanes>{}), Vec<R>::broadcast(magnitude)));
    if (equal != 0) return i + std::countr_zero(equal);
  }
  while (i < end - 1 && terms(i, Width<1>{})[0] != magnitude) ++i;
  return i;
}

/// The position, from 1, of the first extreme magnitude in data without NaNs.
template <Extreme Wanted, class View>
RYN_FLATTEN Int search(Index n, View x) {
  constexpr Index chunk = 256;
  const auto terms = magnitudes(x);
  auto best = terms(0, Width<1>{})[0];
  Index best_begin = 0;
  for (Index begin = 0, end = 0; begin < n; begin = end) {
    end = begin + std::min(chunk, n - begin);
    const auto next = best_of<Wanted>(best, begin, end, terms);
    if (next != best) best_begin = begin;
    best = next;
  }
  return static_cast<Int>(locate(best, best_begin, best_begin + std::min(chunk, n - best_begin), terms) + 1);
}

template <Extreme Wanted, class T>
Int extreme_position(Index n, Strided<const T> x) {
  if (n <= 0 || x.step <= 0) return 0;
  if (n == 1) return 1;
  const InvalidOperationWatch invalid;
  const Int position = x.contiguous() ? search<Wanted>(n, x.data) : search<Wanted>(n, x);
  if (invalid.raised_by(position)) {
    for (Int i = 0; i < n; ++i) {
      if (is_nan(x[i])) return i + 1;
    }
  }
  return position;
}

/// The extreme an entry searches for, by the end of its name: "max" or "min".
consteval Extreme extreme_named(std::string_view name) {
  if (name.ends_with("max")) return Extreme::largest;
  if (!name.ends_with("min")) name_does_not_fit();
  return Extreme::smallest;
}

}  // namespace

}  // namespace ryn::blas

namespace ryn {

#define RYN_ENTRY(name, T)                                                            \
  RYN_API Int name(const Int* n, const T* x, const Int* incx) {                       \
    return blas::extreme_position<blas::extreme_named(#name)>(*n, Strided(x, *incx)); \
  }
RYN_ENTRY(ryn_blas_avx_xisamax, float)
RYN_ENTRY(ryn_blas_avx_xidamax, double)
RYN_ENTRY(ryn_blas_avx_xicamax, ComplexF)
RYN_ENTRY(ryn_blas_avx_xizamax, ComplexD)
RYN_ENTRY(ryn_blas_avx_xisamin, float)
RYN_ENTRY(ryn_blas_avx_xidamin, double)
RYN_ENTRY(ryn_blas_avx_xicamin, ComplexF)
RYN_ENTRY(ryn_blas_avx_xizamin, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
