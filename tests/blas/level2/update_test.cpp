// The rank updates against loops over single elements, with each routine's grouping and its rule for zero columns.
#include <limits>

#include "models.h"

namespace ryn::test {
namespace {

// Applies rank-1 and rank-2 updates to a guarded matrix and the same change to a plain copy,
// `expected`, and then compares the two. For triangles, for_each_triangle builds the Operands,
// lets the test's body call the routine and advance the model, and compares afterwards, so a body
// must do both. The models repeat the order of products and sums, since random data rounds
// differently in another order. Zeros in the vectors together with one infinity reveal which
// columns were left out: an updated zero column gets NaN, a skipped one keeps its value.
template <class T>
constexpr auto geru = by_type<T>(ryn_blas_avx_xsger, ryn_blas_avx_xdger, ryn_blas_avx_xcgeru, ryn_blas_avx_xzgeru);
// Differs from geru only for complex types; for real ones both choose the same routine.
template <class T>
constexpr auto gerc = by_type<T>(ryn_blas_avx_xsger, ryn_blas_avx_xdger, ryn_blas_avx_xcgerc, ryn_blas_avx_xzgerc);
// The complex entries are the Hermitian updates. They take a real alpha and leave a real diagonal.
template <class T>
constexpr auto syr = by_type<T>(ryn_blas_avx_xssyr, ryn_blas_avx_xdsyr, ryn_blas_avx_cher, ryn_blas_avx_zher);
template <class T>
constexpr auto syr2 = by_type<T>(ryn_blas_avx_xssyr2, ryn_blas_avx_xdsyr2, ryn_blas_avx_cher2, ryn_blas_avx_zher2);
template <class T>
constexpr auto syr_slice = by_precision<T>(ryn_blas_avx_xssyr_in_thread, ryn_blas_avx_xdsyr_in_thread);
template <class T>
constexpr auto syr2_slice = by_precision<T>(ryn_blas_avx_xssyr2_in_thread, ryn_blas_avx_xdsyr2_in_thread);

template <class T>
constexpr T infinite = from_real<T>(std::numeric_limits<RealOf<T>>::infinity());

template <class T>
class Update : public ::testing::Test {};
TYPED_TEST_SUITE(Update, AllTypes);

TYPED_TEST(Update, General) {
  using T = TypeParam;
  Random random;
  const Int m = 43;
  const Int n = 14;
  const Int ld = 45;
  for_each_setting<T>({{1, 1}, {1, -1}, {-2, 1}}, [&](Setting s) {
    for (const char trans : {'T', 'C'}) {
      const T alpha = random.uniform<T>();
      auto x = random.uniform<T>(m);
      auto y = random.uniform<T>(n);
      // Row 2 tells whether a column with a zero in y was updated, as 0 * infinity is NaN.
      x[2] = infinite<T>;
      y[4] = y[6] = y[9] = y[12] = T{};
      auto expected = random_matrix<T>(random, m, n, ld, [](Index, Index) { return true; });
      const Guarded<T> a(expected, s.matrix_offset);
      const auto update = trans == 'C' ? gerc<T> : geru<T>;
      // With a zero alpha the routine must return before it touches the vectors, which are null
      // here. The comparison below also shows that the matrix was left as it was.
      update(&m, &n, ptr(T{}), nullptr, ptr(1), nullptr, ptr(1), a.data(), &ld);
      update(&m, &n, &alpha, spread(x, s.incx).data(), &s.incx, spread(y, s.incy).data(), &s.incy, a.data(), &ld);
      for (Index j = 0; j < n; ++j) {
        // Single complex geru updates its zero columns too, except column 4 when s.unit() holds.
        // The other routines skip every column whose y is zero.
        const bool irregular = std::is_same_v<T, ComplexF> && trans == 'T';
        if (irregular ? s.unit() && j == 4 : is_zero(y[j])) continue;
        // alpha is multiplied by y before x; another grouping could round differently.
        for (Index i = 0; i < m; ++i) expected[i + j * ld] += (alpha * conj_for(trans, y[j])) * x[i];
      }
      EXPECT_TRUE(same_values(a, expected)) << trans;
    }
  });
}

/// A triangle and two vectors. Columns 2, 7, 8 and 9 have zeros in both and column 12 in x; one infinity in x shows
/// which of them are updated.
template <class T>
struct Operands {
  static constexpr Int n = 41;

  // The members are initialized in the order of their declaration: uplo has to precede expected,
  // which asks for the triangle, and expected has to precede a, which copies it.
  Operands(Random& random, Setting setting, char triangle)
      : s(setting),
        uplo(triangle),
        alpha(random.uniform<T>()),
        x(random.uniform<T>(n)),
        y(random.uniform<T>(n)),
        expected(random_matrix<T>(random, n, n, n, [&](Index i, Index j) { return in_triangle(uplo, i, j); })),
        a(expected, s.matrix_offset) {
    for (const Index j : {2, 7, 8, 9}) x[j] = y[j] = T{};
    x[12] = T{};
    // The infinity must lie in a stored row of each column with a zero. Row 0 belongs to every
    // upper column, and row n - 3 = 38 to the lower columns up to 38.
    x[uplo == 'U' ? 0 : n - 3] = infinite<T>;
  }

  // A rank-2 update skips a column only if both vectors are zero there, so column 12, with a zero
  // in x alone, is still updated.
  bool active(Index j) const { return !is_zero(x[j]) || !is_zero(y[j]); }

  /// Calls change(element, i, j) on the stored elements of the columns [first, end) of `expected`.
  template <class Change>
  void model(Index first, Index end, Change change) {
    for (Index j = first; j < end; ++j) {
      for (Index i = 0; i < n; ++i) {
        if (in_triangle(uplo, i, j)) change(expected[i + j * n], i, j);
      }
    }
  }

  /// The rows of a vector that the columns [first, end) hold, as an argument.
  std::vector<T> argument(const std::vector<T>& v, Int increment, Index first = 0, Index end = n) const {
    // An upper slice needs the rows from 0 to end, a lower one those from first to n. For the
    // columns 14 to 17 of 41 that is 17 or 27 elements.
    return spread(uplo == 'U' ? std::vector(v.begin(), v.begin() + end) : std::vector(v.begin() + first, v.end()),
                  increment);
  }

  // The top of column `first` for an upper triangle, its diagonal element for a lower one.
  T* corner(Index first) const { return &a[first * n + (uplo == 'U' ? 0 : first)]; }
  // The rows of the slice beyond its own square: for the columns 14 to 17, 14 above it if upper or
  // 24 below it if lower. Added to the 3 columns this gives the length of argument().
  Int offset(Int first, Int end) const { return uplo == 'U' ? first : n - end; }

  Setting s;
  char uplo;
  T alpha;
  std::vector<T> x;
  std::vector<T> y;
  std::vector<T> expected;
  Guarded<T> a;
};

// Each setting and triangle gets new operands, so nothing carries over from one body call to the
// next.
template <class T, class Body>
void for_each_triangle(Body body) {
  Random random;
  for_each_setting<T>({{1, 1}, {1, 2}, {-2, 1}}, [&](Setting s) {
    for (const char uplo : {'U', 'L'}) {
      Operands<T> o(random, s, uplo);
      body(o);
      EXPECT_TRUE(same_values(o.a, o.expected)) << uplo;
    }
  });
}

TYPED_TEST(Update, Rank1OfATriangle) {
  using T = TypeParam;
  for_each_triangle<T>([](Operands<T>& o) {
    const auto alpha = real_part(o.alpha);
    syr<T>(&o.uplo, &o.n, ptr(RealOf<T>{}), nullptr, ptr(1), nullptr, &o.n);
    syr<T>(&o.uplo, &o.n, &alpha, o.argument(o.x, o.s.incx).data(), &o.s.incx, o.a.data(), &o.n);
    o.model(0, o.n, [&](T& element, Index i, Index j) {
      if (!is_zero(o.x[j])) element += o.x[i] * (alpha * conj(o.x[j]));
      // Outside the test for zero on purpose: a skipped column loses the imaginary part of its
      // diagonal as well.
      if (i == j) element = from_real<T>(real_part(element));
    });
  });
}

template <class T>
void model_symmetric_rank2(Operands<T>& o, Index first, Index end) {
  o.model(first, end, [&](T& element, Index i, Index j) {
    if (!o.active(j)) return;
    // Columns pair up from the start of the slice, not from column 0. In 14 to 17, 14 goes with
    // 15, and the partner of 16 is 17 = end, so it stays alone.
    const Index partner = first + ((j - first) ^ 1);
    const T p = (o.alpha * o.y[j]) * o.x[i];
    const T q = (o.alpha * o.x[j]) * o.y[i];
    // Both products are added together first if the partner column is updated and stores row i
    // too. In the upper pair 0 and 1, row 1 exists only in column 1, so that element takes the
    // products one after the other.
    if (!o.s.unit() || (partner < end && o.active(partner) && in_triangle(o.uplo, i, partner))) {
      element = (p + q) + element;
    } else if (partner == end && o.uplo == 'L' && i == j) {
      element += o.s.reproducible ? o.x[j] * 2 * o.y[j] * o.alpha : 2 * o.alpha * o.x[j] * o.y[j];
    } else {
      element = (element + p) + q;
    }
  });
}

template <class T>
void model_hermitian_rank2(Operands<T>& o) {
  o.model(0, o.n, [&](T& element, Index i, Index j) {
    const T p = o.x[i] * (o.alpha * conj(o.y[j]));
    const T q = o.y[i] * conj(o.alpha * o.x[j]);
    // The diagonal takes its two products in turn under every setting, the other elements only in
    // double precision when s.unit() holds.
    const bool chained = i == j || (o.s.unit() && !is_single<T>);
    if (o.active(j)) element = chained ? (element + p) + q : (p + q) + element;
    if (i == j) element.im = 0;
  });
}

TYPED_TEST(Update, Rank2OfATriangle) {
  using T = TypeParam;
  for_each_triangle<T>([](Operands<T>& o) {
    syr2<T>(&o.uplo, &o.n, ptr(T{}), nullptr, ptr(1), nullptr, ptr(1), nullptr, &o.n);
    syr2<T>(&o.uplo, &o.n, &o.alpha, o.argument(o.x, o.s.incx).data(), &o.s.incx, o.argument(o.y, o.s.incy).data(),
            &o.s.incy, o.a.data(), &o.n);
    // The Hermitian model assigns element.im, so it must not be instantiated for real types.
    if constexpr (is_complex<T>) {
      model_hermitian_rank2(o);
    } else {
      model_symmetric_rank2(o, 0, o.n);
    }
  });
}

template <class T>
class UpdateSlice : public ::testing::Test {};
TYPED_TEST_SUITE(UpdateSlice, RealTypes);

// The ranges don't overlap and leave out the columns 23 to 29 and 40, which must come through
// unchanged.
constexpr std::array<std::pair<Int, Int>, 6> slices = {{{0, 1}, {1, 14}, {14, 17}, {17, 22}, {22, 23}, {30, 40}}};

TYPED_TEST(UpdateSlice, Rank1SkipsNoUpperColumn) {
  using T = TypeParam;
  for_each_triangle<T>([](Operands<T>& o) {
    for (const auto& [first, end] : slices) {
      syr_slice<T>(&o.uplo, ptr(end - first), &o.alpha, o.argument(o.x, o.s.incx, first, end).data(), &o.s.incx,
                   o.corner(first), &o.n, ptr(o.offset(first, end)));
      o.model(first, end, [&](T& element, Index i, Index j) {
        // The upper slice updates even a column with x[j] = 0, which puts NaN in row 0; the lower
        // slice skips it.
        if (o.uplo == 'U' || o.x[j] != 0) element += o.x[i] * (o.alpha * o.x[j]);
      });
    }
  });
}

TYPED_TEST(UpdateSlice, Rank2PairsItsOwnColumns) {
  using T = TypeParam;
  for_each_triangle<T>([](Operands<T>& o) {
    for (const auto& [first, end] : slices) {
      syr2_slice<T>(&o.uplo, ptr(end - first), &o.alpha, o.argument(o.x, o.s.incx, first, end).data(), &o.s.incx,
                    o.argument(o.y, o.s.incy, first, end).data(), &o.s.incy, o.corner(first), &o.n,
                    ptr(o.offset(first, end)));
      // Passing first makes the model pair as the slice does: 17 to 22 gives 17 with 18, 19 with
      // 20, and 21 alone.
      model_symmetric_rank2(o, first, end);
    }
  });
}

}  // namespace
}  // namespace ryn::test
