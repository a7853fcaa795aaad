// Products with ESB storage and with the split sliced structure, on ranges that leave out the first slice.
#include "ryn/sparse_mv.h"
#include "sparse/ie/models.h"

namespace ryn::test {
namespace {

// Compares the sliced kernels with scalar models that repeat their order of summation. Each test
// stores one slice more than it multiplies, and passes pointers to slice 1, so the kernels must
// treat starts as relative while columns still index the whole x. Results in y must match exactly;
// dot products must do so only for complex data. The ESB kernels take one set of slices, the split
// ones a forward and a backward set plus a diagonal.
template <class T>
class SlicedMv : public ::testing::Test {};
TYPED_TEST_SUITE(SlicedMv, AllTypes);

/// The order of a slice's rows in a dot product. Only that of complex data is promised.
template <class T>
Stages dot_stages() {
  return stages_for<T>({}, {}, {{8, {2, 1}}}, {{4, {1}}});
}

template <class T>
void expect_dot(T actual, T expected) {
  if constexpr (is_complex<T>) {
    EXPECT_EQ(actual, expected);
  } else {
    EXPECT_NEAR(actual, expected, 200 * epsilon<T>);
  }
}

/// Calls the kernel of a fixed height, or the general one; with a dot product if `dot` is given.
template <class T, class... Operands>
void esb(Int height, bool fixed, T* dot, T alpha, T beta, Operands... operands) {
  if (dot == nullptr) {
    // The general kernels take the height as their first argument; the fixed ones have it in their
    // name.
    if (!fixed) return SPARSE_KERNEL(xESB_SpMV)(height, operands..., 0, alpha, beta);
    (height == 8 ? SPARSE_KERNEL(xESB_SpMV_8) : SPARSE_KERNEL(xESB_SpMV_4))(operands..., 0, alpha, beta);
  } else {
    if (!fixed) return SPARSE_KERNEL(ESB_SpDOTMV)(height, operands..., dot, 0, alpha, beta);
    (height == 8 ? SPARSE_KERNEL(ESB_SpDOTMV_8) : SPARSE_KERNEL(ESB_SpDOTMV_4))(operands..., dot, 0, alpha, beta);
  }
}

TYPED_TEST(SlicedMv, EsbRowsAreSummedInOrderAtEveryHeight) {
  using T = TypeParam;
  Random random;
  const T alpha = random.uniform<T>();
  for (const auto& [height, fixed] :
       {std::pair{1, false}, {8, false}, {15, false}, {32, false}, {8, true}, {4, true}}) {
    // The tail is the number of rows after the three whole slices: none, one short of a slice, or
    // a full slice. For height 8 and tail 7, order is 39 and n is 31.
    for (const Int tail : {0, height - 1, height}) {
      SCOPED_TRACE(describe(height, fixed, tail));
      const T beta = tail == 0 ? T{} : random.uniform<T>();
      const Int order = 4 * height + tail, n = order - height;
      // Slice 2 loses all its entries, so a slice of width zero lies in the middle of the range.
      const auto rows = filtered(random_rows<T>(random, order, 7), [h = height](Int i, Int) { return i / h != 2; });
      const auto a = sliced(rows, height);
      const auto x = random.uniform<T>(order), old = old_output(random, n, beta);
      const auto starts = a.entry_starts();
      auto ends = starts;
      // With height 8, a slice 3 columns wide has 24 entries but a length of 17 here, which must
      // round up to 3 columns. The empty slice gets -7, which must count as none.
      for (Int& end : ends) end -= height - 1;  // Lengths are rounded up to whole slice columns.

      std::vector<T> expected;
      for (Int i = 0; i < n; ++i)
        expected.push_back(scaled(alpha, model_sum(terms_of(rows[height + i], x.data())), beta, old[i]));
      T expected_dot{};
      for (Int top = 0; top < n; top += height) {
        // The fixed kernels add the three whole slices to the dot product in plain row order; only
        // the tail, from 3 * height on, uses the staged order.
        const Stages stages = fixed && top < 3 * height ? Stages{} : dot_stages<T>();
        expected_dot =
            model_sum(dot_terms(&x[height + top], &expected[top], std::min(height, n - top)), stages, expected_dot);
      }
      // Starts as poison because the kernel must store the dot product, not add to it.
      T dot = poison<T>();
      for (T* cell : {static_cast<T*>(nullptr), &dot}) {
        Guarded<T> y(old);
        esb(height, fixed, cell, alpha, beta, 1, a.count(), tail, 0, a.values_of(1), a.columns_of(1), &starts[1],
            &ends[2], x.data(), y.data());
        EXPECT_TRUE(same_values(y, expected));
      }
      expect_dot(dot, expected_dot);
    }
  }
}

TYPED_TEST(SlicedMv, EsbSkipsATailAboveTheHeightAndStoresZeroForAnEmptyRange) {
  using T = TypeParam;
  const Int empty[2] = {};
  const std::vector<T> x(4, one<T>);
  Guarded<T> y(4);
  T dot = one<T>;
  // A tail of 5 exceeds the height 4, so neither y nor the dot product changes.
  esb(4, true, &dot, one<T>, T{}, 0, 2, 5, 0, x.data(), empty, empty, empty, x.data(), y.data());
  EXPECT_TRUE(same_values(y, std::vector<T>(4)));
  EXPECT_EQ(dot, one<T>);
  // An empty range still stores its dot product, replacing the one left from before.
  esb(4, true, &dot, one<T>, T{}, 0, 0, 0, 0, x.data(), empty, empty, empty, x.data(), y.data());
  EXPECT_EQ(dot, T{});
}

TYPED_TEST(SlicedMv, SplitProductsAddForwardThenBackwardThenDiagonal) {
  using T = TypeParam;
  Random random;
  for (const auto& [height, tail] : {std::pair{1, 0}, {8, 3}, {13, 13}, {43, 22}}) {
    SCOPED_TRACE(describe(height, tail));
    const Int order = 3 * height + tail, n = order - height;
    const auto forward_rows = random_rows<T>(random, order, 5), backward_rows = random_rows<T>(random, order, 3);
    const auto f = sliced(forward_rows, height), b = sliced(backward_rows, height);
    const auto x = random.uniform<T>(order), d = random.uniform<T>(n);
    const T* x_rows = &x[height];
    std::vector<T> forward, whole;
    for (Int i = 0; i < n; ++i) {
      forward.push_back(model_sum(terms_of(forward_rows[height + i], x.data())));
      // The backward sum continues from the forward result and the diagonal term comes last.
      // Summing the parts separately would round differently.
      whole.push_back(model_sum(terms_of(backward_rows[height + i], x.data()), {}, forward[i]) + d[i] * x_rows[i]);
    }
    T sum{};
    for (Int top = 0; top < n; top += height) {
      sum = model_sum(dot_terms(x_rows + top, &whole[top], std::min(height, n - top)), dot_stages<T>(), sum);
    }

    // Leaves out the first slice but includes a partial last one: height 8 and tail 3 give 4
    // slices, of which 3 are used.
    const Int count = f.count() - 1;
    Guarded<T> y(n), all(n), dotted(n);
    // Forward must run first: it stores y, and the backward kernel adds to what it finds there.
    SPARSE_KERNEL(mv_fwd_ker)(height, count, tail, f.columns_of(1), f.values_of(1), &f.starts[1], x.data(), y.data());
    EXPECT_TRUE(same_values(y, forward));
    SPARSE_KERNEL(mv_bwd_ker)
    (height, count, tail, b.columns_of(1), b.values_of(1), &b.starts[1], x.data(), y.data(), x_rows, d.data());
    SPARSE_KERNEL(mv_all_ker)
    (height, count, tail, f.columns_of(1), f.values_of(1), &f.starts[1], b.columns_of(1), b.values_of(1), &b.starts[1],
     x.data(), all.data(), x_rows, d.data());
    // Unlike the ESB kernels, this one adds to the dot product, so the initial one must appear in
    // the result.
    T dot = one<T>;
    SPARSE_KERNEL(dotmv_all_ker)
    (height, count, tail, f.columns_of(1), f.values_of(1), &f.starts[1], b.columns_of(1), b.values_of(1), &b.starts[1],
     x.data(), dotted.data(), x_rows, d.data(), &dot);
    for (const auto* result : {&y, &all, &dotted}) EXPECT_TRUE(same_values(*result, whole));
    expect_dot(dot, one<T> + sum);
  }
}

}  // namespace
}  // namespace ryn::test
