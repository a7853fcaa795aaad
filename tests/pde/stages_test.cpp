// What the stages of the Poisson solver store, refuse and hand to the core.
#include <cmath>
#include <numeric>

#include "pde/poisson.h"

namespace ryn::test {
namespace {

using Words = std::vector<Int>;
using Problem = Poisson<float>;

/// The first entry after the banner and the heading of the report that was shown, or 0.
int first_entry() {
  std::istringstream text(shown());
  // The zeros remain where the report has fewer than three numbers, as with an empty screen.
  // Reading a number stops at a colon, so 127:2 gives 127.
  int entries[3] = {};
  for (int& entry : entries) text >> entry;
  return entries[2];
}

TEST(PoissonInit, StoresTheProblemUnchecked) {
  standin::settings().threads = 3;
  Poisson<double> plane(Shape::plane, "dNpx", {0, 4, 0});
  plane.ipar[14] = 55;
  EXPECT_EQ(plane.init(), 0);
  // Words 6 to 9 hold the sides d, N, p and x as 0, 1, 2 and -1: init stores -1 for the unknown
  // letter and still returns 0. The interval counts 0 and 4 are stored unchecked too, and word 14
  // keeps its 55 because a plane has no third axis.
  EXPECT_EQ(plane.words(0, 14), (Words{0, 1, 1, 0, 0, 0, 0, 1, 2, -1, 0, 0, 0, 4, 55}));
  EXPECT_EQ(plane.words(23, 24), (Words{1, 3}));
  EXPECT_TRUE(std::isnan(plane.par[2]));
  EXPECT_EQ(plane.par[4], 1e-10);

  Problem box(Shape::nonuniform_box, "DDNNPP", {8, 8, 8});
  box.ipar[4] = 1;
  box.init();
  // For 8 intervals on each axis these words differ by the sides: 6 for DD, 8 for NN and 7 for PP.
  // The given counts are kept in words 122 to 124.
  EXPECT_EQ(box.words(12, 14), (Words{6, 8, 7}));
  EXPECT_EQ(box.words(122, 124), (Words{8, 8, 8}));
  EXPECT_EQ(box.par[4], 1e-10F);

  // Word 5 is 0 if the latitudes run from 0 to about pi; a start at 0.001 or an end at 3.0 makes
  // it 1.
  for (auto [first, end, without_poles] : {std::tuple{0.0F, 3.14159F, 0}, {0.001F, 3.14159F, 1}, {0.0F, 3.0F, 1}}) {
    Problem sphere(Shape::periodic_sphere, "", {4, 4, 0});
    sphere.first_latitude = first;
    // The stage adds first_latitude again, so the extent is the length and not the end.
    sphere.extent[1] = end - first;
    sphere.init();
    EXPECT_EQ(sphere.ipar[5], without_poles);
  }
}

TEST(PoissonCommit, RecordsThePositionsOfItsAreas) {
  const auto positions = [](Shape shape, const char* letters, std::array<Int, 3> intervals) {
    Problem problem(shape, letters, intervals);
    problem.init();
    EXPECT_EQ(problem.commit(), 0);
    Words words = problem.words(15, 28);
    // Drops words 23 and 24, where init keeps other settings such as the thread count, and leaves
    // twelve words.
    words.erase(words.begin() + 8, words.begin() + 10);
    return words;
  };
  // The words come in pairs of first and last position. Here 6 to 14 are nine entries, one more
  // than the 8 intervals of x.
  EXPECT_EQ(positions(Shape::plane, "DNDD", {8, 6, 0}), (Words{6, 14, 0, 0, 15, 27, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(positions(Shape::plane, "PPDD", {8, 6, 0}), (Words{6, 15, 16, 23, 24, 30, 0, 0, 31, 37, 0, 0}));
  EXPECT_EQ(positions(Shape::box, "DDPPDD", {8, 6, 2}), (Words{6, 14, 15, 21, 22, 35, 36, 40, 35, 35, 41, 45}));
  EXPECT_EQ(positions(Shape::nonuniform_box, "DDNNPP", {2, 6, 8}),
            (Words{6, 14, 15, 21, 22, 28, 36, 46, 29, 35, 0, 0}));
  EXPECT_EQ(positions(Shape::sphere, "", {8, 6, 0}), (Words{6, 15, 16, 23, 24, 36, 0, 0, 0, 0, 0, 0}));
}

TEST(PoissonCommit, RefusesWithTheRightReport) {
  // Each case damages a good problem after init and before commit. Words lists pairs of an ipar
  // index and its new value, zeroed_element is an index into par, status is what commit returns
  // and also leaves in ipar[0], and entry is the first message of the report, or 0 for none.
  struct Case {
    Shape shape;
    std::vector<std::pair<int, Int>> words;
    int zeroed_element;
    Int status;
    int entry;
  };
  // Element 9 of par is set to 0 as well in these cases; the cases with status 0 show that commit
  // accepts that.
  constexpr int none = 9;
  const Case cases[] = {
      {Shape::plane, {{0, 5}}, none, -10000, 121},
      {Shape::plane, {{0, 1}}, none, -10000, 121},
      {Shape::plane, {{0, 999}, {12, 0}}, none, 0, 0},
      {Shape::plane, {{13, 0}}, none, -100, 18},
      {Shape::plane, {{8, 3}}, none, -100, 95},
      {Shape::plane, {{6, 2}}, none, -100, 1184},
      {Shape::plane, {{5, 16}}, none, 0, 0},
      {Shape::plane, {{0, 909}, {5, 16}}, none, -100, 79},
      {Shape::plane, {}, 1, -100, 59},
      {Shape::plane, {{0, 99}}, 1, -100, 162},
      {Shape::box, {{14, 0}}, none, -100, 33},
      {Shape::box, {{5, -1}}, none, -100, 83},
      {Shape::box, {{11, -1}}, none, -100, 111},
      {Shape::box, {{10, 2}}, none, -100, 1196},
      {Shape::box, {}, 2, -100, 74},
      {Shape::box, {{0, 9}}, 2, -100, 197},
      {Shape::sphere, {{0, 1}}, none, -10000, 124},
      {Shape::sphere, {{13, 0}}, none, -100, 18},
      {Shape::sphere, {{2, -1}}, none, -100, 103},
      {Shape::sphere, {}, 0, -100, 64},
      {Shape::sphere, {{0, 9}}, 1, -100, 185},
      {Shape::sphere, {{0, 9}}, 0, -2, 188},
      {Shape::periodic_sphere, {{0, 909}, {12, 7}}, none, -100, 42},
      {Shape::periodic_sphere, {{0, 999}, {12, 0}, {17, 9}}, none, -2, 179},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(&c - cases);
    Problem problem(c.shape, "DDDDDD", {4, 4, c.shape == Shape::box ? 4 : 0});
    problem.init();
    for (auto [word, value] : c.words) problem.ipar[word] = value;
    // Like the words, this has to follow init, which would store the proper values again.
    problem.par[c.zeroed_element] = 0;
    EXPECT_EQ(problem.commit(), c.status);
    EXPECT_EQ(problem.ipar[0], c.status);
    EXPECT_EQ(first_entry(), c.entry);
  }
}

TEST(PoissonCommit, FailsWithItsTransform) {
  // Commit passes its own checks and fails when it sets up the transform along x: one interval
  // between Dirichlet sides leaves no inner point, and 3 intervals are refused on a periodic axis.
  for (auto [letters, nx, ending] : {std::tuple{"DDDD", 1, " 10 11 133 134:0 "}, {"PPDD", 3, " 10 11 141 142:0 "}}) {
    Problem problem(Shape::plane, letters, {nx, 4, 0});
    problem.init();
    EXPECT_EQ(problem.commit(), -1000);
    EXPECT_TRUE(shown().ends_with(ending));
  }
}

TEST(PoissonCommit, WarnsOfANegativeQ) {
  for (Shape shape : {Shape::plane, Shape::sphere}) {
    Problem problem(shape, "DDDD", {4, 4, 0});
    // Has to precede init, which hands q over.
    problem.q = -1;
    problem.init();
    EXPECT_EQ(problem.commit(), 1);
    EXPECT_EQ(first_entry(), shape == Shape::plane ? 167 : 194);
    // A status of 1 is a warning, and the problem can still be solved.
    EXPECT_EQ(problem.solve(), 0);
  }
}

TEST(PoissonCommit, EachDigitSkipsItsPhase) {
  // A digit 0 runs a phase and a 9 skips it. Units turn lengths into steps, tens bring in the side
  // values, and hundreds scale f by the square of the step.
  for (Int stage : {0, 9, 90, 99, 900, 909, 990, 999}) {
    Problem problem(Shape::plane, "DDDD", {2, 2, 0});
    problem.extent = {8, 8};
    problem.at({1, 1}) = 1;
    problem.sides[2][1] = 1000;
    problem.init();
    problem.ipar[0] = stage;
    EXPECT_EQ(problem.commit(), 0);
    const float step = stage % 10 == 0 ? 4 : 8;
    // The step is 8 / 2 = 4, or the bare length 8 if the units phase is skipped. Stage 0 gives 1 *
    // 16 + 1000 = 1016, stage 9 gives 64 + 1000 = 1064, stage 90 gives 16, stage 909 gives 1 +
    // 1000 = 1001, and stage 999 leaves the 1.
    EXPECT_EQ(problem.at({1, 1}), (stage < 900 ? step * step : 1) + (stage / 10 % 10 == 0 ? 1000 : 0)) << stage;
  }
}

TEST(PoissonCommit, AveragesANeumannValueAtTheEndsOfItsSide) {
  Problem plane(Shape::plane, "NNND", {2, 2, 0});
  plane.extent = {2, 2};
  // The low y side, whose ends are corners shared with the Neumann sides of x. An end takes the
  // mean with its neighbour, (1 + 2) / 2 = 1.5 and (4 + 2) / 2 = 3, and half of that arrives in f
  // as 0.75 and 1.5. The middle value 2 arrives whole.
  plane.sides[2] = {1, 2, 4};
  plane.init();
  plane.commit();
  EXPECT_EQ((std::vector{plane.f[0], plane.f[1], plane.f[2]}), (std::vector{0.75F, 2.0F, 1.5F}));

  Problem box(Shape::box, "NDPPPP", {2, 4, 2});
  box.extent = {2, 4, 2};
  // The values 1, 2 and 4 along z at y = 0. The ends become (1 + 2) / 2 = 1.5 and (4 + 2) / 2 = 3,
  // and the middle stays 2.
  for (Index k = 0; k <= 2; ++k) box.side_value(0, 0, {0, 0, k}) = 1 << k;
  box.init();
  box.commit();
  EXPECT_EQ((std::vector{box.at({0, 0, 0}), box.at({0, 0, 1}), box.at({0, 0, 2})}), (std::vector{1.5F, 2.0F, 3.0F}));
}

TEST(PoissonCommit, TheSphereIgnoresWhatAnEarlierCommitLeft) {
  for (Shape shape : {Shape::sphere, Shape::periodic_sphere}) {
    Problem problem(shape, "", {8, 4, 0});
    // Fills par with stale numbers before init; commit must succeed in spite of them.
    std::ranges::fill(problem.par, 5);
    problem.init();
    EXPECT_EQ(problem.commit(), 0);
  }
}

TEST(PoissonCommit, TheNonuniformBoxHasPureSpectraAndReciprocalSteps) {
  Problem problem(Shape::nonuniform_box, "DDNNDD", {4, 3, 4});
  problem.ipar[4] = 1;
  problem.extent = {2, 3, 4};
  problem.steps = {0.5, 0.25, 0.25, 0.5};
  problem.sides[0][0] = 1;
  problem.sides[1][0] = 10;
  problem.f[0] = problem.f[2] = 3;
  problem.init();
  EXPECT_EQ(problem.commit(), 0);
  // The first area belongs to z, where the step is 4 / 4 = 1. Its second entry is 2 - 2 cos(pi /
  // 2) = 2, with no share of q or of another axis.
  EXPECT_FLOAT_EQ(problem.par[5 + 1], 2);
  // The second area belongs to y, again with step 1: 2 - 2 cos(pi / 3) = 1.
  EXPECT_FLOAT_EQ(problem.par[10 + 1], 1);
  // The index in par, counted from 0, at which the reciprocal steps begin.
  EXPECT_EQ(problem.ipar[120], 30);
  // The reciprocals of 0.5, 0.25, 0.25 and 0.5, with the last one repeated as a fifth entry.
  EXPECT_EQ(std::vector(&problem.par[30], &problem.par[35]), (std::vector<float>{2, 4, 4, 2, 2}));
  // Nothing is scaled or cleared; the first row is a Neumann side.
  EXPECT_EQ((std::vector{problem.f[0], problem.f[1], problem.f[2]}), (std::vector{3.5F, 20.0F, 1.5F}));
  EXPECT_EQ(problem.solve(), -100);
}

/// Replaces the passes by a log of their names. The first one ends with `first_status`, the others with 0.
void log_passes(std::string& log, Int first_status = 0) {
  // The log is held by reference, so the string has to outlive the calls of the passes.
  standin::replace_passes([&log, first_status](const std::string& name, pde::StageBlock& block) {
    // An empty log marks the first pass, so the log must be empty when the solve starts.
    block.status = log.empty() ? first_status : 0;
    log += name + ' ';
  });
}

TEST(PoissonSolve, RunsThePassesOfItsSides) {
  // The transforms run forward, the lu pass solves along the remaining axis, and the inverse
  // transforms undo them in the opposite order. A uniform box keeps z for the lu pass, the
  // nonuniform one keeps x, whose steps vary.
  const std::tuple<Shape, const char*, const char*> cases[] = {
      {Shape::plane, "DNPP", "s_ft_2d_dn s_lu_2d_pp s_inv_ft_2d_dn "},
      {Shape::box, "NDNNDD", "s_ft_3d_x_nd s_ft_3d_y_nn s_lu_3d_dd s_inv_ft_3d_y_nn s_inv_ft_3d_x_nd "},
      {Shape::nonuniform_box, "NDNNDD",
       "s_ft_3d_y_nn s_ft_3d_z_dd s_lu_nonuniform_3d_nd s_inv_ft_3d_z_dd s_inv_ft_3d_y_nn "},
      {Shape::periodic_sphere, "", "s_ft_2d_pp s_lu_sph_2d_dd s_inv_ft_2d_pp "},
  };
  for (auto [shape, letters, passes] : cases) {
    // After a failed first pass the later ones still run and end with 0, yet solve must return
    // -100: a later success may not hide the failure.
    for (Int first_status : {0, -5}) {
      const bool box = shape == Shape::box || shape == Shape::nonuniform_box;
      Problem problem(shape, letters, {4, 4, box ? 4 : 0});
      // Keeps the periodic sphere from being singular, which would turn the expected 0 into a
      // warning.
      problem.q = 1;
      problem.init();
      problem.commit();
      std::string log;
      log_passes(log, first_status);
      EXPECT_EQ(problem.solve(), first_status == 0 ? 0 : -100);
      EXPECT_EQ(log, passes);
      EXPECT_EQ(first_entry(), first_status == 0 ? 0 : box ? 148 : 145);
    }
  }
}

TEST(PoissonSolve, RemembersASkippedPass) {
  Problem problem(Shape::plane, "NNNN", {4, 4, 0});
  problem.init();
  problem.commit();
  // Words 8 and 9 are the two sides of y, with 0 for Dirichlet and 2 for periodic. No pass exists
  // for this mixed pair, so solve reports 127 and fails.
  problem.ipar[8] = 2;
  problem.ipar[9] = 0;
  EXPECT_EQ(problem.solve(), -100);
  EXPECT_EQ(first_entry(), 127);
  // The failure is kept between calls: a second solve is refused with -10000 instead of running on
  // half-finished data.
  EXPECT_EQ(problem.solve(), -10000);
}

TEST(PoissonSolve, NeverNormalisesAfterAFailureOrASkippedPass) {
  // Both problems are singular, and the passes after the first leave the status clear.
  for (Shape shape : {Shape::plane, Shape::periodic_sphere}) {
    const bool plane = shape == Shape::plane;
    Problem problem(shape, plane ? "NNNN" : "", {4, 4, 0});
    problem.init();
    problem.commit();
    if (!plane) problem.ipar[5] = 2;  // No latitude kernel.
    // Values that are not constant and have a mean other than zero, so that subtracting a mean
    // would show. The replaced passes do not touch f.
    std::iota(problem.f.begin(), problem.f.end(), 1.0F);
    const auto before = problem.f.values();
    std::string log;
    log_passes(log, plane ? -5 : 0);
    EXPECT_EQ(problem.solve(), -100);
    // The report of the failed pass, or of the missing kernel, and none of a normalisation.
    EXPECT_EQ(shown(), plane ? " 10 11 145 146:1 " : " 10 11 127:2 128 ");
    EXPECT_EQ(problem.f.values(), before);
  }
}

TEST(PoissonSolve, TheNonuniformBoxIsSingularOnlyWithoutQ) {
  for (float q : {0.0F, 1.0F}) {
    Problem problem(Shape::nonuniform_box, "NNPPNN", {4, 4, 4});
    problem.q = q;
    problem.init();
    problem.commit();
    std::string log;
    log_passes(log);
    // The replaced passes end with 0, so the 1 comes from the singular case alone.
    EXPECT_EQ(problem.solve(), q == 0 ? 1 : 0);
  }
}

TEST(PoissonSolve, StaysRunningWithoutMemory) {
  Problem problem(Shape::plane, "DDDD", {4, 4, 0});
  problem.init();
  problem.commit();
  // Discards the requests of init and commit, so that the list below belongs to solve.
  standin::take_requests();
  standin::refuse_all_allocations();
  EXPECT_EQ(problem.solve(), -99999);
  EXPECT_EQ(problem.ipar[0], -99999);
  // One request for the block that the passes share, and no further attempt after it is refused.
  EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{sizeof(pde::StageBlock), 64}}));
  EXPECT_EQ(shown(), "");
}

TEST(PoissonSolve, TheSphereWarnsOfAChangedLayout) {
  Problem problem(Shape::sphere, "", {4, 4, 0});
  problem.init();
  problem.commit();
  // Word 16 is the last position of the first area that commit recorded. A changed value gives a
  // warning, not a failure.
  ++problem.ipar[16];
  EXPECT_EQ(problem.solve(), 1);
  EXPECT_EQ(first_entry(), 169);
}

TEST(PoissonFree, OnlyTheBoxGoesOnAfterAFailure) {
  for (Shape shape : {Shape::box, Shape::periodic_sphere}) {
    Problem problem(shape, "DDDDDD", {4, 4, shape == Shape::box ? 4 : 0});
    problem.init();
    problem.commit();
    // Releases the first descriptor early, so that free fails on it.
    pde::ryn_dft_dfti_free_descriptor_external(&problem.handles[0]);
    EXPECT_EQ(problem.free(), -1000);
    // The box releases its second descriptor in spite of the failure. The periodic sphere stops at
    // the first and keeps the second, which the destructor of the problem then releases.
    EXPECT_EQ(problem.handles[1] == nullptr, shape == Shape::box);
    EXPECT_TRUE(shown().ends_with(shape == Shape::box ? "153 154:0:0 155 " : "174 175:0 "));
  }
}

}  // namespace
}  // namespace ryn::test
