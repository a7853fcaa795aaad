// spmmd, syprd and syrkd against scalar models.
#include "sparse/ie/algebra/operands.h"

namespace ryn::test {
namespace {

// Runs kernels that add a sparse product to a dense C and compares the whole of C with a scalar
// model. for_each_case feeds each test eight combinations of layout, alpha and beta, with an old C
// that the kernel gets as a guarded copy and the model updates in place. The model first scales
// the part that the kernel should scale and then adds the products, so cells outside the result
// must come through unchanged.
template <class T>
class DenseResult : public ::testing::Test {};
TYPED_TEST_SUITE(DenseResult, AllTypes);

// A is m x inner; the kernels are called for the rows [first, end).
constexpr Int m = 21;
constexpr Int inner = 19;
// Row 1 of a random A is empty, so the range begins with a row that adds nothing.
constexpr Int first = 1;
constexpr Int end = 18;
// Exceeds m and inner, so C has padding that the comparisons cover too.
constexpr Int ld = 23;

/// A square of order `ld`.
template <class T>
struct Square {
  bool by_rows;
  std::vector<T> values;

  // By rows, (2, 3) is place 2 * 23 + 3 = 49; by columns it is 2 + 3 * 23 = 71.
  T& operator()(Int i, Int j) { return values[by_rows ? i * ld + j : i + j * ld]; }

  /// Scales the upper triangle of order n in the rows [from, to). A zero beta clears it unless `zero_multiplies`.
  void scale_upper(Int from, Int to, Int n, T beta, bool zero_multiplies = false) {
    for (Int i = from; i < to; ++i) {
      // Cells left of the diagonal keep their values. Clearing has to assign, as 0 * NaN is still
      // NaN.
      for (Int j = i; j < n; ++j) {
        (*this)(i, j) = is_zero(beta) && !zero_multiplies ? T{} : beta * (*this)(i, j);
      }
    }
  }
};

template <class T>
struct Case {
  bool by_rows;
  bool has_alpha;
  T alpha;
  T beta;

  T times_alpha(T x) const { return has_alpha ? alpha * x : x; }
};

/// A beta that is not zero, though for complex data one of its parts may be.
template <class T>
T nonzero_beta(Random& random, int k) {
  // for_each_case passes k from 4 to 7, so 5 clears the real part and 6 the imaginary one, and
  // neither beta may pass for zero.
  T beta = random.uniform<T>();
  if constexpr (is_complex<T>) {
    if (k % 4 == 1) beta.re = 0;
    if (k % 4 == 2) beta.im = -0.0F;
  }
  return beta;
}

/// Calls check(case, old C) for both layouts, with and without alpha, and with a C of NaN for a beta of zero.
template <class T, class Check>
void for_each_case(Random& random, Check check) {
  // Bit 0 of k picks the layout, bit 1 alpha and bit 2 a beta other than zero: k = 6 is by columns
  // with both. The zero beta is a negative zero, so a test for zero must not depend on the sign.
  for (int k = 0; k < 8; ++k) {
    SCOPED_TRACE(k);
    const Case<T> c{(k & 1) != 0, (k & 2) != 0, random.uniform<T>(), k & 4 ? nonzero_beta<T>(random, k) : -T{}};
    check(c, Square<T>{c.by_rows, old_output(random, ld * ld, c.beta)});
  }
}

TYPED_TEST(DenseResult, SpmmdAddsToOneRow) {
  using T = TypeParam;
  Random random;
  const auto a_rows = random_blocks<T>(random, 4, inner, 6), b_rows = random_blocks<T>(random, inner, m, 12);
  const Stored<T> a(a_rows, 0), b(b_rows, 1);
  // B has base 1. Stepping back by one makes its stored starts subscripts of these arrays.
  const T* const b_values = b.values.data() - 1;
  const Int* const b_columns = b.columns.data() - 1;
  for_each_case<T>(random, [&](Case<T> with, Square<T> expected) {
    Guarded<T> c(expected.values);
    for (Int i = 0; i < 4; ++i) {
      // Columns of B are stored from 1 and serve as subscripts of the row of C, so column 0 stays
      // as it was. The column form takes no beta, so its C is not scaled.
      for (Int j = 1; with.by_rows && j <= m; ++j)
        expected(i, j) = is_zero(with.beta) ? T{} : with.beta * expected(i, j);
      for (const auto& [k, x] : a_rows[i]) {
        for (const auto& [j, y] : b_rows[k]) expected(i, j + 1) += with.times_alpha(x[0]) * y[0];
      }
      const auto by_rows = [&](auto kernel, auto... alpha) {
        return kernel(a.ends[i] - a.starts[i], &a.columns[a.starts[i]], &a.values[a.starts[i]], m, 1, b_values,
                      b.starts.data(), b.ends.data(), b_columns, &c[i * ld], with.beta, alpha...);
      };
      const auto by_columns = [&](auto kernel, auto... alpha) {
        return kernel(a.ends[i] - a.starts[i], &a.columns[a.starts[i]], &a.values[a.starts[i]], b_values,
                      b.starts.data(), b.ends.data(), b_columns, &c[i], ld, alpha...);
      };
      if (with.by_rows) {
        EXPECT_EQ(0, with.has_alpha ? by_rows(SPARSE_KERNEL(csr_ng_n_spmmd_alf_c_ker), with.alpha)
                                    : by_rows(SPARSE_KERNEL(csr_ng_n_spmmd_c_ker)));
      } else {
        EXPECT_EQ(0, with.has_alpha ? by_columns(SPARSE_KERNEL(csr_ng_n_spmmd_alf_f_ker), with.alpha)
                                    : by_columns(SPARSE_KERNEL(csr_ng_n_spmmd_f_ker)));
      }
    }
    EXPECT_TRUE(same_values(c, expected.values));
  });
}

/// sum + x * y, rounded once for single real data.
template <class T, class Factor>
T add_widely(T sum, Factor x, T y) {
  // With sum -1 and both factors 1 + 2^-12 this gives 2^-11 + 2^-24; a product rounded to float
  // first would lose the 2^-24.
  if constexpr (std::is_same_v<T, float>) {
    return static_cast<float>(sum + double{x} * y);
  } else {
    return sum + x * y;
  }
}

TYPED_TEST(DenseResult, SyprdCompletesBAndWritesTheUpperTriangle) {
  using T = TypeParam;
  Random random;
  const auto rows = random_blocks<T>(random, m, inner, 11);
  for_each_case<T>(random, [&](Case<T> with, Square<T> expected) {
    // The kernel takes alpha in each case, so the alpha bit is free to choose the base of A.
    const Stored<T> a(rows, with.has_alpha);
    // The lower triangle starts as poison, so a kernel that uses it as given spoils the result.
    Square<T> b{with.by_rows, std::vector<T>(ld * ld, poison<T>())};
    for (Int i = 0; i < inner; ++i) {
      for (Int j = i; j < inner; ++j) b(i, j) = random.uniform<T>();
    }
    Guarded<T> c(expected.values), work(inner);
    const auto kernel = with.by_rows ? SPARSE_KERNEL(csr__g_n_syprd_c_ker) : SPARSE_KERNEL(csr__g_n_syprd_f_ker);
    kernel(first, end, m, inner, OPERAND(a), b.values.data(), ld, with.alpha, with.beta, c.data(), ld, work.data());

    expected.scale_upper(first, end, m, with.beta);
    std::vector<T> w;
    for (Int i = first; i < end; ++i) {
      w.assign(inner, T{});
      for (const auto& [k, x] : rows[i]) {
        // Left of the diagonal, entry (k, j) of B is the conjugate of (j, k) in the upper
        // triangle.
        for (Int j = 0; j < k; ++j) w[j] = add_widely(w[j], with.alpha * x[0], conj(b(j, k)));
        for (Int j = k; j < inner; ++j) w[j] += with.alpha * x[0] * b(k, j);
      }
      for (Int j = i; j < m; ++j) {
        std::vector<T> terms;
        for (const auto& [k, x] : rows[j]) terms.push_back(conj(x[0]) * w[k]);
        expected(i, j) =
            model_sum(terms, {std::is_same_v<T, ComplexD> ? Stage{2, {1}} : Stage{4, {2, 1}}}, expected(i, j));
      }
    }
    EXPECT_TRUE(same_values(c, expected.values));
    // w is now that of the last row, 17, which the work array must still hold.
    EXPECT_TRUE(same_values(work, w));
  });
}

/// A zero beta multiplies too, so the NaN that fills C for it stays in the rows written.
TYPED_TEST(DenseResult, SyrkdScalesItsRowsOfTheUpperTriangleEvenByZeroAndAddsToThem) {
  using T = TypeParam;
  Random random;
  const auto a_rows = random_blocks<T>(random, m, inner, 6), t_rows = transposed_structure(random, a_rows, inner);
  for_each_case<T>(random, [&](Case<T> with, Square<T> expected) {
    const Stored<T> a(a_rows, with.by_rows), t(t_rows, !with.by_rows);
    Guarded<T> c(expected.values);
    // Rows of T ascend, and row k of T has an entry i exactly where row i of A has an entry k.
    // Each entry of row i thus moves one cursor by one, past the columns left of the next row.
    Guarded<Int> cursor(cursors_at(t_rows, first));
    const auto run = [&](auto by_rows, auto by_columns, auto... alpha) {
      (with.by_rows ? by_rows : by_columns)(first, end, m, OPERAND(a), OPERAND(t), cursor.data(), alpha..., with.beta,
                                            c.data(), ld);
    };
    if (with.has_alpha) {
      run(SPARSE_KERNEL(csr__g_n_syrkd_alf_c_ker), SPARSE_KERNEL(csr__g_n_syrkd_alf_f_ker), with.alpha);
    } else {
      run(SPARSE_KERNEL(csr__g_n_syrkd_c_ker), SPARSE_KERNEL(csr__g_n_syrkd_f_ker));
    }

    expected.scale_upper(first, end, m, with.beta, true);
    for (Int i = first; i < end; ++i) {
      for (const auto& [k, x] : a_rows[i]) {
        for (const auto& [j, y] : t_rows[k]) {
          if (j >= i) expected(i, j) += with.times_alpha(x[0]) * y[0];
        }
      }
    }
    EXPECT_TRUE(same_values(c, expected.values));
    EXPECT_EQ(cursor.values(), cursors_at(t_rows, end));
  });
}

TYPED_TEST(DenseResult, TransposedSyrkdScalesOneTriangleAndAddsToBoth) {
  using T = TypeParam;
  Random random;
  const auto rows = random_blocks<T>(random, m, inner, 6);
  // The second range is empty: nothing is added, yet the triangle is still scaled.
  for (const Int last : {end, first}) {
    for_each_case<T>(random, [&](Case<T> with, Square<T> expected) {
      const Stored<T> a(rows, with.has_alpha);
      Guarded<T> c(expected.values);
      const auto run = [&](auto by_rows, auto by_columns, auto... alpha) {
        (with.by_rows ? by_rows : by_columns)(first, last, inner, OPERAND(a), alpha..., with.beta, c.data(), ld);
      };
      if (with.has_alpha) {
        run(SPARSE_KERNEL(csr__g_t_syrkd_alf_c_ker), SPARSE_KERNEL(csr__g_t_syrkd_alf_f_ker), with.alpha);
      } else {
        run(SPARSE_KERNEL(csr__g_t_syrkd_c_ker), SPARSE_KERNEL(csr__g_t_syrkd_f_ker));
      }

      // The triangle spans the full order of C whichever rows of A are given. The lower one keeps
      // its old values, and the products are added to those.
      expected.scale_upper(0, inner, inner, with.beta);
      using Factor = std::conditional_t<is_complex<T>, T, double>;
      for (Int i = first; i < last; ++i) {
        for (const auto& [k, x] : rows[i]) {
          // For float the factor stays double, where the product of two floats is exact, so
          // add_widely does the one rounding.
          const Factor factor = with.has_alpha ? Factor{with.alpha} * conj(x[0]) : conj(x[0]);
          for (const auto& [j, y] : rows[i]) expected(k, j) = add_widely(expected(k, j), factor, y[0]);
        }
      }
      EXPECT_TRUE(same_values(c, expected.values));
    });
  }
}

}  // namespace
}  // namespace ryn::test
