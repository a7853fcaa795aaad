// The triangular band products and solves: exact results on integers, products and solves that undo each other,
// what they ask of the core, and scalar models of the orders that decide the last bits, at every kind of peel.
#include "blas/level2/band/bands.h"

namespace ryn::test {
namespace {

TYPED_TEST_SUITE(RealBand, RealTypes);

// The three tests below know capital letters only. Lower-case and unknown letters are therefore
// handed to the routines separately, and the models are not asked about them.
struct Options {
  char uplo;
  char trans;
  char diag;

  bool upper() const { return uplo == 'U'; }
  bool plain() const { return trans == 'N'; }
  bool unit_diagonal() const { return diag != 'N'; }
};

// The body is called once for each of the 12 combinations, so a return inside it skips one
// combination and not the whole test.
template <class Body>
void for_each_option(Body body) {
  for (const char uplo : {'U', 'L'}) {
    for (const char trans : {'N', 'T', 'C'}) {
      for (const char diag : {'N', 'U'}) {
        SCOPED_TRACE(describe(uplo, trans, diag));
        body(Options{uplo, trans, diag});
      }
    }
  }
}

template <class T>
struct Triangle : Band<T> {
  Triangle(Random& random, Options options, Int order, Int off_diagonals, std::size_t offset, bool integer)
      : Band<T>(random, options.uplo, order, off_diagonals, offset, integer, options.unit_diagonal()), o(options) {}

  // This is op(A) with the transposition already applied, so callers multiply by it directly. It
  // holds n * n elements; times gives the same product from the band for larger orders.
  Dense dense() const {
    const Dense a = Dense::generate(this->n, this->n,
                                    [&](Index i, Index j) { return this->whole(i, j, false, o.unit_diagonal()); });
    return a.op(o.trans);
  }

  T entry(Index i, Index j) const { return *this->at(i, j); }

  /// op(A) * x in wide precision, over the band alone.
  std::vector<T> times(const std::vector<T>& x) const {
    std::vector<T> product(this->n);
    for (Index i = 0; i < this->n; ++i) {
      Wide sum = 0;
      // The elements of op(A) may lie on either side of the diagonal, depending on uplo and trans,
      // so the loop spans both. For i = 10, k = 3 and n = 20 it visits columns 7 to 13.
      for (Index j = std::max<Index>(0, i - this->k); j < std::min<Index>(this->n, i + this->k + 1); ++j) {
        Wide element =
            o.plain() ? this->whole(i, j, false, o.unit_diagonal()) : this->whole(j, i, false, o.unit_diagonal());
        if (o.trans == 'C') element = std::conj(element);
        sum += element * wide(x[j]);
      }
      product[i] = rounded<T>(sum);
    }
    return product;
  }
  // With a unit diagonal the stored diagonal is not looked at, here or in divided, just as the
  // option demands of the routines.
  T diagonal_term(Index j, T value) const { return o.unit_diagonal() ? value : value * entry(j, j); }
  T divided(Index j, T value) const { return o.unit_diagonal() ? value : value / entry(j, j); }

  template <class Routine>
  std::vector<T> apply(Routine routine, const std::vector<T>& x, Int incx, std::size_t offset = 0,
                       Options letters = {}) const {
    const Guarded<T> xs(spread(x, incx), offset);
    // Default letters are all zero, and a uplo of 0 selects the triangle's own options. Other
    // letters replace all three at once, so a caller who wants to change one must repeat the rest.
    const Options used = letters.uplo == 0 ? o : letters;
    routine(&used.uplo, &used.trans, &used.diag, &this->n, &this->k, this->a.data(), &this->ld, xs.data(), &incx);
    return xs.values();
  }

  Options o;
};

TYPED_TEST(RealBand, TriangularProductAndSolveAreExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for_each_option([&](Options o) {
      for (const auto& [n, k] : band_shapes) {
        const Triangle<T> t(random, o, n, k, sizeof(T), exact);
        const auto x = random.small<T>(n);
        const auto product = rounded<T>(t.dense() * widened(x));
        for (const Int incx : {1, -1, 2}) {
          SCOPED_TRACE(describe(reproducible, n, k, incx));
          EXPECT_TRUE(same_values(t.apply(tbmv<T>, x, incx), spread(product, incx)));
          // The solve starts from the exact product, so each value that reaches a division is a
          // whole multiple of the diagonal element and x comes back exactly.
          EXPECT_TRUE(same_values(t.apply(tbsv<T>, product, incx), spread(x, incx)));
        }
      }
    });
  }
}

TYPED_TEST(RealBand, TriangularLettersAndEdges) {
  using T = TypeParam;
  Random random;
  const Triangle<T> t(random, {'L', 'T', 'N'}, 40, 6, 0, exact);
  const auto x = random.small<T>(40);
  for (const auto routine : {tbmv<T>, tbsv<T>}) {
    const auto wanted = t.apply(routine, x, 1);
    // For real data C means the same as T, so changing the case and the transposition letter
    // together must not change a bit.
    EXPECT_TRUE(same_bits(t.apply(routine, x, 1, 0, {'l', 'C', 'n'}), wanted));
    // A uplo other than U is taken as lower and a trans other than N as transposed, which is why
    // two unknown letters give the result of L and T.
    EXPECT_TRUE(same_bits(t.apply(routine, x, 1, 0, {'x', 'x', 'N'}), wanted));
    EXPECT_FALSE(same_values(t.apply(routine, x, 1, 0, {'L', 'n', 'N'}), wanted));
    // No element is read for n = 0, and nothing is done for a negative order.
    for (const Int n : {0, -3}) {
      const Guarded<T> xs(x);
      // The matrix pointer is null, so reading even one element would crash the test.
      routine("U", "N", "N", &n, &t.k, nullptr, &t.ld, xs.data(), ptr(1));
      EXPECT_TRUE(same_bits(xs.values(), x));
    }
  }
  // A zero of x meets an infinity of A, and a zero diagonal is divided by.
  Triangle<T> u(random, {'U', 'N', 'N'}, 20, 3, 0, exact);
  *u.at(4, 5) = std::numeric_limits<T>::infinity();
  auto y = random.small<T>(20);
  y[5] = 0;
  // Row 4 of the product contains the infinity times the zero in y[5], which is a NaN. A column
  // loop that skipped zeros of x would leave a finite number there.
  EXPECT_TRUE(std::isnan(u.apply(tbmv<T>, y, 1)[4]));
  *u.at(9, 9) = 0;
  y[9] = 1;
  // The upper solve runs from row 19 upwards, so it divides by the zero in row 9 before the
  // infinity in row 4 can play a part.
  EXPECT_TRUE(std::isinf(u.apply(tbsv<T>, y, 1)[9]));
}

template <class T>
class TriangularBand : public ::testing::Test {};
TYPED_TEST_SUITE(TriangularBand, AllTypes);

/// A unit band that is the identity but for one infinity at (i, j), and an x of ones with a zero where the infinity
/// meets it: every product and solve, on each side of the orders at which complex data changes its loops, applies the
/// column or row of that zero, so the infinity makes a NaN.
TYPED_TEST(TriangularBand, SkipsNoZeroOfX) {
  using T = TypeParam;
  const Int k = 3;
  const Int ld = k + 1;
  // These orders fall between and beyond the limits that the complex models below use: 128 and 900
  // for the double-complex product, 400 for the double-complex solve, and 500 for single complex.
  for (const Int n : {20, 130, 520, 910}) {
    for (const char uplo : {'U', 'L'}) {
      const Index j = n / 2;
      const Index i = uplo == 'U' ? j - 2 : j + 2;
      std::vector<T> a(ld * n, T{});
      // An upper band keeps A(i, j) in row k + i - j of its column and a lower one in row i - j.
      // For n = 20 the infinity belongs at (8, 10) or (12, 10), which is a[41] or a[42].
      a[(uplo == 'U' ? k + i - j : i - j) + j * ld] = from_real<T>(std::numeric_limits<RealOf<T>>::infinity());
      for (const char trans : {'N', 'T', 'C'}) {
        for (const Int inc : {1, -2}) {
          for (const bool solve : {false, true}) {
            // Without transposition the zero is x(j) and the NaN lands in row i; with one, the other way round.
            const bool plain = trans == 'N';
            std::vector<T> x(n, one<T>);
            // The zero must sit where the infinity multiplies it: at the column index for A, at
            // the row index for its transpose. The other elements are ones, so the NaN can only
            // come from this product.
            x[plain ? j : i] = T{};
            const Guarded<T> xs(spread(x, inc));
            (solve ? tbsv<T> : tbmv<T>)(&uplo, &trans, "U", &n, &k, a.data(), &ld, xs.data(), &inc);
            EXPECT_TRUE(std::isnan(real_part(xs[place(plain ? i : j, n, inc)])))
                << describe(n, uplo, trans, inc, solve);
          }
        }
      }
    }
  }
}

/// The columns of a transposed band product in the order of its kernels. With unit steps: pair(j, other) for the full
/// columns two at a time from the last (upper) or first (lower) one on, then single(j) for the one left over and for
/// the short columns; otherwise single(j) for one column after the other in the same direction.
template <class Single, class Pair>
void in_product_order(Index n, Index k, bool upper, bool unit_steps, Single single, Pair pair) {
  // u is the number of full columns and may be zero or negative when the band is as wide as the
  // matrix; then only the loop over the short columns runs.
  const Index u = n - k;
  if (!unit_steps) {
    for (Index step = 0; step < n; ++step) single(upper ? n - 1 - step : step);
  } else if (upper) {
    Index j = n - 1;
    // For n = 8 and k = 3 the order is 7 with 6, 5 with 4, then 3 alone, then 2, 1 and 0.
    for (; j - 1 >= k; j -= 2) pair(j, j - 1);
    if (u > 0 && u % 2 != 0) single(k);
    for (j = std::min(n, k) - 1; j >= 0; --j) single(j);
  } else {
    Index j = 0;
    // For n = 8 and k = 3 the order is 0 with 1, 2 with 3, then 4 alone, then 5, 6 and 7.
    for (; j + 1 < u; j += 2) pair(j, j + 1);
    if (u > 0 && u % 2 != 0) single(u - 1);
    for (j = std::max<Index>(0, u); j < n; ++j) single(j);
  }
}

/// x after the product, in the order of the schedules: the transposed product by its sums, the plain one by the
/// order in which the terms of the columns reach each element.
template <class T>
std::vector<T> model_tbmv(const Triangle<T>& t, bool reproducible, bool unit, const std::vector<T>& input) {
  const Index n = t.n;
  const Index k = t.k;
  const bool upper = t.upper();
  constexpr bool four = std::is_same_v<T, double>;
  std::vector<T> x = input;
  if (t.o.plain()) {
    const auto column = [&](Index j) {
      for (Index i = t.first(j); i < t.end(j); ++i) x[i] = input[j] * t.entry(i, j) + x[i];
      // No earlier column has touched x[j] yet, because the columns that reach row j come later in
      // either direction. It still holds the input when the diagonal is applied.
      x[j] = t.diagonal_term(j, x[j]);
    };
    if (upper) {
      for (Index j = 0; j < n; ++j) column(j);
    } else if (!unit) {
      for (Index j = n - 1; j >= 0; --j) column(j);
    } else {
      for (Index j = n - 1; j >= std::max<Index>(0, n - k); --j) column(j);
      // For n = 8 and k = 3 the loop above takes 7, 6 and 5; the pairs start at 3 and 1, and j
      // ends at -1, which leaves column 0 to be done alone. With an even number of full columns j
      // ends at -2 and nothing is left.
      Index j = n - k - 2;
      for (; j >= 0; j -= 2) {
        x[j] = t.diagonal_term(j, x[j]);
        x[j + 1] = t.diagonal_term(j + 1, x[j + 1]);
        // Within a pair the left column is added first, although the pairs themselves run from
        // right to left. Going column by column would add j + 1 first and round differently.
        for (Index i = j + 2; i <= j + k; ++i)
          x[i] = (input[j] * t.entry(i, j) + x[i]) + input[j + 1] * t.entry(i, j + 1);
        if (k > 0) {
          // Row j + k + 1 lies in column j + 1 only, so it is outside the shared loop. Both lines
          // need k > 0, as a purely diagonal band has neither element.
          x[j + k + 1] = input[j + 1] * t.entry(j + k + 1, j + 1) + x[j + k + 1];
          x[j + 1] = input[j] * t.entry(j + 1, j) + x[j + 1];
        }
      }
      if (j == -1) column(0);
    }
    return x;
  }
  const auto peel = [&](const T* lead, Index count) { return reproducible ? 0 : peel_of(lead, count, 16); };
  const auto product = [&](Index i, Index j) { return t.entry(i, j) * input[i]; };
  const auto single = [&](Index j) {
    const Index count = t.end(j) - t.first(j);
    // With a step other than 1 the upper column is summed from the diagonal outwards and without a
    // peel. The lower column keeps its rising order and the peel by the address of A, whatever the
    // step is.
    if (!unit && upper) {
      const Stage pairs{8, {2, 4, 1}};
      const Stages stages = {is_single<T> ? stage<T>(16, 2) : pairs};
      // The diagonal term is the starting value of the sum and not added at the end, which matters
      // for the last bits.
      x[j] = staged_sum(t.diagonal_term(j, input[j]), count, 0, stages, [&](Index r) { return product(j - 1 - r, j); });
    } else {
      x[j] = staged_sum(t.diagonal_term(j, input[j]), count, peel(t.at(t.first(j), j), count),
                        blocks<T>(by_group<T>, four && !reproducible),
                        [&](Index r) { return product(t.first(j) + r, j); });
    }
  };
  const auto pair = [&](Index j, Index other) {
    const Index first0 = upper ? j - k : j + 1;
    const Index first1 = upper ? other - k : other + 1;
    // One peel serves both columns and is taken from the address of the second one, so the first
    // column is split at the same rows whatever its own address is.
    const Index p = peel(t.at(first1, other), k);
    x[j] = staged_sum(t.diagonal_term(j, input[j]), k, p, blocks<T>(2, four && !reproducible),
                      [&](Index r) { return product(first0 + r, j); });
    x[other] = staged_sum(t.diagonal_term(other, input[other]), k, p, blocks<T>(1, four && !reproducible),
                          [&](Index r) { return product(first1 + r, other); });
  };
  in_product_order(n, k, upper, unit, single, pair);
  return x;
}

TYPED_TEST(RealBand, TriangularProductKeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {-2, 1}}, [&](Setting s) {
    for_each_option([&](Options o) {
      for (const auto& [n, k] : band_shapes) {
        SCOPED_TRACE(describe(n, k));
        const Triangle<T> t(random, o, n, k, s.matrix_offset, !exact);
        const auto x = random.uniform<T>(n);
        EXPECT_TRUE(same_bits(t.apply(tbmv<T>, x, s.incx, s.vector_offset),
                              spread(model_tbmv(t, s.reproducible, s.unit(), x), s.incx)));
      }
    });
  });
}

/// The columns of a transposed band solve in the order of its kernels. With unit steps: single(j) for the short
/// columns from the first (upper) or last (lower) one on, then pair(f, s) for the full ones two at a time, f solved
/// first, then single(j) for the one left over; otherwise single(j) for one column after the other in that direction.
template <class Single, class Pair>
void in_solve_order(Index n, Index k, bool upper, bool unit_steps, Single single, Pair pair) {
  const Index edge = std::min(n, k);
  if (!unit_steps) {
    for (Index j = 0; j < n; ++j) single(upper ? j : n - 1 - j);
  } else if (upper) {
    // The short columns come first, since the full ones need their solutions. For n = 8 and k = 3
    // the order is 0, 1, 2, then 3 with 4, 5 with 6, then 7 alone.
    for (Index j = 0; j < edge; ++j) single(j);
    Index j = edge;
    for (; j + 1 < n; j += 2) pair(j, j + 1);
    if (j < n) single(j);
  } else {
    for (Index j = n - 1; j >= n - edge; --j) single(j);
    // For n = 8 and k = 3 the columns 7, 6 and 5 are done by now; the pairs are 4 with 3 and 2
    // with 1, and column 0 is left over.
    Index j = n - edge - 1;
    for (; j >= 1; j -= 2) pair(j, j - 1);
    if (j == 0) single(0);
  }
}

/// The solve of A^T, in the order of the schedules.
template <class T>
std::vector<T> model_tbsv(const Triangle<T>& t, bool reproducible, bool unit, std::vector<T> x, const T* x_address) {
  const Index n = t.n;
  const Index k = t.k;
  const bool upper = t.upper();
  constexpr bool four = std::is_same_v<T, double>;
  const auto peel = [&](const T* lead, Index count) { return reproducible ? 0 : peel_of(lead, count, 16); };
  const auto minus = [&](Index i, Index j) {
    // The returned step is called after minus has ended, so i and j must be captured by value. x
    // is captured by reference, because the step has to see the elements solved so far.
    return [&, i, j](T sum, Index r, bool) { return sum - t.entry(i + r, j) * x[i + r]; };
  };
  const auto single = [&](Index j) {
    const Index count = t.end(j) - t.first(j);
    T s;
    // With a step other than 1 the lower solve subtracts its rows from the last one up towards the
    // diagonal; the upper one keeps the rising order.
    if (!unit && !upper) {
      const Stage pairs{8, {2, 4, 1}};
      const Stages stages = {is_single<T> ? stage<T>(16, 2) : pairs};
      const Index last = t.end(j) - 1;
      s = staged(x[j], count, 0, stages,
                 [&](T sum, Index r, bool) { return sum - t.entry(last - r, j) * x[last - r]; });
    } else {
      // With unit steps the peel of a lone column follows the address of x, otherwise that of A.
      // This is why the model needs the address of the routine's x as well as its values.
      const T* lead = unit ? x_address + t.first(j) : t.at(t.first(j), j);
      s = staged(x[j], count, peel(lead, count), blocks<T>(by_group<T>, four && !reproducible), minus(t.first(j), j));
    }
    x[j] = t.divided(j, s);
  };
  const auto pair = [&](Index f, Index s) {
    T tf = x[f];
    T ts = x[s];
    // Columns f and s share k - 1 rows, and column f has one more at its far end. The lower solve
    // subtracts that row before the shared ones, the upper solve after them.
    if (!upper && k > 0) tf = tf - t.entry(f + k, f) * x[f + k];
    const Index first = upper ? f - k + 1 : f + 1;
    const Index count = std::max<Index>(0, k - 1);
    const Index p = peel(t.at(first, s), count);
    // Unlike in single, the stage for double is kept on the reproducible path here.
    tf = staged(tf, count, p, blocks<T>(2, four), minus(first, f));
    ts = staged(ts, count, p, blocks<T>(1, four), minus(first, s));
    if (upper && k > 0) tf = tf - t.entry(f - k, f) * x[f - k];
    x[f] = t.divided(f, tf);
    // The element between the two columns needs the finished x[f], so f must be divided before s
    // can be completed. Both sums over the shared rows can run earlier because neither unknown
    // occurs in them.
    if (k > 0) ts = ts - t.entry(f, s) * x[f];
    x[s] = t.divided(s, ts);
  };
  in_solve_order(n, k, upper, unit, single, pair);
  return x;
}

TYPED_TEST(RealBand, TriangularSolveKeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {3, 1}}, [&](Setting s) {
    for_each_option([&](Options o) {
      // The solve without transposition eliminates by columns and has a test of its own below.
      if (o.plain()) return;
      for (const auto& [n, k] : band_shapes) {
        SCOPED_TRACE(describe(n, k));
        const Triangle<T> t(random, o, n, k, s.matrix_offset, !exact);
        const auto b = random.uniform<T>(n);
        const Guarded<T> xs(spread(b, s.incx), s.vector_offset);
        EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, s.incx, s.vector_offset),
                              spread(model_tbsv(t, s.reproducible, s.unit(), b, xs.data()), s.incx)));
      }
    });
  });
}

TYPED_TEST(RealBand, PlainSolveEliminatesColumnByColumn) {
  using T = TypeParam;
  Random random;
  for_each_setting<T>({{1, 1}, {-1, 1}}, [&](Setting s) {
    for (const char uplo : {'U', 'L'}) {
      const Triangle<T> t(random, {uplo, 'N', 'N'}, 70, 21, s.matrix_offset, !exact);
      auto x = random.uniform<T>(70);
      const auto b = x;
      for (Index step = 0; step < 70; ++step) {
        // The loop must start where x depends on nothing else: at the last row for an upper band
        // and at the first for a lower one. Each column is then subtracted from the rows that are
        // still open.
        const Index j = uplo == 'U' ? 69 - step : step;
        x[j] = x[j] / t.entry(j, j);
        for (Index i = t.first(j); i < t.end(j); ++i) x[i] = x[i] - x[j] * t.entry(i, j);
      }
      EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, s.incx, s.vector_offset), spread(x, s.incx))) << uplo;
    }
  });
}

/// Products and solves of small integers are exact in every option, step and mode, and undo each other; A lies
/// `offset` elements into its storage.
template <class T>
void expect_exact_triangles(const std::vector<std::pair<Int, Int>>& shapes, std::size_t offset) {
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for_each_option([&](Options o) {
      for (const auto& [n, k] : shapes) {
        const Triangle<T> t(random, o, n, k, offset, exact);
        const auto x = random.small<T>(n);
        // The product is formed over the band alone, since a dense matrix for an order of 900
        // would cost far more than the routine under test.
        const auto product = t.times(x);
        for (const Int incx : {1, -1, 2}) {
          SCOPED_TRACE(describe(reproducible, n, k, incx));
          EXPECT_TRUE(same_values(t.apply(tbmv<T>, x, incx), spread(product, incx)));
          EXPECT_TRUE(same_values(t.apply(tbsv<T>, product, incx), spread(x, incx)));
        }
      }
    });
  }
}

/// The complex products give the bits of model(t, reproducible, incx, x) at every offset and step.
template <class T, class Model>
void expect_product_orders(const std::vector<std::pair<Int, Int>>& shapes, Model model) {
  Random random;
  for_each_setting<T>({{1, 1}, {-2, 1}}, [&](Setting s) {
    for_each_option([&](Options o) {
      for (const auto& [n, k] : shapes) {
        SCOPED_TRACE(describe(n, k));
        const Triangle<T> t(random, o, n, k, s.matrix_offset, !exact);
        const auto x = random.uniform<T>(n);
        EXPECT_TRUE(same_bits(t.apply(tbmv<T>, x, s.incx, s.vector_offset),
                              spread(model(t, s.reproducible, s.incx, x), s.incx)));
      }
    });
  });
}

// Single-complex triangular bands.

namespace single_complex {

using T = ComplexF;

class ComplexTriangle : public ::testing::Test {};

/// Orders on both sides of the order from which the transposed cases run by the dot products of level 1.
const std::vector<std::pair<Int, Int>> complex_shapes = {{1, 0},   {7, 0},   {9, 1},    {20, 40},  {45, 33},
                                                         {70, 21}, {64, 17}, {499, 12}, {500, 12}, {503, 0}};

TEST_F(ComplexTriangle, ProductAndSolveAreExactOnIntegers) { expect_exact_triangles<T>(complex_shapes, 8); }

/// The dot product of level 1 that a column loop of ctbmv or ctbsv calls.
T level1_dot(bool conjugated, Index count, const T* column, const T* x, Int incx) {
  T result;
  // The models take the result of this dot product as it is, so they pin down how the column loops
  // call it and what they do around it, but not the order of its own additions.
  const Int n = static_cast<Int>(count);
  (conjugated ? ryn_blas_avx_xcdotc : ryn_blas_avx_xcdotu)(&result, &n, column, ptr(1), x, &incx);
  return result;
}

/// op(A) * x in the orders of ctbmv: the plain product column by column, the transposed one by its sums.
std::vector<T> model_ctbmv(const Triangle<T>& t, bool reproducible, Int incx, const std::vector<T>& input) {
  const Index n = t.n;
  const Index k = t.k;
  const bool upper = t.upper();
  const bool conjugated = t.o.trans == 'C';
  const auto op = [&](T a) { return conjugated ? conj(a) : a; };
  const auto diagonal = [&](Index j, T value) { return t.o.unit_diagonal() ? value : op(t.entry(j, j)) * value; };
  std::vector<T> x = input;
  if (t.o.plain()) {
    for (Index step = 0; step < n; ++step) {
      const Index j = upper ? step : n - 1 - step;
      for (Index i = t.first(j); i < t.end(j); ++i) x[i] = x[i] + input[j] * t.entry(i, j);
      x[j] = diagonal(j, x[j]);
    }
    return x;
  }
  const auto product = [&](Index i, Index j) { return op(t.entry(i, j)) * input[i]; };
  // Only the upper transposed product changes at order 500. The lower one goes on with the band
  // kernel below at any order.
  if (upper && n >= 500) {
    const std::vector<T> stored = spread(input, incx);
    for (Index j = n - 1; j >= 0; --j) {
      const Index first = t.first(j);
      // The dot product wants the lowest address of x, which belongs to the last row when the step
      // is negative. With n = 500, step -2 and rows 8 to 19, row 19 lies at 960 and row 8 at 982.
      const Index lowest = incx > 0 ? place(first, n, incx) : place(j - 1, n, incx);
      // For an empty column there is no row j - 1 to point at, so the start of the storage is
      // passed along with a count of 0.
      const T* xs = j == first ? stored.data() : &stored[lowest];
      x[j] = level1_dot(conjugated, j - first, t.at(first, j), xs, incx) + diagonal(j, input[j]);
    }
    return x;
  }
  const auto peel = [&](const T* lead, Index count) { return reproducible ? 0 : peel_of(lead, count, 8); };
  const Stages fours = {Stage{8, {2, 1}}};
  const auto single = [&](Index j) {
    const Index count = t.end(j) - t.first(j);
    if (incx != 1) {
      const auto row = [&](Index r) { return upper ? j - 1 - r : j + 1 + r; };
      // Two neighbouring products are added to each other before they join the sum. With 5 rows
      // these are rows 0 and 1, then 2 and 3, and row 4 is added last by itself.
      T s = staged_sum(diagonal(j, input[j]), count / 2, 0, {Stage{4, {1}}},
                       [&](Index p) { return product(row(2 * p), j) + product(row(2 * p + 1), j); });
      x[j] = count % 2 == 0 ? s : s + product(row(count - 1), j);
    } else {
      x[j] = staged_sum(diagonal(j, input[j]), count, peel(t.at(t.first(j), j), count), fours,
                        [&](Index r) { return product(t.first(j) + r, j); });
    }
  };
  const auto pair = [&](Index j, Index other) {
    const Index first0 = upper ? j - k : j + 1;
    const Index first1 = upper ? other - k : other + 1;
    // The two columns of a pair have equal stages and one peel here, while the real product uses
    // different stages for them.
    const Index p = peel(t.at(first1, other), k);
    x[j] = staged_sum(diagonal(j, input[j]), k, p, fours, [&](Index r) { return product(first0 + r, j); });
    x[other] =
        staged_sum(diagonal(other, input[other]), k, p, fours, [&](Index r) { return product(first1 + r, other); });
  };
  in_product_order(n, k, upper, incx == 1, single, pair);
  return x;
}

TEST_F(ComplexTriangle, ProductKeepsItsOrders) { expect_product_orders<T>(complex_shapes, model_ctbmv); }

/// The solve of op(A) in the orders of ctbsv.
std::vector<T> model_ctbsv(const Triangle<T>& t, bool reproducible, Int incx, std::vector<T> x, const T* x_address) {
  const Index n = t.n;
  const Index k = t.k;
  const bool upper = t.upper();
  // A letter other than N, T and C would conjugate in a real band, but with k = 0 only C does.
  const bool conjugated = t.o.trans != 'N' && t.o.trans != 'T' && (k > 0 || t.o.trans == 'C');
  const auto op = [&](T a) { return conjugated ? conj(a) : a; };
  const auto divided = [&](Index j, T value) {
    return t.o.unit_diagonal() ? value : divided_in_wider(value, op(t.entry(j, j)));
  };
  const auto product = [&](Index i, Index j) { return op(t.entry(i, j)) * x[i]; };
  // Without elements beside the diagonal the solve is one division for each row. A transposed
  // solve of order 500 or more does not take this way out: it goes on to the dot products, which
  // then have length 0, as with the shape of order 503.
  if (k == 0 && (t.o.plain() || n < 500)) {
    if (incx != 0 || n < 8 || reproducible || t.o.unit_diagonal()) {
      for (Index j = 0; j < n; ++j) x[j] = divided(j, x[j]);
      return x;
    }
  }
  if (t.o.plain()) {
    for (Index step = 0; step < n; ++step) {
      const Index j = upper ? n - 1 - step : step;
      x[j] = divided(j, x[j]);
      for (Index i = t.first(j); i < t.end(j); ++i) x[i] = x[i] - x[j] * t.entry(i, j);
    }
    return x;
  }
  if (n >= 500) {
    // The dot products read x from this copy in its storage layout. Each solved element must
    // therefore be written back into it before the next column, besides being kept in x.
    std::vector<T> stored = spread(x, incx);
    for (Index step = 0; step < n; ++step) {
      const Index j = upper ? step : n - 1 - step;
      const Index count = t.end(j) - t.first(j);
      const Index last = t.end(j) - 1;
      const T* xs = count == 0 ? stored.data() : &stored[incx > 0 ? place(t.first(j), n, incx) : place(last, n, incx)];
      x[j] = divided(j, x[j] - level1_dot(conjugated, count, t.at(t.first(j), j), xs, incx));
      stored[place(j, n, incx)] = x[j];
    }
    return x;
  }
  const auto peel = [&](const T* lead, Index count) { return reproducible ? 0 : peel_of(lead, count, 8); };
  const Stages fours = {Stage{8, {2, 1}}};
  const auto minus = [&](Index first, Index j) {
    return [&, first, j](T sum, Index r, bool) { return sum - product(first + r, j); };
  };
  const auto single = [&](Index j) {
    const Index count = t.end(j) - t.first(j);
    T s;
    if (incx != 1 && !upper) {
      const Index last = t.end(j) - 1;
      // The falling loop of the lower solve has different stages for T and C, so the conjugated
      // and the plain result can differ in more than signs.
      const Stages stages = conjugated ? fours : Stages{Stage{8, {1}}, Stage{2, {1}}};
      s = staged(x[j], count, 0, stages, [&](T sum, Index r, bool) { return sum - product(last - r, j); });
    } else {
      const T* lead = incx == 1 ? x_address + t.first(j) : t.at(t.first(j), j);
      s = staged(x[j], count, peel(lead, count), fours, minus(t.first(j), j));
    }
    x[j] = divided(j, s);
  };
  const auto pair = [&](Index f, Index s) {
    T tf = x[f];
    T ts = x[s];
    if (!upper && k > 0) tf = tf - product(f + k, f);
    const Index first = upper ? f - k + 1 : f + 1;
    const Index count = std::max<Index>(0, k - 1);
    const Index p = peel(t.at(first, s), count);
    tf = staged(tf, count, p, fours, minus(first, f));
    ts = staged(ts, count, p, fours, minus(first, s));
    // As in the real solve, the far row of column f comes after the shared rows for an upper band
    // and before them for a lower one.
    if (upper && k > 0) tf = tf - product(f - k, f);
    x[f] = divided(f, tf);
    if (k > 0) ts = ts - product(f, s);
    x[s] = divided(s, ts);
  };
  in_solve_order(n, k, upper, incx == 1, single, pair);
  return x;
}

TEST_F(ComplexTriangle, SolveKeepsItsOrders) {
  Random random;
  for_each_setting<T>({{1, 1}, {3, 1}}, [&](Setting s) {
    for_each_option([&](Options o) {
      for (const auto& [n, k] : complex_shapes) {
        SCOPED_TRACE(describe(n, k));
        Triangle<T> t(random, o, n, k, s.matrix_offset, !exact);
        // Small elements beside the diagonal keep a long solve with a unit diagonal in range.
        for (Index j = 0; j < n; ++j) {
          // The elements are changed before the routine and the model see the matrix, so both work
          // on the same one.
          for (Index i = t.first(j); i < t.end(j); ++i) *t.at(i, j) = RealOf<T>{0.125} * *t.at(i, j);
        }
        const auto b = random.uniform<T>(n);
        const Guarded<T> xs(spread(b, s.incx), s.vector_offset);
        EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, s.incx, s.vector_offset),
                              spread(model_ctbsv(t, s.reproducible, s.incx, b, xs.data()), s.incx)));
      }
    });
  });
}

TEST_F(ComplexTriangle, DiagonalSolveConjugatesForCAlone) {
  Random random;
  const Triangle<T> t(random, {'U', 'T', 'N'}, 20, 0, 0, !exact);
  const auto b = random.uniform<T>(20);
  std::vector<T> plain = b;
  std::vector<T> conjugated = b;
  for (Index j = 0; j < 20; ++j) {
    // Each element is divided in the wider format and rounded once at the end; plain complex
    // division could differ in the last bits.
    plain[j] = divided_in_wider(b[j], t.entry(j, j));
    conjugated[j] = divided_in_wider(b[j], conj(t.entry(j, j)));
  }
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    // The letters given here replace those of the triangle. An unknown letter must not conjugate
    // when the band is only a diagonal.
    for (const char trans : {'N', 'T', 'x'})
      EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, 1, 0, {'U', trans, 'N'}), plain));
    for (const char trans : {'C', 'c'})
      EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, 1, 0, {'U', trans, 'N'}), conjugated));
  }
  // With one element of x, it is divided by all diagonal elements: in four chains on the ordinary path.
  std::array<T, 4> chains = {b[0], one<T>, one<T>, one<T>};
  // Chain 0 starts with b[0] and is divided by the diagonal elements 0, 4, 8 and 12; the other
  // three start with one and take their own four. The last four elements are divided into the
  // joined result one by one.
  for (Index j = 0; j < 16; ++j) chains[j % 4] = divided_in_wider(chains[j % 4], t.entry(j, j));
  // The way the chains are joined is part of the expected bits: 1 with 3 and 0 with 2, then the
  // two products.
  T expected = (chains[1] * chains[3]) * (chains[0] * chains[2]);
  for (Index j = 16; j < 20; ++j) expected = divided_in_wider(expected, t.entry(j, j));
  // The loop above ends with the reproducible path switched on, and the chains exist on the
  // ordinary path only.
  standin::settings().reproducible = false;
  EXPECT_TRUE(same_bits(t.apply(tbsv<T>, {b[0]}, 0, 0, {'U', 'N', 'N'}), std::vector{expected}));
}

/// ctbsv's band solve asks the core for the mode, then compares trans with T and diag with N through it, and uplo
/// with U once it transposes a band; so does its reproducible path. The loops that ctbsv and ctbmv keep ask nothing,
/// nor does ctbmv's band kernel compare letters through the core.
TEST_F(ComplexTriangle, AsksTheCoreWhatItsPartsAsk) {
  struct Case {
    // tbsv<T> names a constant, so its type is const; without that a Case can hold either routine
    // in a plain pointer.
    std::remove_const_t<decltype(tbsv<T>)> routine;
    Int n;
    Int k;
    Options o;
    standin::Queries asked;
  };
  // The counts are for the mode and for the letters. A diagonal band with C has 2 comparisons and
  // not 3, as uplo is left out when k = 0. At order 500 the transposed solve asks nothing, while
  // the plain one still has its 2.
  const Case cases[] = {
      {tbsv<T>, 0, 3, {'U', 'T', 'N'}, {0, 0}},   {tbsv<T>, 20, 3, {'U', 'N', 'N'}, {1, 2}},
      {tbsv<T>, 20, 3, {'L', 't', 'U'}, {1, 3}},  {tbsv<T>, 20, 3, {'u', 'C', 'N'}, {1, 3}},
      {tbsv<T>, 20, 0, {'U', 'C', 'N'}, {1, 2}},  {tbsv<T>, 499, 3, {'L', 'T', 'N'}, {1, 3}},
      {tbsv<T>, 500, 3, {'L', 'T', 'N'}, {0, 0}}, {tbsv<T>, 500, 3, {'L', 'n', 'N'}, {1, 2}},
      {tbmv<T>, 20, 3, {'U', 'C', 'N'}, {1, 0}},  {tbmv<T>, 20, 3, {'L', 'N', 'N'}, {0, 0}},
      {tbmv<T>, 500, 3, {'U', 'T', 'N'}, {0, 0}}, {tbmv<T>, 499, 3, {'U', 'T', 'N'}, {1, 0}},
  };
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const auto& c : cases) {
      SCOPED_TRACE(describe(c.n, c.k, c.o.uplo, c.o.trans, c.o.diag));
      const Int lda = c.k + 1;
      const auto a = random.uniform<T>(std::max<Index>(1, lda * c.n));
      auto x = random.uniform<T>(std::max<Int>(1, c.n));
      const Int incx = 1;
      standin::take_queries();
      c.routine(&c.o.uplo, &c.o.trans, &c.o.diag, &c.n, &c.k, a.data(), &lda, x.data(), &incx);
      EXPECT_EQ(standin::take_queries(), c.asked);
    }
  }
  standin::settings().reproducible = false;
}

}  // namespace single_complex

// Double-complex triangular solves.

namespace double_complex {

using T = ComplexD;

class DoubleComplexTriangle : public ::testing::Test {};

// 127 and 128 lie on both sides of the limit of ztbmv, 399 and 400 on both sides of that of ztbsv,
// and 900 is where the upper plain product leaves its kernel.
const std::vector<std::pair<Int, Int>> shapes = {{1, 0},    {9, 1},    {20, 40}, {45, 33}, {70, 21},
                                                 {127, 12}, {128, 12}, {399, 9}, {400, 9}, {900, 5}};

TEST_F(DoubleComplexTriangle, ProductAndSolveAreExactOnIntegers) { expect_exact_triangles<T>(shapes, 16); }

/// ztbsv compares diag with N through the core only where it solves a lower band without transposition below order
/// 400, on either path, which is also the only solve that asks for the mode.
TEST_F(DoubleComplexTriangle, SolveAsksTheCoreOnlyBelowItsOrder) {
  struct Case {
    Int n;
    Options o;
    standin::Queries asked;
  };
  const Case cases[] = {{20, {'L', 'N', 'N'}, {1, 1}},
                        {399, {'l', 'n', 'U'}, {1, 1}},
                        {400, {'L', 'N', 'N'}, {0, 0}},
                        {20, {'U', 'N', 'N'}, {0, 0}},
                        {20, {'L', 'T', 'N'}, {0, 0}}};
  Random random;
  for (const bool reproducible : {false, true}) {
    standin::settings().reproducible = reproducible;
    for (const auto& [n, o, asked] : cases) {
      SCOPED_TRACE(describe(reproducible, n, o.uplo, o.trans, o.diag));
      const Int k = 3;
      const Int lda = k + 1;
      const Int incx = 1;
      const auto a = random.uniform<T>(lda * n);
      auto x = random.uniform<T>(n);
      standin::take_queries();
      tbsv<T>(&o.uplo, &o.trans, &o.diag, &n, &k, a.data(), &lda, x.data(), &incx);
      EXPECT_EQ(standin::take_queries(), asked);
    }
  }
  standin::settings().reproducible = false;
}

/// The solve column by column, or, transposed, by the dot products of level 1, dividing in the 80-bit format.
std::vector<T> model_ztbsv(const Triangle<T>& t, Int incx, std::vector<T> x) {
  // The model is not told which path runs: the same bits are expected on both.
  const Index n = t.n;
  const bool conjugated = t.o.trans != 'N' && t.o.trans != 'T';
  const auto divided = [&](Index j, T value) {
    return t.o.unit_diagonal() ? value : divided_in_wider(value, conjugated ? conj(t.entry(j, j)) : t.entry(j, j));
  };
  std::vector<T> stored = spread(x, incx);
  for (Index step = 0; step < n; ++step) {
    // Elimination runs backward for an upper A without transposition and for a lower one with it,
    // since its transpose is upper; the other two cases run forward.
    const bool backward = t.upper() == t.o.plain();
    const Index j = backward ? n - 1 - step : step;
    if (t.o.plain()) {
      x[j] = divided(j, x[j]);
      for (Index i = t.first(j); i < t.end(j); ++i) x[i] = x[i] - x[j] * t.entry(i, j);
      continue;
    }
    const Index count = t.end(j) - t.first(j);
    const Index lowest = incx > 0 ? place(t.first(j), n, incx) : place(t.end(j) - 1, n, incx);
    T dot;
    const Int length = static_cast<Int>(count);
    (conjugated ? ryn_blas_avx_xzdotc : ryn_blas_avx_xzdotu)(&dot, &length, t.at(t.first(j), j), ptr(1),
                                                             count == 0 ? stored.data() : &stored[lowest], &incx);
    x[j] = divided(j, x[j] - dot);
    // The next dot products read the solved element from the copy in storage layout, so it has to
    // be kept up to date along with x.
    stored[place(j, n, incx)] = x[j];
  }
  return x;
}

TEST_F(DoubleComplexTriangle, SolveKeepsItsOrders) {
  Random random;
  for_each_setting<T>({{1, 1}, {-2, 1}}, [&](Setting s) {
    for_each_option([&](Options o) {
      for (const auto& [n, k] : shapes) {
        SCOPED_TRACE(describe(n, k));
        Triangle<T> t(random, o, n, k, s.matrix_offset, !exact);
        for (Index j = 0; j < n; ++j) {
          // Dividing the elements beside the diagonal by 8 keeps the solutions from growing out of
          // range over 900 rows when the diagonal counts as ones.
          for (Index i = t.first(j); i < t.end(j); ++i) *t.at(i, j) = 0.125 * *t.at(i, j);
        }
        const auto b = random.uniform<T>(n);
        EXPECT_TRUE(same_bits(t.apply(tbsv<T>, b, s.incx, s.vector_offset), spread(model_ztbsv(t, s.incx, b), s.incx)));
      }
    });
  });
}

/// op(A) * x in the orders of ztbmv: its band kernel below order 128 (900 for the upper product of A), and the
/// columns one by one with level 1 above.
std::vector<T> model_ztbmv(const Triangle<T>& t, bool reproducible, Int incx, const std::vector<T>& input) {
  const Index n = t.n;
  const Index k = t.k;
  const bool upper = t.upper();
  const bool conjugated = t.o.trans != 'N' && t.o.trans != 'T';
  // For n = 399 only the upper product without transposition still counts as small; for n = 127
  // all of them do.
  const bool small = n < 128 || (upper && t.o.plain() && n < 900);
  const auto op = [&](T a) { return conjugated ? conj(a) : a; };
  const auto diagonal = [&](Index j, T value) { return t.o.unit_diagonal() ? value : op(t.entry(j, j)) * value; };
  std::vector<T> x = input;
  const auto column = [&](Index j) {
    for (Index i = t.first(j); i < t.end(j); ++i) x[i] = x[i] + input[j] * t.entry(i, j);
    x[j] = diagonal(j, x[j]);
  };
  if (t.o.plain()) {
    // The upper plain product has the same order of additions on both sides of its limit. For a
    // lower band the pairs below are used with unit steps under order 128 only.
    if (upper || !small || incx != 1) {
      for (Index step = 0; step < n; ++step) column(upper ? step : n - 1 - step);
      return x;
    }
    for (Index j = n - 1; j >= std::max<Index>(0, n - k); --j) column(j);
    Index j = n - k - 2;
    for (; j >= 0; j -= 2) {
      x[j] = diagonal(j, x[j]);
      x[j + 1] = diagonal(j + 1, x[j + 1]);
      // The left column of the pair is added first here too, so rows shared by both do not get the
      // sum that two single columns would give.
      for (Index i = j + 2; i <= j + k; ++i)
        x[i] = (x[i] + input[j] * t.entry(i, j)) + input[j + 1] * t.entry(i, j + 1);
      if (k > 0) {
        x[j + k + 1] = x[j + k + 1] + input[j + 1] * t.entry(j + k + 1, j + 1);
        x[j + 1] = x[j + 1] + input[j] * t.entry(j + 1, j);
      }
    }
    if (j == -1) column(0);
    return x;
  }
  const auto product = [&](Index i, Index j) { return op(t.entry(i, j)) * input[i]; };
  if (!small) {
    const std::vector<T> stored = spread(input, incx);
    // All columns read the untouched copy of the input, so the direction of this loop has no
    // influence on the result.
    for (Index j = 0; j < n; ++j) {
      const Index count = t.end(j) - t.first(j);
      const Index lowest = incx > 0 ? place(t.first(j), n, incx) : place(t.end(j) - 1, n, incx);
      T dot;
      const Int length = static_cast<Int>(count);
      (conjugated ? ryn_blas_avx_xzdotc : ryn_blas_avx_xzdotu)(&dot, &length, t.at(t.first(j), j), ptr(1),
                                                               count == 0 ? stored.data() : &stored[lowest], &incx);
      x[j] = diagonal(j, input[j]) + dot;
    }
    return x;
  }
  const auto peel = [&](const T* lead, Index count, Index need) {
    return reproducible ? 0 : peel_of(lead, count, need);
  };
  const auto single = [&](Index j) {
    const Index count = t.end(j) - t.first(j);
    if (incx != 1) {
      const auto row = [&](Index r) { return upper ? j - 1 - r : j + 1 + r; };
      T s = staged_sum(diagonal(j, input[j]), count / 2, 0, {Stage{4, {1}}},
                       [&](Index p) { return product(row(2 * p), j) + product(row(2 * p + 1), j); });
      x[j] = count % 2 == 0 ? s : s + product(row(count - 1), j);
      return;
    }
    Stages stages = {Stage{8, {1}}};
    // A further stage follows only in the conjugated sum and only on the ordinary path; T and the
    // reproducible path do without it.
    if (conjugated && !reproducible) stages.push_back(Stage{2, {1}});
    x[j] = staged_sum(diagonal(j, input[j]), count, peel(t.at(t.first(j), j), count, 8), stages,
                      [&](Index r) { return product(t.first(j) + r, j); });
  };
  const auto pair = [&](Index j, Index other) {
    const Index first0 = upper ? j - k : j + 1;
    const Index first1 = upper ? other - k : other + 1;
    // A pair peels with a need of 4 where a single column uses 8, so the same address can give the
    // two a different number of leading rows.
    const Index p = peel(t.at(first1, other), k, 4);
    const Stages pairs = {Stage{4, {1}}};
    x[j] = staged_sum(diagonal(j, input[j]), k, p, pairs, [&](Index r) { return product(first0 + r, j); });
    x[other] =
        staged_sum(diagonal(other, input[other]), k, p, pairs, [&](Index r) { return product(first1 + r, other); });
  };
  in_product_order(n, k, upper, incx == 1, single, pair);
  return x;
}

TEST_F(DoubleComplexTriangle, ProductKeepsItsOrders) { expect_product_orders<T>(shapes, model_ztbmv); }

}  // namespace double_complex

}  // namespace
}  // namespace ryn::test
