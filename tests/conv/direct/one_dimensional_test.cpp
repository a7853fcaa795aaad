// The direct method in one dimension: the window of the sums for every precision pair and layout, the order of its
// additions, the tests of the arguments and the work buffers.
#include "conv/direct/direct.h"
#include "conv/direct/model.h"

namespace ryn::test {
namespace {

enum class Job { correlate, convolve };

struct Layout {
  Int xstride, ystride, zstride;
};

// Output k is the sum at index start + k * decimation. For a correlation the indices of the full
// result run from 1 - xshape to yshape - 1, for a convolution from 0 to xshape + yshape - 2.
struct Window {
  Int xshape, yshape, start, zshape, decimation;
};

template <class T, class S>
Int run(Job job, const T* x, Int xstride, const T* y, Int ystride, T* z, Int zstride, const Window& w) {
  // Both entries take the same arguments, so one conditional on the job picks the function and the
  // call below serves either.
  const auto entry = job == Job::correlate ? conv_direct_1d_correlate<T, S> : conv_direct_1d_convolve<T, S>;
  return entry(x, xstride, y, ystride, z, zstride, w.xshape, w.yshape, w.start, w.zshape, w.decimation);
}

/// The window of the full result, summed naively.
template <class T>
std::vector<Wide> naive(Job job, const std::vector<T>& x, const std::vector<T>& y, const Window& w) {
  std::vector<Wide> z(w.zshape);
  for (Int k = 0; k < w.zshape; ++k) {
    // Widening k before the product keeps the index exact when the decimation is close to the
    // largest 32-bit value.
    const std::int64_t t = w.start + std::int64_t{k} * w.decimation;
    for (Int i = 0; i < w.xshape; ++i) {
      // The pairing that defines each job. With x = {1, 2} and y = {1, 10, 100}, a correlation at
      // t = -1 has only i = 1, j = 0 and gives 2; a convolution at t = 1 has 1 * 10 + 2 * 1 = 12.
      const std::int64_t j = job == Job::correlate ? i + t : t - i;
      // Terms whose y index falls outside the operand count as zero, which is what shortens the
      // sums near both ends of the full result.
      if (j >= 0 && j < w.yshape) z[k] += wide_of(x[i]) * wide_of(y[j]);
    }
  }
  return z;
}

/// Runs the entry on operands laid out with the strides, and returns the window; fails if z is written elsewhere.
template <class T, class S>
std::vector<T> window_of(Job job, const std::vector<T>& x, const std::vector<T>& y, const Layout& l, const Window& w,
                         Int expected_status = conv_status_ok) {
  const Guarded<T> xs(lay_out(x, l.xstride)), ys(lay_out(y, l.ystride));
  // The array spans exactly the distance between the first and last outputs, plus one: 4 outputs
  // with stride -3 need 3 * 3 + 1 = 10 elements. The six between them must keep their poison.
  const Guarded<T> z((w.zshape - 1) * std::abs(l.zstride) + 1);
  EXPECT_EQ((run<T, S>(job, xs.data(), l.xstride, ys.data(), l.ystride, z.data(), l.zstride, w)), expected_status);
  std::vector<T> result(w.zshape);
  std::vector<bool> written(z.size());
  for (Int k = 0; k < w.zshape; ++k) {
    result[k] = z[place(k, w.zshape, l.zstride)];
    // On an expected refusal no place is marked as written, so the check below demands that the
    // whole of z is still poison. The returned values then carry no result.
    written[place(k, w.zshape, l.zstride)] = expected_status == conv_status_ok;
  }
  expect_poison_outside(z, written);
  return result;
}

template <class P>
class OneDimensional : public ::testing::Test {};
// Each typed test runs once for each pair in the list; Element is the type of the data and Sum the
// type the products are added in.
TYPED_TEST_SUITE(OneDimensional, ConvPairs);

TYPED_TEST(OneDimensional, SumsTheWindowInEveryLayout) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  // Both orders of unequal lengths appear, because a convolution treats the shorter operand
  // differently from the longer one wherever it stands in the argument list.
  const Int shapes[][2] = {{1, 1}, {2, 3}, {3, 2}, {5, 9}, {9, 5}, {17, 40}, {40, 17}, {70, 70}};
  const Layout layouts[] = {{1, 1, 1}, {-2, 1, -1}, {1, 0, 2}, {0, 3, 1}, {3, -1, -3}, {1, 2, 1}};
  Random random(7);
  for (const Job job : {Job::correlate, Job::convolve}) {
    for (const auto& [nx, ny] : shapes) {
      for (const Layout& l : layouts) {
        const auto x = operand_values<T>(random, nx, l.xstride);
        const auto y = operand_values<T>(random, ny, l.ystride);
        // The first and last index of the full result. Shapes 2 and 3 give -1 to 2 for a
        // correlation and 0 to 3 for a convolution, four outputs either way.
        const Int low = job == Job::correlate ? 1 - nx : 0, high = job == Job::correlate ? ny - 1 : nx + ny - 2;
        // The whole result, then every third index from a third of the way in, then the last index
        // alone. Shapes 5 and 9 have high - low = 12, so the second window starts at offset 4 and
        // its 8 / 3 + 1 = 3 outputs lie at offsets 4, 7 and 10. With one output the decimation of
        // 5 reaches no further index and must be accepted.
        const Window windows[] = {{nx, ny, low, high - low + 1, 1},
                                  {nx, ny, low + (high - low) / 3, (high - low - (high - low) / 3) / 3 + 1, 3},
                                  {nx, ny, high, 1, 5}};
        for (const Window& w : windows) {
          SCOPED_TRACE(describe("job", int(job), "shapes", nx, ny, "strides", l.xstride, l.ystride, l.zstride, "window",
                                w.start, w.zshape, w.decimation));
          const auto z = window_of<T, S>(job, x, y, l, w);
          EXPECT_TRUE(same_values(z, naive(job, x, y, w)));
        }
      }
    }
  }
}

/// Words of a model: the orders that the entry's choice of path gives to the outputs of one line.
template <class T, class S>
Order dot_order(Job job, bool unit) {
  // The argument unit tells whether the sums run over contiguous elements, either because both
  // strides are 1 or because strided operands were copied first. It is the caller's decision, as
  // the thresholds for copying depend on the job.
  const bool correlate = job == Job::correlate;
  const Order four_lanes{.accumulators = 8, .lanes = 4, .block = 32, .step = 4};
  if constexpr (std::is_same_v<T, double>) {
    return correlate && !unit ? Order{.accumulators = 8, .lanes = 2, .block = 16} : four_lanes;
  } else if constexpr (std::is_same_v<S, double>) {
    // Single data summed in double keeps one order for both jobs and all strides, unlike double
    // data, where a strided correlation has its own.
    return four_lanes;
  } else if constexpr (std::is_same_v<T, float>) {
    if (correlate && !unit) return {.accumulators = 1, .lanes = 2, .block = 2};
    return {.four = Order::paired, .accumulators = 8, .lanes = 8, .block = 64, .step = 8};
  } else if constexpr (std::is_same_v<T, ComplexD>) {
    if (unit) return {};
    return {.accumulators = 1, .lanes = 2, .block = 16, .step = correlate ? 2 : 0};
  } else if constexpr (std::is_same_v<S, ComplexD>) {
    return {.four = Order::crossed, .accumulators = 1, .lanes = 2, .block = 16, .step = 2};
  } else {
    if (unit) return {.accumulators = 1, .lanes = 4, .block = 32, .step = 4};
    if (correlate) return {.four = Order::crossed, .accumulators = 1, .lanes = 2, .block = 16, .step = 2};
    return {.four = Order::crossed, .accumulators = 1, .lanes = 4, .block = 32, .step = 4};
  }
}

template <class T, class S>
int core_lanes(Job job, bool unit) {
  // These lanes apply to the terms that four neighbouring outputs share, and need not equal those
  // of dot_order: a strided single correlation has 2 lanes there but 8 here. The test for double
  // must come first, since the next line would also accept it and answer 8 or 4 without regard to
  // the job.
  if constexpr (std::is_same_v<T, double>) return job == Job::correlate && !unit ? 2 : 4;
  if constexpr (!is_complex<T>) return std::is_same_v<S, double> ? 4 : 8;
  if constexpr (std::is_same_v<T, ComplexD> || std::is_same_v<S, ComplexD>) return 2;
  return 4;
}

/// The window by the orders of the blocks of four outputs, from the logical values and the layout the entry sees.
template <class T, class S>
std::vector<T> model_window(Job job, std::vector<T> x, std::vector<T> y, const Layout& l, const Window& w) {
  bool unit;
  Index shift = w.start;
  if (job == Job::correlate) {
    // A correlation copies strided operands only when enough outputs repay it. With shapes 2 and
    // 4, three outputs give 2 * 4 > 2 * 3 and stay in place, while four give 8 > 8, which is
    // false, so copies are made. The products are taken in double because they can exceed 32 bits.
    const bool in_place = 2.0 * w.yshape > double(w.xshape) * w.zshape || 2.0 * w.xshape > double(w.yshape) * w.zshape;
    unit = !in_place || (l.xstride == 1 && l.ystride == 1);
  } else {
    Int stride = l.ystride;
    if (w.yshape < w.xshape) {
      // The shorter operand takes the role of x, and the stride that matters is then that of the
      // longer one. On equal lengths the first operand keeps the role.
      std::swap(x, y);
      stride = l.xstride;
    }
    // Reversing x turns the convolution into a correlation: term i now pairs with y[t - (m - 1) +
    // i], hence the shift by m - 1 below. For x = {1, 2}, y = {1, 10, 100} and t = 1 the shift is
    // 0 and the terms are 2 * 1 and 1 * 10.
    std::reverse(x.begin(), x.end());
    const Index m = std::ssize(x), n = std::ssize(y);
    // The longer operand is copied to contiguous storage only past this threshold. Lengths 10 and
    // 1000 with 200 outputs give 2000 > 2000, which is false, so a strided operand is read in
    // place; 201 outputs tip it over.
    unit = stride == 1 || double(w.zshape) * m > 2.0 * n;
    shift -= m - 1;
  }
  const Order order = dot_order<T, S>(job, unit);
  const Index nx = std::ssize(x), ny = std::ssize(y);
  const auto terms = [&](Index q, Index lo, Index hi) {
    std::vector<S> p;
    // Operands are converted to the sum type before they are multiplied, so products round in that
    // precision. Bounds with lo > hi give no terms, which the leading and trailing parts rely on.
    for (Index i = lo; i <= hi; ++i) p.push_back(times(as_sum<S>(x[i]), as_sum<S>(y[q + i])));
    return p;
  };
  const auto range = [&](Index k) {
    const Index q = shift + k * w.decimation;
    // The offset q and the first and last i for which both x[i] and y[q + i] exist. With lengths 2
    // and 3 and q = -1, i runs from 1 to 1.
    return std::array<Index, 3>{q, std::max<Index>(0, -q), std::min<Index>(nx - 1, ny - 1 - q)};
  };
  std::vector<T> z(w.zshape);
  Int k = 0;
  // Outputs are taken in blocks of four; the one to three left over are summed alone after the
  // loop. The split shows in the bits, so it depends on the position in the window and not on the
  // index itself.
  for (; k + 4 <= w.zshape; k += 4) {
    std::array<std::array<Index, 3>, 4> r;
    for (int d = 0; d < 4; ++d) r[d] = range(k + d);
    // The range of i common to all four outputs. For two operands of length 5 and offsets -4 to
    // -1, the ranges start at 4, 3, 2 and 1 and all end at 4, so only i = 4 is shared and the last
    // output has a leading part of i = 1 to 3.
    const Index lo = std::max({r[0][1], r[1][1], r[2][1], r[3][1]});
    const Index hi = std::min({r[0][2], r[1][2], r[2][2], r[3][2]});
    // The four ranges can have nothing in common, as with lengths 100 and 1, where each output has
    // a single term at a different i. Then each output is a plain sum of its own.
    if (lo > hi) {
      for (int d = 0; d < 4; ++d) z[k + d] = narrow_of<T>(wide_of(model_dot(terms(r[d][0], r[d][1], r[d][2]), order)));
      continue;
    }
    std::array<std::vector<S>, 4> shared;
    for (int d = 0; d < 4; ++d) shared[d] = terms(r[d][0], lo, hi);
    const auto cores = model_core(shared, core_lanes<T, S>(job, unit));
    for (int d = 0; d < 4; ++d) {
      const S leading = model_dot(terms(r[d][0], r[d][1], lo - 1), order);
      const S trailing = model_dot(terms(r[d][0], hi + 1, r[d][2]), order);
      // Leading, shared and trailing sums are joined in this order in the sum type, and the result
      // is narrowed to the element type once, at the end. Another grouping could round differently
      // and fail the comparison of bits.
      z[k + d] = narrow_of<T>(wide_of(plus(plus(leading, cores[d]), trailing)));
    }
  }
  for (; k < w.zshape; ++k) {
    const auto r = range(k);
    z[k] = narrow_of<T>(wide_of(model_dot(terms(r[0], r[1], r[2]), order)));
  }
  return z;
}

TYPED_TEST(OneDimensional, AddsInTheStatedOrder) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  const Int shapes[][2] = {{5, 5},    {7, 40},  {16, 16}, {17, 90},  {31, 31}, {33, 33}, {36, 36}, {64, 64},
                           {65, 150}, {72, 72}, {130, 9}, {70, 300}, {100, 1}, {12, 12}, {9, 400}, {20, 700}};
  const Layout layouts[] = {{1, 1, 1}, {2, 1, 1}, {1, -3, -1}, {-1, 0, 2}};
  Random random(11);
  for (const Job job : {Job::correlate, Job::convolve}) {
    for (const auto& [nx, ny] : shapes) {
      for (const Layout& l : layouts) {
        auto x = random.uniform<T>(nx), y = random.uniform<T>(ny);
        if (l.xstride == 0) std::fill(x.begin(), x.end(), x[0]);
        // A zero stride makes the entry read one element for every index, so the logical operand
        // given to the model must be constant too.
        if (l.ystride == 0) std::fill(y.begin(), y.end(), y[0]);
        const Int low = job == Job::correlate ? 1 - nx : 0, high = job == Job::correlate ? ny - 1 : nx + ny - 2;
        // The window counts below are the largest that still fit, such as (span - 1) / 7 + 1: a
        // span of 9 gives 2 outputs, at offsets 0 and 7. A count of 5 covers one block of four and
        // one output alone.
        const Int span = high - low + 1, inner = low + span / 3;
        // The inner windows are short enough that the entry sums strided operands in place, in blocks that lie
        // inside the result when the shorter operand is much the shorter.
        const Window windows[] = {{nx, ny, low, span, 1},
                                  {nx, ny, low, std::min(span, 5), 1},
                                  {nx, ny, low + span / 4, 1, 1},
                                  {nx, ny, low, (span - 1) / 7 + 1, 7},
                                  {nx, ny, low, (span - 1) / 40 + 1, 40},
                                  {nx, ny, inner, std::min(16, high - inner + 1), 1},
                                  {nx, ny, inner, std::min(16, (high - inner) / 2 + 1), 2}};
        for (const Window& w : windows) {
          SCOPED_TRACE(describe("job", int(job), "shapes", nx, ny, "strides", l.xstride, l.ystride, l.zstride, "window",
                                w.start, w.zshape, w.decimation));
          // Bits are compared, not nearness, because rounding is what reveals the order of the
          // additions.
          EXPECT_TRUE(same_bits(window_of<T, S>(job, x, y, l, w), model_window<T, S>(job, x, y, l, w)));
          if constexpr (std::is_same_v<T, float> && std::is_same_v<S, float>) {
            // The entries without a decimation argument step by one, so only such windows have a
            // counterpart to compare with.
            if (w.decimation != 1) continue;
            const Guarded<T> xs(lay_out(x, l.xstride)), ys(lay_out(y, l.ystride));
            const Guarded<T> z((w.zshape - 1) * std::abs(l.zstride) + 1);
            const auto entry = job == Job::correlate ? conv_direct_1d_correlate_nodecimation_s
                                                     : conv_direct_1d_convolve_nodecimation_s;
            EXPECT_EQ(entry(xs.data(), l.xstride, ys.data(), l.ystride, z.data(), l.zstride, nx, ny, w.start, w.zshape),
                      conv_status_ok);
            std::vector<T> result(w.zshape);
            for (Int k = 0; k < w.zshape; ++k) result[k] = z[place(k, w.zshape, l.zstride)];
            EXPECT_TRUE(same_bits(result, window_of<T, S>(job, x, y, l, w)));
          }
        }
      }
    }
  }
}

TYPED_TEST(OneDimensional, ConvolvesTheSameWhicheverOperandComesFirst) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  Random random(8);
  // The lengths must differ. On equal lengths the first operand is the one reversed, so exchanging
  // them would reverse the order of the terms and could change the bits.
  const auto a = random.uniform<T>(70), b = random.uniform<T>(23);
  EXPECT_TRUE(same_bits((window_of<T, S>(Job::convolve, a, b, {2, -1, 1}, {70, 23, 0, 92, 1})),
                        (window_of<T, S>(Job::convolve, b, a, {-1, 2, 1}, {23, 70, 0, 92, 1}))));
}

TEST(OneDimensional, GivesTheExamplesResults) {
  const std::vector<double> x{1, 2}, y{1, 10, 100};
  using V = std::vector<double>;
  // The four sums are 2 * 1, then 1 * 1 + 2 * 10, then 1 * 10 + 2 * 100, then 1 * 100.
  EXPECT_EQ((window_of<double, double>(Job::correlate, x, y, {1, 1, 1}, {2, 3, -1, 4, 1})), (V{2, 21, 210, 100}));
  EXPECT_EQ((window_of<double, double>(Job::convolve, x, y, {1, 1, 1}, {2, 3, 0, 4, 1})), (V{1, 12, 120, 200}));
  EXPECT_EQ((window_of<double, double>(Job::convolve, x, y, {1, 1, 1}, {2, 3, 1, 2, 2})), (V{12, 200}));
  EXPECT_EQ((window_of<double, double>(Job::correlate, x, y, {-1, 1, -1}, {2, 3, -1, 4, 1})), (V{2, 21, 210, 100}));
  double z[4];
  // Called without the helper, which undoes the layout of z. With stride -1 the pointer still
  // names the lowest address, and output k lands at z[3 - k].
  EXPECT_EQ((conv_direct_1d_correlate<double, double>(x.data(), 1, y.data(), 1, z, -1, 2, 3, -1, 4, 1)), 0);
  EXPECT_EQ(V(z, z + 4), (V{100, 210, 21, 2}));
}

TEST(OneDimensional, SumsCancellationsInTheStatedOrder) {
  // Products 2^60, 1, -2^60, 1, 0: four lanes fold (2^60 - 2^60) + (1 + 1), single terms lose the first 1.
  const std::vector<double> big{0x1p30, 1, -0x1p30, 1, 0}, wide{0x1p30, 1, 0x1p30, 1, 0};
  EXPECT_EQ((window_of<double, double>(Job::correlate, big, wide, {1, 1, 1}, {5, 5, 0, 1, 1})), std::vector{2.0});
  // One output keeps the strided operand in place, since 2 * 5 > 5 * 1. Added in turn, 2^60 + 1
  // rounds to 2^60, taking 2^60 away leaves 0, and only the last 1 survives.
  EXPECT_EQ((window_of<double, double>(Job::correlate, big, wide, {2, 1, 1}, {5, 5, 0, 1, 1})), std::vector{1.0});
  const std::vector<float> bigf(big.begin(), big.end()), widef(wide.begin(), wide.end());
  // The same strided layout gives 2 here, because single data summed in double has the four-lane
  // order for every stride.
  EXPECT_EQ((window_of<float, double>(Job::correlate, bigf, widef, {2, 1, 1}, {5, 5, 0, 1, 1})), std::vector{2.0F});
  // Products 2^40, 1, -2^40: the sum in double keeps the 1.
  EXPECT_EQ((window_of<float, double>(Job::correlate, std::vector<float>{0x1p20F, 1, -0x1p20F},
                                      std::vector<float>{0x1p20F, 1, 0x1p20F}, {1, 1, 1}, {3, 3, 0, 1, 1})),
            std::vector{1.0F});
  // Products 2^24, 1, 1, -2^24: pairs keep one 1, the strided order none.
  const std::vector<float> four_x{4096, 1, 1, -4096}, four_y{4096, 1, 1, 4096};
  // The pairs are 2^24 + 1, which rounds to 2^24, and 1 - 2^24, which is exact; together they
  // leave 1.
  EXPECT_EQ((window_of<float, float>(Job::correlate, four_x, four_y, {1, 1, 1}, {4, 4, 0, 1, 1})), std::vector{1.0F});
  // In turn, both 1s vanish into 2^24 before it is cancelled. Separate sums of even and odd terms
  // would give 1, so four terms do not follow the split that the five terms below do.
  EXPECT_EQ((window_of<float, float>(Job::correlate, four_x, four_y, {1, 2, 1}, {4, 4, 0, 1, 1})), std::vector{0.0F});
  // Products 2^24, 1, -2^24, 1, 0: the strided sums of even and odd terms keep both 1s.
  const std::vector<float> five_x{4096, 1, -4096, 1, 0}, five_y{4096, 1, 4096, 1, 0};
  EXPECT_EQ((window_of<float, float>(Job::correlate, five_x, five_y, {2, 1, 1}, {5, 5, 0, 1, 1})), std::vector{2.0F});
  EXPECT_EQ((window_of<float, float>(Job::correlate, five_x, five_y, {1, 1, 1}, {5, 5, 0, 1, 1})), std::vector{1.0F});
}

TEST(OneDimensional, SumsFourComplexTermsByTheOrderOfTheirPath) {
  // Products 2^24, 1, 1, -2^24: in turn in single the 1s are lost, crossed one is kept, in double both.
  using C = ComplexF;
  const std::vector<C> x{{4096, 0}, {1, 0}, {1, 0}, {-4096, 0}}, y{{4096, 0}, {1, 0}, {1, 0}, {4096, 0}};
  // All imaginary parts are zero, so the real part of the single output tells the order.
  const auto sum = [&](auto window) { return window[0].re; };
  EXPECT_EQ(sum(window_of<C, C>(Job::correlate, x, y, {1, 1, 1}, {4, 4, 0, 1, 1})), 0.0F);
  EXPECT_EQ(sum(window_of<C, C>(Job::correlate, x, y, {1, -1, 1}, {4, 4, 0, 1, 1})), 1.0F);
  EXPECT_EQ(sum(window_of<C, ComplexD>(Job::correlate, x, y, {1, 1, 1}, {4, 4, 0, 1, 1})), 2.0F);
  // A convolution reverses x, whose products then come in the order -2^24, 1, 1, 2^24.
  const std::vector<C> reversed(x.rbegin(), x.rend());
  // Index 3 is the one where all four terms of the convolution overlap.
  EXPECT_EQ(sum(window_of<C, C>(Job::convolve, reversed, y, {1, 1, 1}, {4, 4, 3, 1, 1})), 0.0F);
  EXPECT_EQ(sum(window_of<C, C>(Job::convolve, reversed, y, {1, 2, 1}, {4, 4, 3, 1, 1})), 1.0F);
}

TEST(OneDimensional, KeepsTheSignOfZeroOfALoneSum) {
  // x = -1, y = 0: every product is -0. Alone the output stays -0; through the core of a block it becomes +0.
  const std::vector<double> x{-1}, y(8, 0.0);
  // Three outputs never fill a block of four, so each one is summed alone. The counts 4 and 8
  // below are whole blocks, which leaves no output alone.
  const auto lone = window_of<double, double>(Job::correlate, x, y, {1, 1, 1}, {1, 8, 0, 3, 1});
  for (double v : lone) EXPECT_TRUE(std::signbit(v));
  for (const Int blocks : {4, 8}) {
    const auto block = window_of<double, double>(Job::correlate, x, y, {1, 1, 1}, {1, 8, 0, blocks, 1});
    for (double v : block) EXPECT_FALSE(std::signbit(v));
  }
}

TEST(OneDimensional, RefusesBadArgumentsInOrder) {
  // The flags x, y and z tell whether a real pointer or null is passed.
  struct Case {
    Job job;
    bool x, y, z;
    Int xshape, yshape, zshape, zstride, start, decimation, status;
  };
  // The first rows hold two or more faults each, and the status must name the earliest in the
  // order x, xshape, y, yshape, z, zshape, zstride, start, decimation. Shapes 2 and 3 allow starts
  // from -1 to 2 for a correlation and 0 to 3 for a convolution. A window that starts inside but
  // ends outside is reported as a bad decimation: start 1 with three outputs and decimation 2
  // reaches 5.
  const Case cases[] = {
      {Job::correlate, false, true, true, 0, 3, 4, 1, -1, 1, conv_status_null_x},
      {Job::correlate, true, false, false, 0, 3, 4, 1, -1, 1, conv_status_bad_xshape},
      {Job::correlate, true, false, true, 2, 0, 4, 1, -1, 1, conv_status_null_y},
      {Job::correlate, true, true, false, 2, 0, 4, 0, -1, 1, conv_status_bad_yshape},
      {Job::convolve, true, true, false, 2, 3, 0, 0, 0, 1, conv_status_null_z},
      {Job::convolve, true, true, true, 2, 3, 0, 0, 0, 1, conv_status_bad_zshape},
      {Job::convolve, true, true, true, 2, 3, 1, 0, 9, 0, conv_status_bad_zstride},
      {Job::correlate, true, true, true, 2, 3, 1, 1, 3, 0, conv_status_bad_start},
      {Job::correlate, true, true, true, 2, 3, 1, 1, -2, 1, conv_status_bad_start},
      {Job::correlate, true, true, true, 2, 3, 2, 1, 2, 1, conv_status_bad_decimation},
      {Job::correlate, true, true, true, 2, 3, 1, 1, 2, 0, conv_status_bad_decimation},
      {Job::convolve, true, true, true, 2, 3, 1, 1, -1, 1, conv_status_bad_start},
      {Job::convolve, true, true, true, 2, 3, 1, 1, 4, 1, conv_status_bad_start},
      {Job::convolve, true, true, true, 2, 3, 3, 1, 1, 2, conv_status_bad_decimation},
      {Job::convolve, true, true, true, 2, 3, 2, 1, 0, INT32_MAX, conv_status_bad_decimation},
      {Job::correlate, true, true, true, 2, 3, INT32_MAX, -1, -1, INT32_MAX, conv_status_bad_decimation},
  };
  const double x[3] = {1, 2, 3}, y[3] = {1, 2, 3};
  for (const Case& c : cases) {
    SCOPED_TRACE(describe(c.status, c.xshape, c.yshape, c.zshape, c.start, c.decimation));
    const Guarded<double> z(4);
    // Window takes start before zshape, the reverse of their order in Case.
    const Window w{c.xshape, c.yshape, c.start, c.zshape, c.decimation};
    EXPECT_EQ((run<double, double>(c.job, c.x ? x : nullptr, 1, c.y ? y : nullptr, 1, c.z ? z.data() : nullptr,
                                   c.zstride, w)),
              c.status);
    // A refusal must come before the first write, so all four elements still hold the poison.
    for (const double v : z) EXPECT_TRUE(same_bits_of(v, poison<double>()));
  }
  // Without a decimation the last index is start + zshape - 1.
  float xf[2] = {1, 2}, yf[3] = {1, 2, 3}, zf[4];
  EXPECT_EQ(conv_direct_1d_correlate_nodecimation_s(xf, 1, yf, 1, zf, 1, 2, 3, -1, 4), conv_status_ok);
  // The fifth output would be at -1 + 5 - 1 = 3, past the last index 2. The status is the one for
  // decimation even though this entry takes none.
  EXPECT_EQ(conv_direct_1d_correlate_nodecimation_s(xf, 1, yf, 1, zf, 1, 2, 3, -1, 5), conv_status_bad_decimation);
  EXPECT_EQ(conv_direct_1d_convolve_nodecimation_s(xf, 1, yf, 1, zf, 1, 2, 3, 1, 4), conv_status_bad_decimation);
}

TYPED_TEST(OneDimensional, RefusesAWindowThatOnlyFitsWhenItsIndexWraps) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  // The last index 2 (2^31 - 1) wraps in 32 bits to -2, inside either full result.
  const std::vector<T> x(2, one<T>), y(3, one<T>);
  for (const Job job : {Job::correlate, Job::convolve}) {
    // The result is dropped: the helper itself checks the status and that z is untouched.
    window_of<T, S>(job, x, y, {1, 1, 1}, {2, 3, 0, 3, INT32_MAX}, conv_status_bad_decimation);
  }
}

TYPED_TEST(OneDimensional, CopiesOnlyWhatTheRulesAsk) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  standin::settings().watch_memory = true;
  // Returns the byte sizes of the work buffers one call asks for, in the order of the requests.
  const auto requests = [](Job job, Layout l, Window w) {
    const std::vector<T> x(w.xshape, one<T>), y(w.yshape, one<T>);
    window_of<T, S>(job, x, y, l, w);
    std::vector<std::size_t> sizes;
    for (const auto& request : standin::take_requests()) {
      EXPECT_EQ(request.alignment, 128);
      sizes.push_back(request.bytes);
    }
    return sizes;
  };
  using Sizes = std::vector<std::size_t>;
  const std::size_t e = sizeof(T);
  EXPECT_EQ(requests(Job::correlate, {1, 1, 1}, {2, 4, -1, 5, 1}), Sizes{});
  // Four outputs are just enough for a correlation to copy both operands, as 2 * 4 > 2 * 4 is
  // false; the three outputs of the next case leave them in place.
  EXPECT_EQ(requests(Job::correlate, {2, -1, 1}, {2, 4, -1, 4, 1}), (Sizes{2 * e, 4 * e}));
  EXPECT_EQ(requests(Job::correlate, {2, 1, 1}, {2, 4, -1, 3, 1}), Sizes{});
  EXPECT_EQ(requests(Job::correlate, {1, 3, 1}, {1000, 10, 0, 1, 1}), Sizes{});
  // A convolution needs a reversed copy even when every stride is 1. On equal lengths one operand
  // is copied, not both.
  EXPECT_EQ(requests(Job::convolve, {1, 1, 1}, {3, 3, 0, 5, 1}), Sizes{3 * e});
  EXPECT_EQ(requests(Job::convolve, {3, 1, 1}, {10, 1000, 0, 200, 1}), Sizes{10 * e});
  EXPECT_EQ(requests(Job::convolve, {1, 3, 1}, {10, 1000, 0, 200, 1}), Sizes{10 * e});
  // One output more than in the case before, and 201 * 10 > 2 * 1000 makes the copy of the longer
  // operand worthwhile.
  EXPECT_EQ(requests(Job::convolve, {1, 3, 1}, {10, 1000, 0, 201, 1}), (Sizes{10 * e, 1000 * e}));
  // The longer operand comes first here, yet the reversed copy of the shorter one is still the
  // first request.
  EXPECT_EQ(requests(Job::convolve, {0, 1, 1}, {1000, 10, 0, 201, 1}), (Sizes{10 * e, 1000 * e}));
}

TEST(OneDimensional, ReportsABufferLargerThanTheAddressSpace) {
  if constexpr (is_32_bit) {
    // 2^28 double complex elements repeated by a zero stride make 2^32 bytes, which no size of this build can hold.
    const Int n = 1 << 28;
    const ComplexD x{1, 0}, y{2, 0};
    ComplexD z = poison<ComplexD>();
    // A convolution is used because it copies its reversed operand even for a single output, so
    // the request cannot be avoided.
    EXPECT_EQ((conv_direct_1d_convolve<ComplexD, ComplexD>(&x, 0, &y, 0, &z, 1, n, n, 0, 1, 1)),
              conv_status_no_work_memory);
    EXPECT_TRUE(same_bits_of(z, poison<ComplexD>()));
    double zd = poison<double>();
    // Twice the count at half the element size, 2^29 * 8, gives the same 2^32 bytes.
    EXPECT_EQ((conv_direct_1d_convolve<double, double>(&x.re, 0, &y.re, 0, &zd, 1, 2 * n, 2 * n, 0, 1, 1)),
              conv_status_no_work_memory);
    EXPECT_TRUE(same_bits_of(zd, poison<double>()));
  } else {
    GTEST_SKIP() << "every buffer of a 32-bit count fits the sizes of this build";
  }
}

TYPED_TEST(OneDimensional, LeavesZAndNoBlockWhenMemoryIsRefused) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  Random random(3);
  const auto x = random.small<T>(6), y = random.small<T>(9);
  for (const Job job : {Job::correlate, Job::convolve}) {
    // The full result, 6 + 9 - 1 = 14 outputs, enough for both jobs to copy both strided operands.
    const Window w{6, 9, job == Job::correlate ? -5 : 0, 14, 1};
    const auto expected = naive(job, x, y, w);
    const int refusals = refuse_each_allocation([&] {
      // The operands and z are built anew on each run, so results of an earlier run cannot pass
      // for an untouched or a finished z.
      const Guarded<T> xs(lay_out(x, 2)), ys(lay_out(y, -2)), z(14);
      expect_window_or_refusal(run<T, S>(job, xs.data(), 2, ys.data(), -2, z.data(), 1, w), z, expected);
    });
    // One refusal for each of the two copies, of 6 and of 9 elements.
    EXPECT_EQ(refusals, 2);
  }
}

}  // namespace
}  // namespace ryn::test
