// A matrix product with its operands in guarded memory, and the routines of each type that the tests share.
#pragma once

#include "ryn/gemm.h"
#include "support/testing.h"

/// The export whose name has the type letter of T between `before` and `after`.
#define RYN_TYPED(before, after)                                                                                \
  by_type<T>(ryn_blas_avx_##before##s##after, ryn_blas_avx_##before##d##after, ryn_blas_avx_##before##c##after, \
             ryn_blas_avx_##before##z##after)

namespace ryn::test {

template <class T>
constexpr auto gemm = RYN_TYPED(x, gemm);

template <class T>
constexpr GemmExtents unroll = by_type<T>(GemmExtents{8, 4, 4}, GemmExtents{4, 4, 4}, GemmExtents{4, 2, 4},
                                          GemmExtents{2, 2, 4});

template <class T>
const std::string routine_name = by_type<T>("SGEMM", "DGEMM", "CGEMM", "ZGEMM");

inline constexpr const char* all_letters[] = {"NN", "nT", "Nc", "tn", "TT", "TC", "cN", "Ct", "CC"};

/// A real type drops the imaginary part.
template <class T>
T number(double re, double im = 0) {
  return rounded<T>(Wide(re, im));
}

template <class T>
GemmDescriptor<T> descriptor_with(GemmExtents block = {}) {
  GemmDescriptor<T> descriptor{};
  RYN_TYPED(, gemm_zero_desc)(&descriptor);
  RYN_TYPED(, gemm_get_optimal_kernel)(&descriptor);
  RYN_TYPED(, gemm_set_blks_size)(block.m, block.n, block.k, &descriptor);
  return descriptor;
}

/// Small integers, which make every order of operations exact; or numbers that tell the orders apart.
enum class Data { exact, rounding };

/// op(X) of the given shape, with poison below each stored column.
template <class T>
struct TestMatrix {
  TestMatrix(char op, Int rows, Int columns, Random& random, Data data)
      : letter(op),
        transposed(op != 'N' && op != 'n'),
        ld((transposed ? columns : rows) + 1),
        values(Index{ld} * (transposed ? rows : columns)) {
    for (Index i = 0; i < values.size(); ++i) {
      if (i % ld != ld - 1) values[i] = data == Data::exact ? random.small<T>() : random.uniform<T>();
    }
  }

  T operator()(Index i, Index j) const {
    if (!transposed) return values[i + j * ld];
    return letter == 'T' || letter == 't' ? values[j + i * ld] : conj(values[j + i * ld]);
  }

  char letter;
  bool transposed;
  Int ld;
  Guarded<T> values;
};

template <class T>
struct Problem {
  /// C starts as poison if beta is zero.
  Problem(const char* letters, GemmExtents size, T beta_value, Data data = Data::exact)
      : m(size.m),
        n(size.n),
        k(size.k),
        beta(beta_value),
        a(letters[0], m, k, random, data),
        b(letters[1], k, n, random, data),
        c('N', m, n, random, data) {
    if (data == Data::rounding) alpha = random.uniform<T>();
    if (is_zero(beta)) std::ranges::fill(c.values, poison<T>());
    old_c = c.values.values();
  }

  template <class Routine, class... More>
  auto run(Routine routine, More... more) {
    std::ranges::copy(old_c, c.values.begin());
    return routine(&a.letter, &b.letter, &m, &n, &k, &alpha, a.values.data(), &a.ld, b.values.data(), &b.ld, &beta,
                   c.values.data(), &c.ld, more...);
  }

  /// Whether C holds element(i, j, beta * old value), and nothing else was written.
  template <class Element>
  ::testing::AssertionResult holds(Element element) const {
    std::vector<T> expected = old_c;
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < m; ++i) {
        T& x = expected[i + j * c.ld];
        x = element(i, j, is_zero(beta) ? T{} : beta * x);
      }
    }
    return same_values(c.values, expected) << " in " << describe(a.letter, b.letter, m, n, k, beta);
  }

  /// Whether C holds the first `terms` terms of the product, added one by one.
  ::testing::AssertionResult solved(Index terms) const {
    return holds([&](Index i, Index j, T sum) {
      for (Index l = 0; l < terms; ++l) sum += (alpha * b(l, j)) * a(i, l);
      return sum;
    });
  }

  ::testing::AssertionResult solved() const { return solved(k); }

  Random random;
  Int m;
  Int n;
  Int k;
  T alpha = number<T>(2, -1);
  T beta;
  TestMatrix<T> a;
  TestMatrix<T> b;
  TestMatrix<T> c;
  std::vector<T> old_c;
};

template <class T>
std::vector<T> betas() {
  return {T{}, one<T>, number<T>(-3, 2)};
}

}  // namespace ryn::test
