// The reductions, the row sort, the small services and the skyline kernels.
#include "ryn/spblas/auxiliary.h"

#include <functional>
#include <numeric>

#include "ryn/spblas/skyline.h"
#include "sparse/classic/csr_matrix.h"
#include "sparse/classic/kernel_table.h"

namespace ryn::test {
namespace {

template <class T>
class ClassicServices : public ::testing::Test {};
TYPED_TEST_SUITE(ClassicServices, AllTypes);

TYPED_TEST(ClassicServices, PartialVectorsAreAddedInTurn) {
  using T = TypeParam;
  Random random;
  // The vectors lie 33 apart but just elements 3 to 31 are added, so the rest of y must stay as it
  // was. With one thread there is nothing to add. The comparison of bits fixes the order of the
  // additions.
  const Int distance = 33;
  for (const Int threads : {1, 2, 3, 6}) {
    const auto partials = random.uniform<T>((threads - 1) * distance);
    auto expected = random.uniform<T>(distance);
    const Guarded<T> y(expected);
    for (Index k = 0; k < threads - 1; ++k) {
      for (Index i = 2; i < 31; ++i) expected[i] += partials[k * distance + i];
    }
    RYN_SPBLAS(T, , split_par)(ptr(3), ptr(31), &threads, &distance, partials.data(), y.data());
    EXPECT_TRUE(same_bits(y, expected));
  }
}

TYPED_TEST(ClassicServices, ListedVectorsGoThroughLanesOnlyForShortPieces) {
  using T = TypeParam;
  Random random;
  // The way the terms of an element are grouped into lanes, by type. Each stage gives a block of
  // vectors and the widths through which its sum is folded; the first block size is the least
  // count that goes through lanes.
  const auto stages = by_type<T>(Stages{{32, {8, 16, 4, 2, 1}}}, Stages{{16, {4, 8, 2, 1}}},
                                 Stages{{16, {4, 8, 2, 1}}, {4, {2, 1}}}, Stages{{8, {2, 4, 1}}});
  const Int step = stages[0].block;
  for (const Int n : {99, 103}) {
    for (const Int count : {0, step - 1, step, 2 * step + 7}) {
      const auto pool = random.uniform<T>(8 * count + 2 * n);
      // Entry 0 is not a vector to add, so it is null and would fail at once if read.
      std::vector<const T*> list = {nullptr};
      for (Index k = 0; k < count; ++k) list.push_back(pool.data() + 5 * k);
      const auto old_y = random.uniform<T>(n);
      const auto expected = [&](auto offset_in) {
        auto y = old_y;
        for (Index i = 0; i < n; ++i) {
          std::vector<T> terms;
          for (Index k = 1; k <= count; ++k) terms.push_back(list[k][offset_in(k) + i]);
          // Elements are taken in pieces of 100. With n = 99 the single piece is short and uses
          // the lanes. With n = 103 the first 100 elements are added one vector after the other
          // and just the last three use the lanes. Fewer than `step` vectors are added plainly
          // too.
          y[i] = staged_sum(terms, count >= step && (n < 100 || i >= 100) ? stages : Stages{}, y[i]);
        }
        return y;
      };
      const Guarded<T> lower(old_y);
      // The lower variant reads each vector from element n on.
      RYN_SPBLAS(T, , split_syml_par)(ptr(count + 2), &n, ptr(2), nullptr, list.data(), lower.data());
      EXPECT_TRUE(same_bits(lower, expected([&](Index) { return n; })));
      const Guarded<T> upper(old_y);
      RYN_SPBLAS(T, , split_symu_par)(&n, ptr(3), &count, nullptr, list.data(), upper.data());
      // The upper variant starts each vector at a different element: with 7 vectors, the first at
      // 18 and the last at 0.
      EXPECT_TRUE(same_bits(upper, expected([&](Index k) { return (count - k) * 3; })));
    }
  }
}

TYPED_TEST(ClassicServices, RowSortExchangesEqualColumnsAndGuessesTheBase) {
  using T = TypeParam;
  const auto sorted = [](Int first, const Ints& pointers) {
    Ints columns = {4, 4, 3, 1, 3, 0, 2};
    auto values = numbers<T>({0, 1, 2, 3, 4, 5, 6});
    RYN_SPBLAS(T, , sortrow)(&first, ptr(2), pointers.data(), columns.data(), values.data());
    return values;
  };
  // Row 1 holds column 4 twice, and its values come back exchanged, so the sort is not stable.
  // Pointers from 0 and from 1 give the same result, because the base is found from the pointers.
  EXPECT_TRUE(same_values(sorted(1, {0, 2, 7}), numbers<T>({1, 0, 5, 3, 6, 2, 4})));
  EXPECT_TRUE(same_values(sorted(1, {1, 3, 8}), numbers<T>({1, 0, 5, 3, 6, 2, 4})));
  // Sorting starts at row 2, whose pointer is 3. As that is not 0, the base is taken to be 1
  // although the array starts at 0. So the row is places 2 and 3, with columns 3 and 1, which are
  // exchanged.
  EXPECT_TRUE(same_values(sorted(2, {0, 3, 5}), numbers<T>({0, 1, 3, 2, 4, 5, 6})));
}

TEST(ClassicSort, SurvivesARowWhosePivotsAreAllExtreme) {
  // Undoes, step by step, a sort in which each pivot is the smallest column left.
  const Int n = emulated() ? 2000 : 20000;
  Ints columns(n);
  std::iota(columns.begin(), columns.end(), 0);
  const Ints expected = columns;
  // Going back from the sorted order, each step puts the smallest column left into the middle of
  // its range. For n = 4 this gives 2, 0, 1, 3: the middle of places 0 to 3 is place 1, which
  // holds 0. Each partition then splits off one element, the worst case for time and depth.
  for (Int first = n - 2; first >= 0; --first) std::swap(columns[first], columns[first + (n - 1 - first) / 2]);
  auto values = numbers<float>(columns);
  ryn_spblas_avx_ssortrow(ptr(1), ptr(1), Ints{0, n}.data(), columns.data(), values.data());
  EXPECT_EQ(columns, expected);
  EXPECT_EQ(values, numbers<float>(expected));
}

TYPED_TEST(ClassicServices, ScaledCopyAndScalars) {
  using T = TypeParam;
  Random random;
  const Int m = 21;
  const Dense a = sparse_integers<T>(m, 3, 100, random);
  const Guarded<T> b(3 * (m + 2));
  const T beta = rounded<T>(Wide{2, -1});
  // A factor of zero, here a negative one, means a plain copy over the poison. The second call,
  // with a nonzero factor, adds beta * A to what is there.
  RYN_SPBLAS(T, , matcopy)(&m, ptr(3), b.data(), ptr(m + 2), a.stored<T>(m + 1).data(), ptr(m + 1), ptr(-T{}));
  RYN_SPBLAS(T, , matcopy)(&m, ptr(3), b.data(), ptr(m + 2), a.stored<T>(m).data(), &m, &beta);
  EXPECT_TRUE(same_values(b, (wide(beta) * a + a).template stored<T>(m + 2)));

  const Guarded<T> x(4);
  RYN_SPBLAS(T, , zeros)(x.data(), ptr(3));
  // This stores a negative zero, which the comparison of bits tells apart from the plain zero
  // before it.
  RYN_SPBLAS(T, , neones)(&x[1]);
  RYN_SPBLAS(T, , ones)(&x[2]);
  EXPECT_TRUE(same_bits(x, std::vector{T{}, -T{}, one<T>, poison<T>()}));
  Ints nonzero(4, -1);
  // Zeros of either sign give 0; one and the poison give 1.
  for (Index i = 0; i < 4; ++i) RYN_SPBLAS(T, , zerocheck)(&x[i], &nonzero[i]);
  EXPECT_EQ(nonzero, (Ints{0, 0, 1, 1}));
}

TEST(ClassicAllocator, PassesOnAllButEmptyRequests) {
  EXPECT_EQ(ryn_spblas_avx_spmalloc(ptr(0U)), nullptr);
  void* block = ryn_spblas_avx_spmalloc(ptr(40U));
  // The empty request did not get to the core. The other one arrives with its size and an
  // alignment of 128.
  EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{40, 128}}));
  ryn_spblas_avx_spfree(&block);
  standin::refuse_all_allocations();
  EXPECT_EQ(ryn_spblas_avx_spmalloc(ptr(40U)), nullptr);
}

TEST(ClassicDiagonalSearch, KeepsItsIrregularRanges) {
  DiagonalSearch* const routines[] = {ryn_spblas_avx_find_diag_par_ln, ryn_spblas_avx_find_diag_par_lu,
                                      ryn_spblas_avx_find_diag_par_un, ryn_spblas_avx_find_diag_par_uu};
  // The outputs are two ranges of one-based positions and a flag. For the distances -2, -1, 0, 1,
  // 3 the lower routines give 1 to 2, and 1 to 3 with the main diagonal; the upper ones give 4 to
  // 5 and 3 to 5. The flag is -1 when there is no main diagonal and the routine is one of the two
  // ending in n, otherwise 0. A range such as 1 to 0 is empty.
  const std::pair<Ints, std::vector<Ints>> cases[] = {
      {{-2, -1, 0, 1, 3}, {{1, 2, 1, 3, 0}, {1, 2, 1, 3, 0}, {4, 5, 3, 5, 0}, {4, 5, 3, 5, 0}}},
      {{-1, 2}, {{1, 1, 1, 2, -1}, {1, 2, 1, 2, 0}, {2, 2, 2, 2, -1}, {3, 2, 2, 2, 0}}},
      {{-3, -1}, {{1, 2, 1, 3, -1}, {1, 3, 1, 3, 0}, {2, 2, 3, 2, -1}, {4, 2, 3, 2, 0}}},
      {{0}, {{1, 0, 1, 1, 0}, {1, 0, 1, 1, 0}, {1, 1, 1, 1, 0}, {2, 1, 1, 1, 0}}}};
  for (const auto& [distances, expected] : cases) {
    for (int k = 0; k < 4; ++k) {
      Ints out(5);
      routines[k](distances.data(), ptr<Int>(distances.size()), &out[0], &out[1], &out[2], &out[3], &out[4]);
      EXPECT_EQ(out, expected[k]);
    }
  }
}

TYPED_TEST(ClassicServices, SkylineKernelsMatchTheDenseMatrix) {
  using T = TypeParam;
  Random random;
  const Int m = 9;
  const Int n = 2;
  const Int ld = m + 1;
  // Small integers times this divisor can be divided by it again without rounding, so solutions
  // can be compared exactly.
  const Wide divisor = is_complex<T> ? Wide{1, 1} : 2;
  Dense strict{m, m};
  std::vector<T> values;
  // The first pointer is an arbitrary base of 5; places in `values` are counted from it.
  Ints pointers = {5};
  for (Int i = 0; i < m; ++i) {
    // Each row stores one unbroken segment from a random column up to the diagonal, which comes
    // last. Starting at j = i leaves the diagonal alone.
    for (Int j = random.integer(0, i); j < i; ++j) strict(i, j) = wide(values.emplace_back(random.small<T>()));
    values.push_back(rounded<T>(divisor));
    pointers.push_back(5 + values.size());
  }
  const Dense b = sparse_integers<T>(m, n, 100, random);
  const auto b_array = b.stored<T>(ld);
  const T alpha = rounded<T>(Wide{2, 3});
  const auto expect_product = [&](const Dense& a, auto routine, auto... leading) {
    // C starts as a copy of B, so the check also shows that the product is added and not stored.
    const Guarded<T> c(b_array);
    routine(leading..., &alpha, values.data(), pointers.data(), b_array.data(), &ld, c.data(), &ld);
    EXPECT_TRUE(same_values(c, (b + wide(alpha) * (a * b)).template stored<T>(ld)));
  };
  for (const Int diagonal : {0, 2}) {
    // With `diagonal` 0 the stored diagonal must be ignored: the products take it as zero, and the
    // solve below takes it as one.
    const Dense s = diagonal ? strict + divisor * Dense::identity(m) : strict;
    expect_product(s + strict.op('T'), RYN_SPBLAS(T, , skymmsk), nullptr, &m, &n, &diagonal);
    for (const auto& [flag, other] : {std::pair{0, 0}, {1, 2}, {0, 1}, {3, 0}}) {
      // The two flags act together: both zero or both nonzero means the matrix as stored, just one
      // nonzero its transpose. The four pairs cover each combination.
      const char op = !flag == !other ? 'N' : 'T';
      expect_product(s.op(op), RYN_SPBLAS(T, , skymmgk), &flag, nullptr, &m, &n, &other, &diagonal);
      expect_product((strict + -1 * strict.op('T')).op(op), RYN_SPBLAS(T, , skymmkk), &flag, nullptr, &m, &n, &other);
      const auto x = random.small<T>(m);
      // The right-hand side is built from a known x, which the solve must restore in place.
      const Guarded<T> y(rounded<T>((diagonal ? s : s + Dense::identity(m)).op(op) * widened(x)));
      RYN_SPBLAS(T, , skysvk)(&flag, nullptr, &other, &diagonal, &m, values.data(), pointers.data(), y.data());
      EXPECT_TRUE(same_values(y, x));
    }
  }
}

TYPED_TEST(ClassicServices, SkylineKernelsCallTheCoreEvenForEmptySegments) {
  using T = TypeParam;
  // A diagonal profile: no segment has an entry left of the diagonal.
  const Int m = 3;
  const Int n = 2;
  const std::vector<T> values(m, one<T>);
  const Ints pointers = {0, 1, 2, 3};
  const std::vector<T> b(m * n, one<T>);
  std::vector<T> c(m * n);
  const auto axpy_calls = [](auto... routine_and_arguments) {
    // Taking the calls first clears the counts of earlier work.
    standin::take_axpy_calls();
    std::invoke(routine_and_arguments...);
    return standin::take_axpy_calls();
  };
  const auto product = [&](auto routine, auto... leading) {
    return axpy_calls(routine, leading..., &one<T>, values.data(), pointers.data(), b.data(), &m, c.data(), &m);
  };
  for (const Int diagonal : {0, 1}) {
    // For the transpose there is one call per row and column, 3 * 2 = 6, although each segment is
    // empty. The second count rises to 6 as well when the diagonal is used.
    EXPECT_EQ(product(RYN_SPBLAS(T, , skymmgk), ptr(0), nullptr, &m, &n, ptr(1), &diagonal),
              (standin::AxpyCalls{m * n, diagonal * m * n}));
    EXPECT_EQ(product(RYN_SPBLAS(T, , skymmgk), ptr(1), nullptr, &m, &n, ptr(1), &diagonal), standin::AxpyCalls{});
    EXPECT_EQ(product(RYN_SPBLAS(T, , skymmsk), nullptr, &m, &n, &diagonal), (standin::AxpyCalls{m * n, 0}));
  }
  EXPECT_EQ(product(RYN_SPBLAS(T, , skymmkk), ptr(0), nullptr, &m, &n, ptr(1)), standin::AxpyCalls{});
  std::vector<T> x(m, one<T>);
  // The solve makes one call for each of the three rows.
  EXPECT_EQ(axpy_calls(RYN_SPBLAS(T, , skysvk), ptr(0), nullptr, ptr(1), ptr(1), &m, values.data(), pointers.data(),
                       x.data()),
            (standin::AxpyCalls{m, 0}));
}

}  // namespace
}  // namespace ryn::test
