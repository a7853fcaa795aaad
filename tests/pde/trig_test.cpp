// The trigonometric transforms against their defining sums, and the statuses of their stages.
#include "pde/poisson.h"
#include "support/fourier.h"

// One of four exports: twin picks the set of names, R the s or d variant. Both are taken from the
// scope of use, so the macro works only where both are visible.
#define TRIG_STAGE(name)                                                                                      \
  (twin ? by_precision<R>(ryn_pdett_avx__s_##name##_trig_transform, ryn_pdett_avx__d_##name##_trig_transform) \
        : by_precision<R>(ryn_pdett_avx_s_##name##_trig_transform, ryn_pdett_avx_d_##name##_trig_transform))

namespace ryn::test {
namespace {

// Holds what the stages of one transform share: the data f, the tables par, the words ipar and the
// handle. With n = 4 and type 3, f has 5 elements and par has 2 + 2 + 4 = 8.
template <class R>
struct Transform {
  /// Odd lengths go through the twins of the exports.
  Transform(Int n, Int type)
      : twin(n % 2 != 0),
        f(type < 4 ? n + 1 : n),
        par(2 + n / 2 +
            (type == 0   ? 0
             : type == 1 ? n / 2
             : type < 4  ? n
                         : 2 * n)) {
    // Zeros at both ends satisfy the end checks that commit makes for types 0, 2 and 3.
    std::ranges::fill(f, 0);
    TRIG_STAGE(init)(&n, &type, ipar.data(), par.data(), &status);
  }

  ~Transform() {
    if (handle != nullptr) free();
  }

  Int run(auto stage) {
    stage(f.data(), &handle, ipar.data(), par.data(), &status);
    // A stage must report the same status through the pointer and in ipar[6], where later stages
    // find it.
    EXPECT_EQ(ipar[6], status);
    return status;
  }

  Int commit() { return run(TRIG_STAGE(commit)); }
  Int forward() { return run(TRIG_STAGE(forward)); }
  Int backward() { return run(TRIG_STAGE(backward)); }

  Int free() {
    (twin ? ryn_pdett_avx__free_trig_transform : ryn_pdett_avx_free_trig_transform)(&handle, ipar.data(), &status);
    return status;
  }

  bool twin;
  Guarded<R> f;
  Guarded<R> par;
  std::array<Int, 11> ipar{};
  pde::Handle handle = nullptr;
  Int status = 77;
};

/// The share of x[j] in y[k], before any normalisation.
long double weight(Int type, bool forward, Index n, Index j, Index k) {
  // Angles are counted in steps of pi / (4 * n), so 8 * n steps make a full turn, and adding 6 * n
  // steps, three quarters of a turn, makes a sine of the cosine. Integer steps keep the reduction
  // exact.
  const auto cosine = [n](Index quarters) { return root_of_unity(quarters % (8 * n), 8 * n).real(); };
  const auto sine = [=](Index quarters) { return cosine(quarters + 6 * n); };
  switch (type) {
    case 0: return 2 * sine(4 * j * k);
    case 1: return (j == 0 || j == n ? 1 : 2) * cosine(4 * j * k);
    case 2: return forward ? (j == 0 ? 1 : 2) * cosine(2 * j * (2 * k + 1)) : 2 * cosine(2 * (2 * j + 1) * k);
    case 3:
      return forward ? (j == n - 1 ? 1 : 2) * sine(2 * (j + 1) * (2 * k + 1)) : 2 * sine(2 * (2 * j + 1) * (k + 1));
    case 4: return 2 * cosine((2 * j + 1) * (2 * k + 1));
    default: return 2 * sine((2 * j + 1) * (2 * k + 1));
  }
}

// Elements outside the summed range start as copies of the input. For types below 4 f has n + 1
// elements, but only type 1 sums them all.
template <class R>
std::vector<long double> by_definition(Int type, bool forward, bool raw, Index n, const std::vector<R>& f) {
  std::vector<long double> y(f.begin(), f.end());
  // Type 3 sums f[1] to f[n], but in the raw form its data lies in f[0] to f[n - 1].
  const Index first = type == 3 && !raw ? 1 : 0;
  const Index count = type == 1 ? n + 1 : n;
  for (Index k = 0; k < count; ++k) {
    y[first + k] = 0;
    for (Index j = 0; j < count; ++j) y[first + k] += weight(type, forward, n, j, k) * f[first + j];
  }
  // The division also covers an element outside the sums: with type 2 and n = 4, forward divides
  // the copied y[4] by 4. Unless raw is set, only the backward type 0 leaves y[n] alone.
  const Index scaled = raw ? 0 : type == 0 && !forward ? n : std::ssize(y);
  for (Index k = 0; k < scaled; ++k) y[k] /= forward ? n : 2;
  return y;
}

template <class R>
class TrigTransform : public ::testing::Test {};
TYPED_TEST_SUITE(TrigTransform, RealTypes);

TYPED_TEST(TrigTransform, EveryTypeGivesItsSums) {
  using R = TypeParam;
  Random random;
  for (Int type = 0; type < 6; ++type) {
    for (Int n : {2, 3, 4, 5, 16, 31, 38}) {
      Transform<R> t(n, type);
      ASSERT_EQ(t.commit(), 0);
      for (bool forward : {true, false}) {
        // The raw flag is set after the commit and drawn again for each direction, so the
        // transforms have to read it when they run.
        t.ipar[10] = random.integer(0, 1);
        const auto input = random.uniform<R>(t.f.size());
        std::ranges::copy(input, t.f.begin());
        EXPECT_EQ(forward ? t.forward() : t.backward(), 0);
        // The running sums, and the divisions by sines of about 1 / n, each cost up to a factor of n.
        const long double tolerance = 2 * n * n * std::numeric_limits<R>::epsilon();
        EXPECT_TRUE(close(t.f, by_definition(type, forward, t.ipar[10], n, input), tolerance))
            << describe(type, n, forward);
      }
    }
  }
}

TEST(TrigStages, InitFillsOnlyItsOwnWords) {
  std::array<Int, 11> ipar;
  ipar.fill(55);
  float tolerance;
  Int status;
  // Words 3 and 4 must keep their 55, and only one real parameter may be written, the tolerance.
  ryn_pdett_avx_s_init_trig_transform(ptr(8), ptr(2), ipar.data(), &tolerance, &status);
  EXPECT_EQ(ipar, (std::array<Int, 11>{8, 1, 1, 55, 55, 2, 0, 1, 1, 1, 0}));
  EXPECT_EQ(tolerance, 8 * 1e-5F);
}

TEST(TrigStages, ACommitWithWarningsBlocksTheTransform) {
  Transform<double> t(4, 3);
  t.par[0] = -1;
  t.f[0] = -2;
  t.ipar[9] = -3;
  EXPECT_EQ(t.commit(), 11);
  EXPECT_EQ(shown(),
            " 396 398 467:-1.000000 468 469 470 471:0.000000   396 398 484:2.000000e+00 485:0.000000 486   396 398 "
            "481:-3 482 483:1  ");
  EXPECT_EQ(t.par[0], 4e-12);
  EXPECT_EQ(t.ipar[9], 1);
  EXPECT_EQ(t.forward(), -10000);
  EXPECT_EQ(shown(), " 396 397 460 461:11 462 463  ");
}

TEST(TrigStages, EachTypeChecksItsOwnEnds) {
  for (Int type = 0; type < 4; ++type) {
    for (Index end : {0, 4}) {
      Transform<float> t(4, type);
      t.f[end] = 1;
      t.ipar[2] = 0;
      // The expected status is a truth value: 1 for type 0 at either end, for type 3 at the start
      // and for type 2 at the end, otherwise 0. Type 1 accepts a nonzero value at both ends.
      EXPECT_EQ(t.commit(), type == 0 || type == (end == 0 ? 3 : 2));
    }
  }
  EXPECT_EQ(shown(), "");
}

TEST(TrigStages, FailuresAreReportedInTheChosenSet) {
  Transform<float> t(4, 2);
  t.ipar[5] = 6;
  EXPECT_EQ(t.commit(), -100);
  EXPECT_EQ(shown(), " 396 397 531:6 532 533 534  ");
  t.ipar[8] = 0;
  // The second attempt stops at the -100 that the first one left in ipar[6].
  EXPECT_EQ(t.commit(), -10000);
  EXPECT_EQ(shown(), " 396 397 488:-100 489  ");
  EXPECT_EQ(t.free(), -1000);
  EXPECT_EQ(shown(), " 396 397 448:status=3  ");
}

TEST(TrigStages, AFailureOfTheCoreIsPassedOn) {
  refuse_each_allocation([] {
    Transform<double> t(12, 1);
    const Int status = t.commit();
    EXPECT_EQ(status, shown().starts_with(" 396 397 487:") ? -1000 : 0);
  });
  Transform<double> without_descriptor(4, 1);
  without_descriptor.ipar[7] = 0;
  EXPECT_EQ(without_descriptor.commit(), 0);
  EXPECT_EQ(without_descriptor.backward(), -1000);
}

TEST(TrigStages, ATransformNeedsItsTablesAndItsLength) {
  for (Int type = 2; type < 6; ++type) {
    Transform<double> t(6, type);
    t.commit();
    std::ranges::fill(t.par, 0);
    EXPECT_EQ(t.backward(), 0);
    EXPECT_EQ(t.forward(), -200);
    EXPECT_EQ(shown(), " 396 397 457 458 459  ");
    // The -200 in ipar[6] is cleared as well, so that the zero length alone causes the refusal.
    t.ipar[6] = t.ipar[0] = 0;
    EXPECT_EQ(t.forward(), -10000);
    EXPECT_EQ(shown(), " 396 397 464 465:0 466  ");
  }
}

}  // namespace
}  // namespace ryn::test
