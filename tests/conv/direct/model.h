// A scalar model of the orders of addition of the direct method, lane by lane, for comparing bits on random data.
#pragma once

#include <array>
#include <vector>

#include "ryn/types.h"

namespace ryn::test {

/// How one sum of a single output adds its terms: four terms grouped in order, in pairs or crossed; then blocks of
/// `block` terms into `accumulators` accumulators of `lanes` lanes; then steps of `step` lanes; then single terms.
struct Order {
  enum Four { in_order, paired, crossed } four = in_order;
  int accumulators = 0, lanes = 1, block = 1, step = 0;
  bool three_sums = false;
};

template <class S>
S plus(S a, S b) {
  if constexpr (is_complex<S>) {
    return {a.re + b.re, a.im + b.im};
  } else {
    return a + b;
  }
}

template <class S>
S times(S a, S b) {
  if constexpr (is_complex<S>) {
    return {a.re * b.re - a.im * b.im, a.re * b.im + a.im * b.re};
  } else {
    return a * b;
  }
}

template <class S, class T>
S as_sum(T v) {
  if constexpr (is_complex<T>) {
    return {static_cast<RealOf<S>>(v.re), static_cast<RealOf<S>>(v.im)};
  } else {
    return static_cast<S>(v);
  }
}

template <class S>
S fold(std::vector<S> v) {
  for (std::size_t w = v.size(); w > 1; w /= 2) {
    for (std::size_t l = 0; l < w / 2; ++l) v[l] = plus(v[l], v[l + w / 2]);
  }
  return v[0];
}

/// s plus the terms p, beyond the straight cases.
template <class S>
S model_long(S s, const std::vector<S>& p, const Order& o) {
  const Index n = std::ssize(p);
  Index i = 0;
  if (o.three_sums) {
    S u{}, v{};
    for (; i + 4 <= n; i += 4) {
      s = plus(s, p[i]);
      u = plus(plus(u, p[i + 1]), p[i + 3]);
      v = plus(v, p[i + 2]);
    }
    s = plus(plus(s, u), v);
  } else {
    if (o.accumulators > 0 && n >= o.block) {
      std::vector<std::vector<S>> a(o.accumulators, std::vector<S>(o.lanes));
      a[0][0] = s;
      const Index end = n - n % o.block;
      for (Index chunk = 0; i < end; i += o.lanes, ++chunk) {
        for (int l = 0; l < o.lanes; ++l) a[chunk % o.accumulators][l] = plus(a[chunk % o.accumulators][l], p[i + l]);
      }
      std::vector<S> v = a[0];
      if (o.accumulators == 8) {
        for (int l = 0; l < o.lanes; ++l) {
          v[l] = plus(plus(plus(a[0][l], a[1][l]), plus(a[2][l], a[3][l])),
                      plus(plus(a[4][l], a[5][l]), plus(a[6][l], a[7][l])));
        }
      }
      s = fold(v);
    }
    if (o.step > 0 && n - i >= o.step) {
      std::vector<S> b(o.step);
      b[0] = s;
      for (; i + o.step <= n; i += o.step) {
        for (int l = 0; l < o.step; ++l) b[l] = plus(b[l], p[i + l]);
      }
      s = fold(b);
    }
  }
  for (; i < n; ++i) s = plus(s, p[i]);
  return s;
}

/// One output's sum alone, in one dimension: one to four terms are not added to zero.
template <class S>
S model_dot(const std::vector<S>& p, const Order& o) {
  const Index n = std::ssize(p);
  if (n == 0) return S{};
  if (n == 4 && o.four == Order::paired) return plus(plus(p[0], p[1]), plus(p[2], p[3]));
  if (n == 4 && o.four == Order::crossed) return plus(plus(p[0], p[2]), plus(p[1], p[3]));
  if (n <= 4) {
    S s = p[0];
    for (Index i = 1; i < n; ++i) s = plus(s, p[i]);
    return s;
  }
  return model_long(S{}, p, o);
}

/// One row added to the running sum of a plane.
template <class S>
S model_row(S s, const std::vector<S>& p, const Order& o) {
  const Index n = std::ssize(p);
  if (n >= 5) return model_long(s, p, o);
  if (n == 4 && o.four == Order::crossed) return plus(plus(plus(p[0], p[2]), plus(p[1], p[3])), s);
  for (Index i = 0; i < n; ++i) s = plus(s, p[i]);
  return s;
}

/// Four outputs' sums of one shared range: `lanes` terms a step, folded, then single terms. p[d] are the terms of d.
template <class S>
std::array<S, 4> model_core(const std::array<std::vector<S>, 4>& p, int lanes) {
  std::array<S, 4> sums{};
  const Index n = std::ssize(p[0]);
  for (int d = 0; d < 4; ++d) {
    Index i = 0;
    if (n >= lanes) {
      std::vector<S> acc(lanes);
      for (; i + lanes <= n; i += lanes) {
        for (int l = 0; l < lanes; ++l) acc[l] = plus(acc[l], p[d][i + l]);
      }
      sums[d] = fold(acc);
    }
    for (; i < n; ++i) sums[d] = plus(sums[d], p[d][i]);
  }
  return sums;
}

}  // namespace ryn::test
