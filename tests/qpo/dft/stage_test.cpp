// The factor-2 twiddle stages, called directly on blocked data.
#include "qpo/dft/stages.h"
#include "support/fourier.h"
#include "support/testing.h"

namespace ryn::qpo {
namespace {

using namespace test;

/// Where element e of blocked data has its real part, in reals; its imaginary part lies a run later.
template <class R>
Index blocked_place(Index e) {
  constexpr Index run = PlanLimits<R>::block;
  return 2 * run * (e / run) + e % run;
}

template <class R>
std::vector<Complex<R>> to_blocked(const std::vector<Complex<R>>& x) {
  std::vector<Complex<R>> blocked(x.size());
  R* const parts = as_reals(blocked.data());
  for (Index e = 0; e < std::ssize(x); ++e) {
    parts[blocked_place<R>(e)] = x[e].re;
    parts[blocked_place<R>(e) + PlanLimits<R>::block] = x[e].im;
  }
  return blocked;
}

template <class R>
std::vector<Complex<R>> from_blocked(const std::vector<Complex<R>>& blocked) {
  std::vector<Complex<R>> x(blocked.size());
  const R* const parts = as_reals(blocked.data());
  for (Index e = 0; e < std::ssize(x); ++e) {
    x[e] = {parts[blocked_place<R>(e)], parts[blocked_place<R>(e) + PlanLimits<R>::block]};
  }
  return x;
}

template <class T>
std::vector<T> conjugated(std::vector<T> x) {
  for (T& value : x) value = conj(value);
  return x;
}

/// A block of 2 len natural-order elements, its twiddles t(j) = exp(-pi i j / len) as the table has them, and the
/// stage by its definition from the rounded twiddles.
template <class R>
struct Case {
  Int len;
  Int count;
  Direction direction;
  std::vector<Complex<R>> x = Random(len + count).uniform<Complex<R>>(2 * len * std::max(count, 1));
  std::vector<Complex<R>> twiddles = [this] {
    std::vector<Complex<R>> t(len);
    for (Index j = 0; j < len; ++j) t[j] = rounded<Complex<R>>(root_of_unity(-j, 2 * len));
    return t;
  }();

  std::vector<Wide> expected() const {
    std::vector<Wide> y(x.size());
    for (Index b = 0; b < std::ssize(x); b += 2 * len) {
      for (Index j = 0; j < len; ++j) {
        const Wide t = direction == Direction::forward ? wide(twiddles[j]) : std::conj(wide(twiddles[j]));
        const Wide u = wide(x[b + len + j]) * t;
        y[b + j] = wide(x[b + j]) + u;
        y[b + len + j] = wide(x[b + j]) - u;
      }
    }
    return y;
  }

  /// The stage on `x`, from an array that starts `offset` bytes past a 64-byte boundary into one that starts there too
  /// or, if `in_place`, into the same array; back in natural order.
  std::vector<Complex<R>> run(const std::vector<Complex<R>>& data, std::size_t offset, bool in_place = false) const {
    const Guarded<Complex<R>> tw(to_blocked(twiddles));
    const Guarded<Complex<R>> in(to_blocked(data), offset);
    const Guarded<Complex<R>> apart(std::ssize(data), offset);
    Complex<R>* const out = in_place ? in.data() : apart.data();
    const auto kernel =
        direction == Direction::forward ? radix2_twiddle<R, Direction::forward> : radix2_twiddle<R, Direction::inverse>;
    kernel(in.data(), out, len, count, tw.data());
    std::vector<Complex<R>> y(out, out + data.size());
    return count == 0 ? y : from_blocked(y);
  }

  std::vector<Complex<R>> split(std::size_t offset) const {
    const Guarded<Complex<R>> tw(to_blocked(twiddles));
    const Guarded<Complex<R>> in(to_blocked(x));
    const Guarded<R> re(std::ssize(x), offset), im(std::ssize(x), offset);
    const auto kernel = direction == Direction::forward ? radix2_twiddle_split<R, Direction::forward>
                                                        : radix2_twiddle_split<R, Direction::inverse>;
    kernel(in.data(), re.data(), im.data(), len, tw.data());
    std::vector<Complex<R>> y;
    for (Index e = 0; e < std::ssize(x); ++e) y.push_back({re[e], im[e]});
    return y;
  }
};

template <class R>
class Radix2Twiddle : public ::testing::Test {};
TYPED_TEST_SUITE(Radix2Twiddle, RealTypes);

// Every form against the definition, and against each other bit for bit: in place or not, aligned or only 8-byte
// aligned, the final form against one block reordered, the split form against the final one, and the inverse against
// the conjugate of the forward stage of the conjugate.
TYPED_TEST(Radix2Twiddle, MatchesItsDefinitionInEveryForm) {
  using R = TypeParam;
  for (const Int len : {4, 8, 12}) {
    for (const Int count : {0, 1, 3}) {
      for (const Direction direction : {Direction::forward, Direction::inverse}) {
        SCOPED_TRACE(::testing::Message()
                     << "len " << len << ", count " << count << ", inverse " << (direction == Direction::inverse));
        const Case<R> stage{len, count, direction};
        const auto y = stage.run(stage.x, 0);
        EXPECT_TRUE(close(y, stage.expected(), 4 * epsilon<R>));
        EXPECT_TRUE(same_bits(stage.run(stage.x, 8), y));
        EXPECT_TRUE(same_bits(stage.run(stage.x, 8, true), y));
        EXPECT_TRUE(same_bits(stage.run(stage.x, 0, true), y));
        if (count == 0) {
          EXPECT_TRUE(same_bits(y, Case<R>{len, 1, direction}.run(stage.x, 0)));
          EXPECT_TRUE(same_bits(stage.split(0), y));
          EXPECT_TRUE(same_bits(stage.split(sizeof(R)), y));
        }
        const Case<R> mirror{len, count, direction == Direction::forward ? Direction::inverse : Direction::forward};
        EXPECT_TRUE(same_bits(conjugated(mirror.run(conjugated(stage.x), 0)), y));
      }
    }
  }
}

// Below zero, single precision writes its one block interleaved, while double precision writes nothing.
TYPED_TEST(Radix2Twiddle, ReadsANegativeCountByPrecision) {
  using R = TypeParam;
  const Case<R> stage{8, -1, Direction::forward};
  const Guarded<Complex<R>> tw(to_blocked(stage.twiddles)), in(to_blocked(stage.x)), out(std::ssize(stage.x));
  radix2_twiddle<R, Direction::forward>(in.data(), out.data(), 8, -1, tw.data());
  if (is_single<R>) {
    EXPECT_TRUE(same_bits(out, Case<R>{8, 0, Direction::forward}.run(stage.x, 0)));
  } else {
    EXPECT_TRUE(same_bits(out, Guarded<Complex<R>>(std::ssize(stage.x))));
  }
}

// The mixed-radix driver reaches the kernels through its stages when a plan has a factor 2 past its first stage.
TYPED_TEST(Radix2Twiddle, ServesTheDriversStages) {
  using R = TypeParam;
  using T = Complex<R>;
  const Case<R> stage{12, 3, Direction::forward};
  const Guarded<T> tw(to_blocked(stage.twiddles)), data(to_blocked(stage.x));
  const Factor<R> level{.radix = 2, .sub_length = 12, .stride = 1, .block_count = 3, .twiddles = tw.data()};
  twiddle_stage(level, data.data());
  EXPECT_TRUE(same_bits(from_blocked(data.values()), stage.run(stage.x, 0)));

  const Case<R> last{12, 0, Direction::forward};
  const Guarded<T> in(to_blocked(last.x)), spectrum(24), exchanged(24);
  const Guarded<R> re(24), im(24);
  const Factor<R> level0{.radix = 2, .sub_length = 12, .stride = 1, .block_count = 1, .twiddles = tw.data()};
  last_stage(level0, in.data(), Interleaved<T>{spectrum.data()});
  last_stage(level0, in.data(), Exchanged<T>{exchanged.data()});
  last_stage(level0, in.data(), Separate<R>{re.data(), im.data()});
  const auto y = last.run(last.x, 0);
  EXPECT_TRUE(same_bits(spectrum, y));
  for (Index e = 0; e < 24; ++e) {
    EXPECT_EQ(exchanged[e], (T{y[e].im, y[e].re})) << e;
    EXPECT_EQ((T{re[e], im[e]}), y[e]) << e;
  }
}

}  // namespace
}  // namespace ryn::qpo
