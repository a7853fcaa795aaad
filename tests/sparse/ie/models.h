// Scalar models of the sparse kernels' arithmetic. On random data they pin each order of operations to the last bit.
#pragma once

#include <cstdint>

#include "sparse/ie/matrices.h"
#include "support/staged_sum.h"
#include "support/testing.h"

/// The member of a family of kernels for the element type T.
#define SPARSE_KERNEL(stem)                                                                            \
  by_type<T>(ryn_sparse_s_##stem##_i4_avx, ryn_sparse_d_##stem##_i4_avx, ryn_sparse_c_##stem##_i4_avx, \
             ryn_sparse_z_##stem##_i4_avx)

namespace ryn::test {

/// The one of its arguments that belongs to T.
template <class T>
Stages stages_for(Stages s, Stages d, Stages c, Stages z) {
  return by_type<T>(s, d, c, z);
}

/// How many of n terms come before the first block aligned in `lead`; all, if there is no such block.
template <class T>
Index leading_terms(const T* lead, Index n, Index block) {
  for (Index k = 0; k + block <= n; ++k) {
    if (reinterpret_cast<std::uintptr_t>(lead + k) % 32 == 0) return k;
  }
  return n;
}

/// The sum of `terms`, with blocks aligned in `lead` if that is given.
template <class T, class Lead = T>
T model_sum(const std::vector<T>& terms, const Stages& stages = {}, T start = {}, const Lead* lead = nullptr) {
  const Index n = std::ssize(terms);
  const Index leading = lead != nullptr && !stages.empty() ? leading_terms(lead, n, stages[0].block) : 0;
  return staged_sum(
      n, [&](T sum, Index k) { return sum + terms[k]; }, stages, start, leading);
}

/// The products of a row with x, or their negatives.
template <class T>
std::vector<T> terms_of(const std::vector<Entry<T>>& row, const T* x, bool negate = false) {
  std::vector<T> terms;
  for (const auto& [column, value] : row) terms.push_back(negate ? -(value * x[column]) : value * x[column]);
  return terms;
}

template <class T>
std::vector<T> dot_terms(const T* x, const T* y, Index n) {
  std::vector<T> terms;
  for (Index i = 0; i < n; ++i) terms.push_back(x[i] * y[i]);
  return terms;
}

/// alpha * sum + beta * y, without y when beta is zero.
template <class T>
T scaled(T alpha, T sum, T beta, T y) {
  return is_zero(beta) ? alpha * sum : alpha * sum + beta * y;
}

/// An old y: random, or poison if it must not be read.
template <class T>
std::vector<T> old_output(Random& random, Index n, T beta) {
  return is_zero(beta) ? std::vector<T>(n, poison<T>()) : random.uniform<T>(n);
}

template <class T>
auto as_double(T x) {
  if constexpr (is_complex<T>) {
    return ComplexD{x.re, x.im};
  } else {
    return double{x};
  }
}

template <class T, class Double>
T from_double(Double x) {
  return rounded<T>(wide(x));
}

/// x / d; complex numbers in double precision, by two divisions or by a reciprocal.
template <class T>
T model_quotient(T x, T d, bool by_reciprocal = !is_single<T>) {
  if constexpr (is_complex<T>) {
    const ComplexD numerator = as_double(x) * conj(as_double(d));
    const double norm = (as_double(d) * conj(as_double(d))).re;
    return from_double<T>(by_reciprocal ? numerator * (1 / norm) : numerator / norm);
  } else {
    return x / d;
  }
}

}  // namespace ryn::test
