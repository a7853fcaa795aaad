// The direct method for ranks 2 to 7: the window of the sums for every precision pair and layout, the order of its
// additions, the tests of the arguments, the choice of the work buffers and their refusal.
#include <numeric>

#include "conv/direct/direct.h"
#include "conv/direct/model.h"

namespace ryn::test {
namespace {

// Runs the multi-dimensional correlation and convolution entries on strided operands and checks
// the window they write. problem_of chooses the window, strides_for and Stored lay the operands
// out, and window_of calls the entry through run and gathers z in packed order. The result is then
// compared by value with naive, or bit for bit with model_window, which repeats the order of
// additions. Further tests fix the status codes, the buffers requested and the behaviour when
// memory is refused. Packed order, with dimension 0 fastest, is the common form in which results
// are compared.
enum class Job { correlate, convolve };

using Shape = std::vector<Int>;

// An empty shape counts as one element, since the product starts at 1.
Index count_of(const Shape& shape) {
  return std::accumulate(shape.begin(), shape.end(), Index{1}, std::multiplies<>());
}

/// The offset of the element with multi-index i by the stride rule.
Index offset_of(const Shape& shape, const Shape& stride, const std::vector<Index>& i) {
  Index offset = 0;
  for (std::size_t d = 0; d < shape.size(); ++d) offset += place(i[d], shape[d], stride[d]);
  return offset;
}

/// Calls f(i) for every multi-index of the shape, dimension 0 fastest.
template <class F>
void for_each_index(const Shape& shape, F f) {
  // Counts like an odometer: a dimension that reaches its extent goes back to 0 and carries into
  // the next, and a carry out of the last one ends the loop. Shape {2, 3} visits (0,0), (1,0),
  // (0,1) and so on. Extents must be at least 1, because f runs before anything is tested. A
  // return inside f skips one index, not the whole walk.
  std::vector<Index> i(shape.size());
  for (;;) {
    f(i);
    std::size_t d = 0;
    for (; d < shape.size() && ++i[d] == shape[d]; ++d) i[d] = 0;
    if (d == shape.size()) return;
  }
}

// Works from the last dimension down, so dimension 0 varies fastest, as in for_each_index. In
// shape {3, 4}, index (2, 1) gives 1 * 3 + 2 = 5.
Index position_of(const Shape& shape, const std::vector<Index>& i) {
  Index p = 0;
  for (std::size_t d = shape.size(); d-- > 0;) p = p * shape[d] + i[d];
  return p;
}

/// An operand as stored, and its logical values in packed order as the stride rule reads them back.
template <class T>
struct Stored {
  // The memory is in stride layout, with poison in its gaps, and is what the entry is given; the
  // values are in packed order, for naive and model_window.
  Shape shape, stride;
  std::vector<T> memory, values;

  Stored(Shape shape_, Shape stride_, std::vector<T> wanted) : shape(shape_), stride(stride_) {
    // One more than the largest offset the strides can reach: shape {3, 4} with strides {1, -3}
    // needs 1 + 2 + 9 = 12 places.
    Index size = 1;
    for (std::size_t d = 0; d < shape.size(); ++d) size += (shape[d] - 1) * std::abs(stride[d]);
    memory.assign(size, poison<T>());
    values.resize(count_of(shape));
    for_each_index(shape, [&](const auto& i) { memory[offset_of(shape, stride, i)] = wanted[position_of(shape, i)]; });
    // Strides of 0 or of kind 'w' can put several elements in one place, where the last write
    // stays. Reading the values back gives the expected sums the same numbers that the entry
    // finds; using wanted directly would not.
    for_each_index(shape, [&](const auto& i) { values[position_of(shape, i)] = memory[offset_of(shape, stride, i)]; });
  }
};

/// Strides for a shape: per dimension 'p' packed, 'n' packed and negative, '0' zero, '2' twice the packed extent, 'w'
/// twice the packed stride with the packed strides after it, so that elements share places.
Shape strides_for(const Shape& shape, const char* kinds) {
  // Takes one letter per dimension and ignores the rest, so "ppp" also serves rank 2. For {5, 2},
  // "2n" gives {2, -10}: the first dimension spans 10 places and the second steps back over them.
  // For {70, 3}, "wp" gives {2, 70}, where elements (35, 0) and (0, 1) share place 70.
  Shape stride(shape.size());
  Int base = 1;
  for (std::size_t d = 0; d < shape.size(); ++d) {
    const char kind = kinds[d];
    const Int factor = kind == '2' || kind == 'w' ? 2 : 1;
    stride[d] = kind == '0' ? 0 : (kind == 'n' ? -1 : 1) * factor * base;
    // A zero stride takes up no room, so the next dimension keeps the same base. Kind 'w' leaves
    // its doubled stride out of the base, which is what makes it differ from '2'.
    if (kind != '0') base *= shape[d] * (kind == '2' ? 2 : 1);
  }
  return stride;
}

// Output k of the window stands for the shift start + k * decimation, taken separately in each
// dimension.
struct Problem {
  Shape xshape, yshape, zshape, start, decimation;
};

template <class T, class S>
Int run(Job job, const Problem& p, const T* x, const Shape& xstride, const T* y, const Shape& ystride, T* z,
        const Shape& zstride) {
  // Both entries have the same signature, so one call serves either job. The rank is taken from
  // xshape, and the other shapes and strides must have as many entries.
  const auto entry = job == Job::correlate ? conv_direct_nd_correlate<T, S> : conv_direct_nd_convolve<T, S>;
  return entry(Int(p.xshape.size()), x, p.xshape.data(), xstride.data(), y, p.yshape.data(), ystride.data(), z,
               p.zshape.data(), zstride.data(), p.start.data(), p.decimation.data());
}

// Sums straight from the definition, in long double. For shift t, element j of x meets y at j + t
// in correlation and at t - j in convolution. Outputs that meet nothing stay zero.
template <class T>
std::vector<Wide> naive(Job job, const Problem& p, const std::vector<T>& x, const std::vector<T>& y) {
  std::vector<Wide> z(count_of(p.zshape));
  for_each_index(p.zshape, [&](const auto& k) {
    Wide& sum = z[position_of(p.zshape, k)];
    for_each_index(p.xshape, [&](const auto& j) {
      std::vector<Index> i(j.size());
      for (std::size_t d = 0; d < j.size(); ++d) {
        const Index t = p.start[d] + k[d] * p.decimation[d];
        i[d] = job == Job::correlate ? j[d] + t : t - j[d];
        // An index outside y contributes nothing, and the return leaves just this j. With t = -1,
        // correlation skips j = 0 and starts at j = 1.
        if (i[d] < 0 || i[d] >= p.yshape[d]) return;
      }
      sum += wide_of(x[position_of(p.xshape, j)]) * wide_of(y[position_of(p.yshape, i)]);
    });
  });
  return z;
}

/// Runs the entry and returns the window in packed order; fails if z is written elsewhere.
template <class T, class S>
std::vector<T> window_of(Job job, const Problem& p, const Stored<T>& x, const Stored<T>& y, const Shape& zstride,
                         Int expected = conv_status_ok) {
  Index size = 1;
  for (std::size_t d = 0; d < p.zshape.size(); ++d) size += (p.zshape[d] - 1) * std::abs(zstride[d]);
  const Guarded<T> gx(x.memory), gy(y.memory), z(size);
  EXPECT_EQ((run<T, S>(job, p, gx.data(), x.stride, gy.data(), y.stride, z.data(), zstride)), expected);
  std::vector<T> result(count_of(p.zshape));
  std::vector<bool> written(size);
  for_each_index(p.zshape, [&](const auto& k) {
    const Index at = offset_of(p.zshape, zstride, k);
    result[position_of(p.zshape, k)] = z[at];
    // When another status is expected, no place counts as written, so the whole of z must still
    // hold poison.
    written[at] = expected == conv_status_ok;
  });
  expect_poison_outside(z, written);
  return result;
}

/// The full window of a job, or one decimated by 2 from a start inside it.
Problem problem_of(Job job, Shape xshape, Shape yshape, bool decimated) {
  Problem p{xshape, yshape, {}, {}, {}};
  for (std::size_t d = 0; d < xshape.size(); ++d) {
    // The shifts at which x and y overlap run from 1 - nx to ny - 1 in correlation and from 0 to
    // nx + ny - 2 in convolution, which is nx + ny - 1 outputs either way.
    const Int low = job == Job::correlate ? 1 - xshape[d] : 0;
    const Int high = job == Job::correlate ? yshape[d] - 1 : xshape[d] + yshape[d] - 2;
    // For correlation with nx = 3 and ny = 5 the range is -2 to 4. Decimated, the start is -2 + 6
    // / 3 = 0 and the extent (4 - 0) / 2 + 1 = 3, for shifts 0, 2 and 4.
    const Int start = decimated ? low + (high - low) / 3 : low, step = decimated ? 2 : 1;
    p.start.push_back(start);
    p.decimation.push_back(step);
    p.zshape.push_back((high - start) / step + 1);
  }
  return p;
}

template <class P>
class MultiDimensional : public ::testing::Test {};
TYPED_TEST_SUITE(MultiDimensional, ConvPairs);

TYPED_TEST(MultiDimensional, SumsTheWindowInEveryLayout) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  // The kinds are strings for strides_for, one letter for each dimension of the operand or of z.
  struct Case {
    Shape xshape, yshape;
    const char *xkinds, *ykinds, *zkinds;
  };
  const Case cases[] = {
      {{3, 4}, {5, 2}, "pp", "pp", "pp"},
      {{5, 2}, {3, 4}, "np", "2n", "pn"},
      {{6, 7}, {6, 7}, "p0", "n2", "2p"},
      {{2, 3, 2}, {4, 2, 3}, "ppp", "pnp", "ppn"},
      {{4, 2, 3}, {2, 3, 2}, "0pn", "p2p", "npp"},
      {{2, 2, 3, 2}, {3, 2, 2, 2}, "pnpp", "pp0p", "pppn"},
      {{1, 1}, {1, 1}, "pp", "pp", "pp"},
      {{2, 1, 2, 1, 2, 1, 2}, {1, 2, 1, 2, 1, 2, 2}, "ppppppn", "pnpppp2", "ppppppp"},
  };
  Random random(5);
  for (const Job job : {Job::correlate, Job::convolve}) {
    for (const Case& c : cases) {
      for (const bool decimated : {false, true}) {
        SCOPED_TRACE(describe("job", int(job), "case", c.xkinds, c.ykinds, c.zkinds, "decimated", decimated));
        const Problem p = problem_of(job, c.xshape, c.yshape, decimated);
        const Stored<T> x(p.xshape, strides_for(p.xshape, c.xkinds), random.small<T>(count_of(p.xshape)));
        const Stored<T> y(p.yshape, strides_for(p.yshape, c.ykinds), random.small<T>(count_of(p.yshape)));
        const auto z = window_of<T, S>(job, p, x, y, strides_for(p.zshape, c.zkinds));
        // This compares values against sums in another order, so it says nothing about the order
        // of additions; AddsInTheStatedOrder does that.
        EXPECT_TRUE(same_values(z, naive(job, p, x.values, y.values)));
      }
    }
  }
}

// Chooses how a row is summed from the precision pair and from whether both rows have unit stride.
// The order of the tests matters: float with double sums must return before the plain float case,
// and ComplexF with ComplexD sums before the last line. Those two pairs ignore unit.
template <class T, class S>
Order row_order(bool unit) {
  // A row of 39 terms fills one block of 32, then one step of 4, and leaves 3 single terms.
  const Order four_lanes{.accumulators = 8, .lanes = 4, .block = 32, .step = 4};
  const Order crossed_pairs{.four = Order::crossed, .accumulators = 1, .lanes = 2, .block = 16, .step = 2};
  if constexpr (std::is_same_v<T, double>) return unit ? four_lanes : Order{.accumulators = 8, .lanes = 2, .block = 16};
  if constexpr (std::is_same_v<T, float> && std::is_same_v<S, double>) return four_lanes;
  if constexpr (std::is_same_v<T, float>) {
    return unit ? Order{.accumulators = 8, .lanes = 8, .block = 64, .step = 8}
                : Order{.accumulators = 1, .lanes = 2, .block = 2};
  }
  if constexpr (std::is_same_v<T, ComplexD>) {
    return unit ? Order{.three_sums = true} : Order{.accumulators = 1, .lanes = 2, .block = 16, .step = 2};
  }
  if constexpr (std::is_same_v<S, ComplexD>) return crossed_pairs;
  return unit ? Order{.accumulators = 1, .lanes = 4, .block = 32, .step = 4} : crossed_pairs;
}

/// The window by the stated orders, for x and y as the loop nest sees them: packed values, start and row path.
template <class T, class S>
std::vector<T> model_window(const Problem& p, const std::vector<T>& x, const std::vector<T>& y, bool unit) {
  const Order order = row_order<T, S>(unit);
  const std::size_t rank = p.xshape.size();
  std::vector<T> z(count_of(p.zshape));
  // The x index vectors of one output whose dimension 1 runs over lo1 .. hi1, dimension 2 and up outermost.
  const auto outer_points = [&](const std::vector<Index>& lo, const std::vector<Index>& hi) {
    std::vector<std::vector<Index>> points;
    // Dimensions 0 and 1 keep extent 1, so their indices stay 0 in the points and the callers fill
    // them in. In rank 2 there is exactly one point.
    Shape extent(rank, 1);
    for (std::size_t d = 2; d < rank; ++d) extent[d] = Int(hi[d] - lo[d] + 1);
    for_each_index(extent, [&](const auto& k) {
      std::vector<Index> point(rank);
      for (std::size_t d = 2; d < rank; ++d) point[d] = lo[d] + k[d];
      points.push_back(point);
    });
    return points;
  };
  // Takes k by value because it is shifted by t to index y after x has been read. Both factors are
  // converted to S before the multiplication, so float operands with double sums are multiplied in
  // double.
  const auto term = [&](std::vector<Index> k, const std::vector<Index>& t) {
    const S a = as_sum<S>(x[position_of(p.xshape, k)]);
    for (std::size_t d = 0; d < rank; ++d) k[d] += t[d];
    return times(a, as_sum<S>(y[position_of(p.yshape, k)]));
  };
  // Adds rows lo1 to hi1 of each plane to sum. An empty range returns sum as it came, which lets
  // the callers pass the rows before and after a shared range without testing them.
  const auto planes = [&](S sum, std::vector<Index> t, const std::vector<Index>& lo, const std::vector<Index>& hi,
                          Index lo1, Index hi1) {
    if (hi1 < lo1) return sum;
    for (auto k : outer_points(lo, hi)) {
      // Each plane is summed from zero and joins the running sum once complete. Adding its rows
      // directly to sum would round differently.
      S s{};
      for (k[1] = lo1; k[1] <= hi1; ++k[1]) {
        std::vector<S> row;
        for (k[0] = lo[0]; k[0] <= hi[0]; ++k[0]) row.push_back(term(k, t));
        s = model_row(s, row, order);
      }
      sum = plus(sum, s);
    }
    return sum;
  };
  for_each_index(p.zshape, [&](const auto& i) {
    // Outputs go in groups of four along dimension 1, and the first of a group computes the other
    // three. With extent 9, indices 0 and 4 lead groups and 8 is done alone; with extent 6,
    // indices 4 and 5 are.
    if (i[1] % 4 != 0 && i[1] < p.zshape[1] / 4 * 4) return;
    const bool grouped = i[1] + 4 <= p.zshape[1];
    std::vector<Index> t(rank), lo(rank), hi(rank);
    for (std::size_t d = 0; d < rank; ++d) {
      t[d] = p.start[d] + i[d] * p.decimation[d];
      // The limits keep both k and k + t inside their operands. For nx = 5 and ny = 9, shift -2
      // gives 2 to 4 and shift 6 gives 0 to 2.
      lo[d] = std::max<Index>(-t[d], 0);
      hi[d] = std::min<Index>(p.yshape[d] - 1 - t[d], p.xshape[d] - 1);
    }
    if (!grouped) {
      // Going through long double is exact for either sum type, so the result is rounded once, on
      // the way to T.
      z[position_of(p.zshape, i)] = narrow_of<T>(wide_of(planes(S{}, t, lo, hi, lo[1], hi[1])));
      return;
    }
    std::array<Index, 4> t1, lo1, hi1;
    for (int j = 0; j < 4; ++j) {
      t1[j] = t[1] + j * p.decimation[1];
      lo1[j] = std::max<Index>(-t1[j], 0);
      hi1[j] = std::min<Index>(p.yshape[1] - 1 - t1[j], p.xshape[1] - 1);
    }
    // The shared rows are those that all four outputs use. With 3 rows in x, 7 in y and shifts -2,
    // -1, 0 and 1, lo1 is 2, 1, 0, 0 and hi1 is 2 throughout, so row 2 alone is shared and the
    // third output still needs rows 0 and 1.
    const Index shared_lo = *std::max_element(lo1.begin(), lo1.end());
    const Index shared_hi = *std::min_element(hi1.begin(), hi1.end());
    std::array<S, 4> acc{};
    for (int j = 0; j < 4; ++j) {
      auto tj = t;
      tj[1] = t1[j];
      // Without a common row, the outputs are summed like single ones, plane by plane from zero.
      if (shared_hi < shared_lo) {
        acc[j] = planes(S{}, tj, lo, hi, lo1[j], hi1[j]);
        continue;
      }
      for (auto k : outer_points(lo, hi)) {
        for (k[1] = shared_lo; k[1] <= shared_hi; ++k[1]) {
          // Shared rows are added term by term to one running sum that carries on across rows and
          // planes, whatever row_order says.
          for (k[0] = lo[0]; k[0] <= hi[0]; ++k[0]) acc[j] = plus(acc[j], term(k, tj));
        }
      }
      // The rows outside the shared range come after it, first those below and then those above,
      // now in the row order and starting from the shared sum. Swapping these steps would change
      // the bits.
      acc[j] = planes(acc[j], tj, lo, hi, lo1[j], shared_lo - 1);
      acc[j] = planes(acc[j], tj, lo, hi, shared_hi + 1, hi1[j]);
    }
    for (int j = 0; j < 4; ++j) {
      auto at = i;
      at[1] += j;
      z[position_of(p.zshape, at)] = narrow_of<T>(wide_of(acc[j]));
    }
  });
  return z;
}

TYPED_TEST(MultiDimensional, AddsInTheStatedOrder) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  struct Case {
    Shape xshape, yshape;
    const char *xkinds, *ykinds;
  };
  // The row lengths reach the different stages of the orders. A full row of 70 doubles at unit
  // stride is two blocks of 32, one step of 4 and 2 single terms; in float with float sums it is
  // one block of 64 and 6 single terms.
  const Case cases[] = {
      {{5, 3}, {9, 7}, "pp", "pp"},
      {{17, 2}, {40, 9}, "pp", "pp"},
      {{33, 3}, {70, 6}, "2p", "pp"},
      {{36, 2}, {36, 10}, "pp", "2p"},
      {{70, 2}, {70, 5}, "pn", "pp"},
      {{16, 2, 2}, {20, 9, 3}, "ppp", "ppp"},
      {{65, 1, 2}, {140, 3, 2}, "ppn", "ppp"},
      {{33, 3}, {70, 6}, "wp", "pp"},
      {{17, 2}, {80, 5}, "pp", "wp"},
      {{70, 3, 2}, {75, 4, 2}, "wpp", "wpp"},
  };
  Random random(9);
  for (const Job job : {Job::correlate, Job::convolve}) {
    for (const Case& c : cases) {
      for (const bool decimated : {false, true}) {
        SCOPED_TRACE(describe("job", int(job), "case", c.xkinds, c.ykinds, c.xshape[0], c.yshape[0], decimated));
        const Problem p = problem_of(job, c.xshape, c.yshape, decimated);
        // Uniform random values make the rounding depend on the order of additions, which the
        // comparison of bits needs.
        const Stored<T> x(p.xshape, strides_for(p.xshape, c.xkinds), random.uniform<T>(count_of(p.xshape)));
        const Stored<T> y(p.yshape, strides_for(p.yshape, c.ykinds), random.uniform<T>(count_of(p.yshape)));
        const auto z = window_of<T, S>(job, p, x, y, strides_for(p.zshape, "ppp"));
        const double nx = count_of(p.xshape), ny = count_of(p.yshape), nz = count_of(p.zshape);
        // Whether an operand is copied when the sizes allow: its strides beyond dimension 0 are not the packed ones.
        const auto packed = [](const Stored<T>& a) {
          return !std::equal(a.stride.begin() + 1, a.stride.end(), strides_for(a.shape, "ppp").begin() + 1);
        };
        if (job == Job::correlate) {
          // Copies are allowed when neither operand has more than half as many elements as the
          // other's count times the number of outputs. Counts of 12 and 20 with 48 outputs pass,
          // since 40 <= 576 and 24 <= 960; with one output, 40 > 12 rules them out.
          const bool may_pack = 2 * ny <= nx * nz && 2 * nx <= ny * nz;
          // A copied operand has rows of unit stride whatever its own stride was. For {33, 3},
          // "2p" gives {2, 66}, which is copied, while "wp" gives {2, 33}, whose outer stride is
          // the packed one, so its rows keep stride 2.
          const bool unit =
              (x.stride[0] == 1 || (may_pack && packed(x))) && (y.stride[0] == 1 || (may_pack && packed(y)));
          EXPECT_TRUE(same_bits(z, model_window<T, S>(p, x.values, y.values, unit)));
        } else {
          // x, the smaller operand, goes reversed and packed.
          std::vector<T> reversed(x.values.rbegin(), x.values.rend());
          Problem q = p;
          // Convolution becomes correlation with x reversed: with j = nx - 1 - k, index t - j of y
          // is k + t - (nx - 1). For nx = 3 the start 0 becomes -2, where the last reversed
          // element meets y[0].
          for (std::size_t d = 0; d < p.start.size(); ++d) q.start[d] -= p.xshape[d] - 1;
          // The reversed copy of x has unit stride by itself, so the row path depends on y alone.
          const bool unit = y.stride[0] == 1 || (packed(y) && nx * nz > 2 * ny);
          EXPECT_TRUE(same_bits(z, model_window<T, S>(q, reversed, y.values, unit)));
        }
      }
    }
  }
}

TYPED_TEST(MultiDimensional, ConvolvesTheSameWhicheverOperandComesFirst) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  Random random(6);
  const Stored<T> a({9, 4, 2}, strides_for({9, 4, 2}, "2pn"), random.uniform<T>(72));
  // With 36 elements against 72, b is the smaller operand in both calls. Equal bits on uniform
  // values mean that the order of additions does not follow the order of the arguments.
  const Stored<T> b({6, 3, 2}, strides_for({6, 3, 2}, "pnp"), random.uniform<T>(36));
  const Problem ab = problem_of(Job::convolve, a.shape, b.shape, false);
  const Problem ba = problem_of(Job::convolve, b.shape, a.shape, false);
  const Shape zstride = strides_for(ab.zshape, "ppp");
  EXPECT_TRUE(same_bits((window_of<T, S>(Job::convolve, ab, a, b, zstride)),
                        (window_of<T, S>(Job::convolve, ba, b, a, zstride))));
}

TEST(MultiDimensional, ConjugatesNoOperand) {
  const Shape one{1, 1};
  const ComplexD i{0, 1};
  ComplexD z{};
  // The product i * i is -1, whereas conjugating one factor would give 1. The temporary start
  // vector lives until the whole call expression ends, so its pointer stays valid during the call.
  EXPECT_EQ((conv_direct_nd_correlate<ComplexD, ComplexD>(2, &i, one.data(), one.data(), &i, one.data(), one.data(), &z,
                                                          one.data(), one.data(), Shape{0, 0}.data(), one.data())),
            conv_status_ok);
  EXPECT_EQ(z, (ComplexD{-1, 0}));
  const ComplexF f{0, 1};
  ComplexF zf{};
  EXPECT_EQ((conv_direct_nd_correlate<ComplexF, ComplexD>(2, &f, one.data(), one.data(), &f, one.data(), one.data(),
                                                          &zf, one.data(), one.data(), Shape{0, 0}.data(), one.data())),
            conv_status_ok);
  EXPECT_EQ(zf, (ComplexF{-1, 0}));
}

TEST(MultiDimensional, SumsARowOfFourByTheOrderOfItsPath) {
  // Products 2^24, 1, 1, -2^24. In turn, single sums lose both 1s; crossed, (p0 + p2) + (p1 + p3) keeps one, or both
  // in double. Rows of unit stride in single sum in turn, all others crossed.
  const std::vector<ComplexF> x{{4096, 0}, {1, 0}, {1, 0}, {-4096, 0}}, y{{4096, 0}, {1, 0}, {1, 0}, {4096, 0}};
  const Shape shape{4, 1}, unit{1, 4}, strided{2, 8}, one{1, 1}, start{0, 0};
  const auto sum = [&](auto entry, const Shape& stride) {
    const auto xs = spread(x, stride[0]), ys = spread(y, stride[0]);
    ComplexF z{};
    EXPECT_EQ(entry(2, xs.data(), shape.data(), stride.data(), ys.data(), shape.data(), stride.data(), &z, one.data(),
                    one.data(), start.data(), one.data()),
              conv_status_ok);
    return z.re;
  };
  // In float, 2^24 + 1 is a tie that rounds back to 2^24, twice, and the last term leaves 0.
  // Crossed, 1 - 2^24 is exact, and adding it to 2^24 leaves 1.
  EXPECT_EQ(sum(conv_direct_nd_correlate<ComplexF, ComplexF>, unit), 0.0F);
  EXPECT_EQ(sum(conv_direct_nd_correlate<ComplexF, ComplexF>, strided), 1.0F);
  EXPECT_EQ(sum(conv_direct_nd_correlate<ComplexF, ComplexD>, unit), 2.0F);
  EXPECT_EQ(sum(conv_direct_nd_correlate<ComplexF, ComplexD>, strided), 2.0F);
}

TYPED_TEST(MultiDimensional, RefusesBadArgumentsInOrder) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  // The flags x, y and z say whether that pointer is passed or replaced by null.
  struct Case {
    Job job;
    Int rank;
    bool x, y, z;
    Shape xshape, yshape, zshape, zstride, start, decimation;
    Int status;
  };
  const Shape ok2{1, 1};
  // Several cases break more than one rule, and the status shows which is tested first. With x {2,
  // 1}, y {3, 0} and start {-2, 0}, the start in dimension 0 lies below 1 - 2 = -1 and is reported
  // ahead of the zero extent of y in dimension 1. So dimension 0 gets its start tested before the
  // shapes of dimension 1.
  const Case cases[] = {
      {Job::correlate, 1, true, true, true, {2}, {2}, {1}, {1}, {0}, {1}, conv_status_bad_rank},
      {Job::correlate, 0, false, true, true, {}, {}, {}, {}, {}, {}, conv_status_bad_rank},
      {Job::convolve, 8, true, true, true, Shape(8, 1), Shape(8, 1), Shape(8, 1), Shape(8, 1), Shape(8, 0), Shape(8, 1),
       conv_status_bad_rank},
      {Job::correlate, 2, false, false, false, {0, 1}, ok2, ok2, ok2, {0, 0}, ok2, conv_status_null_x},
      {Job::correlate, 2, true, false, false, ok2, ok2, ok2, ok2, {0, 0}, ok2, conv_status_null_y},
      {Job::correlate, 2, true, true, false, ok2, ok2, ok2, ok2, {0, 0}, ok2, conv_status_null_z},
      {Job::correlate, 2, true, true, true, {1, 0}, {0, 1}, ok2, ok2, {0, 0}, ok2, conv_status_bad_yshape},
      {Job::correlate, 2, true, true, true, {1, 0}, ok2, ok2, ok2, {0, 0}, ok2, conv_status_bad_xshape},
      {Job::correlate, 2, true, true, true, ok2, ok2, {1, 0}, ok2, {0, 0}, ok2, conv_status_bad_zshape},
      {Job::correlate, 2, true, true, true, ok2, ok2, ok2, {1, 0}, {0, 0}, ok2, conv_status_bad_zstride},
      {Job::correlate, 2, true, true, true, {2, 1}, {3, 0}, ok2, ok2, {-2, 0}, ok2, conv_status_bad_start},
      {Job::correlate, 2, true, true, true, {2, 2}, {3, 3}, ok2, ok2, {3, 0}, ok2, conv_status_bad_start},
      {Job::correlate, 2, true, true, true, {2, 2}, {3, 3}, {2, 1}, ok2, {2, 0}, ok2, conv_status_bad_decimation},
      {Job::correlate, 2, true, true, true, {2, 2}, {3, 3}, ok2, ok2, {-1, 2}, {0, 1}, conv_status_bad_decimation},
      {Job::convolve, 2, true, true, true, {2, 2}, {3, 3}, ok2, ok2, {-1, 0}, ok2, conv_status_bad_start},
      {Job::convolve, 2, true, true, true, {2, 2}, {3, 3}, ok2, ok2, {0, 4}, ok2, conv_status_bad_start},
      {Job::convolve, 2, true, true, true, {2, 2}, {3, 3}, {1, 3}, ok2, {0, 1}, {1, 2}, conv_status_bad_decimation},
      {Job::convolve,
       2,
       true,
       true,
       true,
       {2, 2},
       {3, 3},
       {1, 2},
       {1, -1},
       {0, 0},
       {1, INT32_MAX},
       conv_status_bad_decimation},
  };
  const T data[4] = {};
  for (const Case& c : cases) {
    SCOPED_TRACE(describe("rank", c.rank, "status", c.status));
    // At least one entry, so that data() points to an element even for rank 0.
    const Shape strides(std::max<Int>(c.rank, 1), 1);
    const Guarded<T> z(4);
    const auto entry = c.job == Job::correlate ? conv_direct_nd_correlate<T, S> : conv_direct_nd_convolve<T, S>;
    EXPECT_EQ(entry(c.rank, c.x ? data : nullptr, c.xshape.data(), strides.data(), c.y ? data : nullptr,
                    c.yshape.data(), strides.data(), c.z ? z.data() : nullptr, c.zshape.data(), c.zstride.data(),
                    c.start.data(), c.decimation.data()),
              c.status);
    for (const T& v : z) EXPECT_TRUE(same_bits_of(v, poison<T>()));
  }
}

TYPED_TEST(MultiDimensional, CopiesOnlyWhatTheRulesAsk) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  standin::settings().watch_memory = true;
  Random random(2);
  // Returns the sizes in bytes of the blocks requested during one call, in the order of the
  // requests. Without full, the window shrinks to the single output at the start.
  const auto requests = [&](Job job, Shape xshape, const Shape& xstride, Shape yshape, const Shape& ystride,
                            bool full) {
    Problem p = problem_of(job, xshape, yshape, false);
    if (!full) p.zshape.assign(xshape.size(), 1);
    const Stored<T> x(xshape, xstride, random.small<T>(count_of(xshape)));
    const Stored<T> y(yshape, ystride, random.small<T>(count_of(yshape)));
    const auto z = window_of<T, S>(job, p, x, y, strides_for(p.zshape, "pppp"));
    EXPECT_TRUE(same_values(z, naive(job, p, x.values, y.values)));
    std::vector<std::size_t> sizes;
    for (const auto& request : standin::take_requests()) {
      EXPECT_EQ(request.alignment, 128);
      sizes.push_back(request.bytes);
    }
    return sizes;
  };
  using Sizes = std::vector<std::size_t>;
  const std::size_t e = sizeof(T);
  const Shape a{3, 4}, b{4, 5};
  EXPECT_EQ(requests(Job::correlate, a, {1, 3}, b, {1, 4}, true), Sizes{});
  // Outer strides of -3 and 8 are not the packed 3 and 4, so both operands are copied, x first.
  EXPECT_EQ(requests(Job::correlate, a, {1, -3}, b, {1, 8}, true), (Sizes{12 * e, 20 * e}));
  EXPECT_EQ(requests(Job::correlate, a, {1, -3}, b, {1, 8}, false), Sizes{});
  // A row stride of 2 does not cause a copy as long as the outer stride is the packed one.
  EXPECT_EQ(requests(Job::correlate, a, {2, 3}, b, {1, 4}, true), Sizes{});
  EXPECT_EQ(requests(Job::convolve, a, {1, 3}, Shape{4, 3}, {1, 4}, true), Sizes{12 * e});
  // The larger operand comes first here, yet 12 elements are requested: the smaller one is
  // reversed.
  EXPECT_EQ(requests(Job::convolve, b, {1, 4}, a, {1, 3}, true), Sizes{12 * e});
  EXPECT_EQ(requests(Job::convolve, a, {1, 3}, b, {1, -8}, true), (Sizes{12 * e, 20 * e}));
  // For a single output 12 * 1 is not above 2 * 20, so y is read in place and the reversed copy of
  // x remains.
  EXPECT_EQ(requests(Job::convolve, a, {1, 3}, b, {1, -8}, false), Sizes{12 * e});
}

TYPED_TEST(MultiDimensional, ReportsABufferThatCannotBeHad) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  // Shapes of 2^32 elements and more, repeated by zero strides. The 32-bit count of the real lines keeps x first, whose
  // reversed copy cannot be had: the count of the first wraps to 0, that of the second to 65536, as many as y has. The
  // single complex lines count exactly and reverse y.
  const Shape zero{0, 0}, ones{1, 1}, start{0, 0};
  for (const auto& [xshape, yshape] : {std::pair{Shape{65536, 65536}, ones}, {Shape{65536, 65537}, Shape{65536, 1}}}) {
    SCOPED_TRACE(describe("x", xshape[1], "y", yshape[0]));
    const T x = one<T> + one<T>, y = one<T> + one<T> + one<T>;
    const Guarded<T> z(1);
    // The window is the one output at shift 0, a single product, 2 * 3 = 6. Zero strides let one
    // stored element stand for a whole shape.
    const Int status = conv_direct_nd_convolve<T, S>(2, &x, xshape.data(), zero.data(), &y, yshape.data(), zero.data(),
                                                     z.data(), ones.data(), ones.data(), start.data(), ones.data());
    if constexpr (std::is_same_v<T, ComplexF>) {
      EXPECT_EQ(status, conv_status_ok);
      EXPECT_EQ(z[0], (T{6, 0}));
    } else {
      EXPECT_EQ(status, conv_status_no_work_memory);
      EXPECT_TRUE(same_bits_of(z[0], poison<T>()));
    }
  }
}

TYPED_TEST(MultiDimensional, LeavesZAndNoBlockWhenMemoryIsRefused) {
  using T = typename TypeParam::Element;
  using S = typename TypeParam::Sum;
  Random random(4);
  for (const Job job : {Job::correlate, Job::convolve}) {
    const Problem p = problem_of(job, {3, 4}, {4, 5}, false);
    // Neither outer stride is packed, so both jobs ask for two buffers, one for each operand.
    const Stored<T> x(p.xshape, {1, -3}, random.small<T>(12)), y(p.yshape, {1, 8}, random.small<T>(20));
    const auto expected = naive(job, p, x.values, y.values);
    const int refusals = refuse_each_allocation([&] {
      // Built inside the body, so that a new attempt starts from a z full of poison.
      const Guarded<T> gx(x.memory), gy(y.memory), z(count_of(p.zshape));
      const Shape zstride = strides_for(p.zshape, "pp");
      expect_window_or_refusal(run<T, S>(job, p, gx.data(), x.stride, gy.data(), y.stride, z.data(), zstride), z,
                               expected);
    });
    // One refusal for each of the two buffers. A smaller count would mean that a copy was no
    // longer made.
    EXPECT_EQ(refusals, 2);
  }
}

}  // namespace
}  // namespace ryn::test
