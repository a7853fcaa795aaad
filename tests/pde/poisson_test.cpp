// Whole solves: f is made from a known u by the difference equations, and u must come back.
#include "pde/poisson.h"

#include <cmath>
#include <numbers>
#include <numeric>

namespace ryn::test {
namespace {

// Solves problems whose answer is known and compares. On planes and boxes, Manufactured draws a
// random u, applies the difference equations to it to get f and the side values, and the solver
// must return u up to rounding. On spheres, f comes from eigenfunctions of the Laplacian, so the
// discretisation error remains and the tests check how it shrinks as the grid is refined. Each
// problem runs init, commit and solve in that order, since each stage uses what the one before
// stored.
constexpr const char* pairs[] = {"DD", "dn", "Nd", "NN", "pP"};

template <class R>
class Manufactured : public Poisson<R> {
 public:
  using Point = typename Poisson<R>::Point;
  using Poisson<R>::n, Poisson<R>::at;

  Manufactured(const std::string& side_letters, std::array<Int, 3> intervals, R coefficient)
      : Poisson<R>(intervals[2] == 0 ? Shape::plane : Shape::box, side_letters, intervals) {
    this->q = coefficient;
    Random random;
    this->for_each_point([&](Point p) {
      Point twin = p;
      // On a periodic axis the last point is the first one again: with n = 8, index 8 becomes 0.
      // On other axes the remainder by n + 1 changes nothing.
      for (int axis = 0; axis < rank(); ++axis) twin[axis] %= is(axis, 1, 'P') ? n[axis] : n[axis] + 1;
      // The twin never comes later in storage order than p, so its value has been drawn by the
      // time it is copied.
      at(p) = twin == p ? random.uniform<R>() : at(twin);
    });
    // Saved before f, which holds u up to here, is overwritten by the right-hand side.
    u = this->f.values();

    // Collected apart, because equation_at reads the neighbours of a point from f; writing into f
    // at once would mix u with finished right-hand sides.
    std::vector<R> right_side;
    this->for_each_point([&](Point p) { right_side.push_back(equation_at(p)); });
    std::ranges::copy(right_side, this->f.begin());
  }

  std::vector<R> u;

 private:
  int rank() const { return static_cast<int>(this->letters.size() / 2); }
  // Sides are given in either case, so the letter is raised before the comparison.
  bool is(int axis, int side, char kind) const { return std::toupper(this->letters[2 * axis + side]) == kind; }

  /// Also notes the values of the sides. Their outward derivatives are constant, so that averaging them changes
  /// nothing.
  R equation_at(Point p) {
    // Builds q * u minus the second differences: each axis adds (u - neighbour) / h^2 for both of
    // its sides.
    double sum = this->q * at(p);
    for (int axis = 0; axis < rank(); ++axis) {
      const double h = double{this->extent[axis]} / n[axis];
      for (int side : {0, 1}) {
        Point next = p;
        next[axis] += 2 * side - 1;
        double beyond = 0;
        if (p[axis] == side * n[axis]) {
          // A Dirichlet side stores u itself. The others store a constant that differs by axis and
          // side, so exchanged sides would show.
          const R value = this->side_value(axis, side, p) = is(axis, side, 'D') ? at(p) : R(0.5) + axis - side;
          const Index inner = side == 0 ? 1 : n[axis] - 1;
          // Past the end of a periodic axis comes the point next to the other end: for n = 8,
          // index 7 below 0 and index 1 above 8. Other sides use the inner neighbour, which also
          // keeps the read inside the grid.
          next[axis] = is(axis, side, 'P') ? n[axis] - inner : inner;
          // The central difference (outer - inner) / 2h equals the outward derivative, so the
          // outer value is inner + 2h * value.
          if (is(axis, side, 'N')) beyond = 2 * h * value;
        }
        sum += (at(p) - (at(next) + beyond)) / (h * h);
      }
    }
    return static_cast<R>(sum);
  }
};

template <class R>
class Solves : public ::testing::Test {
 protected:
  /// The condition numbers are about 100.
  static constexpr long double tolerance = 1000 * std::numeric_limits<R>::epsilon();

  static void check(const std::string& letters, std::array<Int, 3> intervals) {
    SCOPED_TRACE(describe(letters, intervals[0], intervals[1]));
    // With q = 3 the system has one solution even if no side is Dirichlet.
    Manufactured<R> problem(letters, intervals, 3);
    EXPECT_EQ(problem.init(), 0);
    // Stops here on failure, since a solve needs a finished commit.
    ASSERT_EQ(problem.commit(), 0);
    EXPECT_EQ(problem.solve(), 0);
    EXPECT_TRUE(close(problem.f, problem.u, tolerance));
    EXPECT_EQ(problem.free(), 0);
    EXPECT_EQ(problem.handles, (std::array<pde::Handle, 2>{}));
    EXPECT_EQ(shown(), "");
  }
};
TYPED_TEST_SUITE(Solves, RealTypes);

TYPED_TEST(Solves, OnARectangleWithEveryPairOfSides) {
  for (const std::string x : pairs) {
    for (const std::string y : pairs) {
      this->check(x + y, {8, 5, 0});
      // A periodic x gets 6 intervals: x is the transformed axis of a plane, and stages_test.cpp
      // shows a periodic x of 3 intervals failing in commit. The y axis has no transform and is
      // run with 5 when periodic.
      this->check(x + y, {x == "pP" ? 6 : 5, 2, 0});
    }
  }
}

TYPED_TEST(Solves, InABoxWithEveryPairOfSides) {
  for (const std::string x : pairs) {
    for (const std::string y : pairs) {
      for (const std::string z : pairs) this->check(x + y + z, {4, 6, 3});
    }
  }
}

// With q = 0 and no Dirichlet side, adding a constant to u changes nothing in the equations. The
// solver warns with 1 and picks one solution, so u is shifted to mean zero before comparing.
TYPED_TEST(Solves, ASingularProblemGetsMeanZeroAndAWarning) {
  using R = TypeParam;
  for (auto [letters, nz] : {std::pair{"NNPP", 0}, {"PPNN", 0}, {"NNPPNN", 3}}) {
    Manufactured<R> problem(letters, {22, 6, nz}, 0);
    problem.init();
    problem.commit();
    EXPECT_EQ(problem.solve(), 1);
    EXPECT_EQ(problem.ipar[0], 0);
    EXPECT_EQ(shown(), " 10 12 167 168 ");
    // The plain mean over the stored points, repeated periodic ones included.
    const R mean = std::accumulate(problem.u.begin(), problem.u.end(), R{0}) / problem.u.size();
    for (R& value : problem.u) value -= mean;
    EXPECT_TRUE(close(problem.f, problem.u, this->tolerance)) << letters;
  }
}

/// The largest error in the solution for a function u of longitude and latitude with -laplace(u) = eigenvalue * u.
template <class R>
double error_on_sphere(Shape shape, Int n, R q, double eigenvalue, double (*u)(double, double)) {
  constexpr double pi = std::numbers::pi;
  Poisson<R> problem(shape, "", {n, n, 0});
  problem.extent = {R(shape == Shape::sphere ? pi : 2 * pi), R(pi)};
  problem.q = q;
  const auto exact = [&](auto p) { return u(p[0] * double{problem.extent[0]} / n, p[1] * pi / n); };
  // Since -laplace(u) = eigenvalue * u, the right-hand side of -laplace(u) + q * u is (eigenvalue
  // + q) * u.
  problem.for_each_point([&](auto p) { problem.at(p) = static_cast<R>((eigenvalue + q) * exact(p)); });
  problem.init();
  EXPECT_EQ(problem.commit(), 0);
  // Without q the whole sphere is singular, and solve warns with 1.
  const Int status = shape == Shape::periodic_sphere && q == 0 ? 1 : 0;
  EXPECT_EQ(problem.solve(), status);
  EXPECT_EQ(problem.ipar[0], status);
  EXPECT_EQ(problem.free(), 0);
  double error = 0;
  problem.for_each_point([&](auto p) { error = std::max(error, std::abs(problem.at(p) - exact(p))); });
  return error;
}

TYPED_TEST(Solves, OnTheSphereToSecondOrder) {
  using R = TypeParam;
  // Spherical harmonics of degree l have the eigenvalue l(l + 1): 6 for lune with l = 2, and 2 for
  // globe and zonal with l = 1. The lune vanishes at longitudes 0 and pi, the edges of its domain.
  const auto lune = [](double phi, double theta) { return std::sin(2 * phi) * std::pow(std::sin(theta), 2); };
  const auto globe = [](double phi, double theta) { return std::cos(theta) + std::cos(phi + 1) * std::sin(theta); };
  // Has mean zero over the sphere, so it can be compared with the solution chosen for a singular
  // problem.
  const auto zonal = [](double, double theta) { return std::cos(theta); };
  const auto expect_second_order = [](auto... problem) {
    const auto [shape, q, eigenvalue, u] = std::tuple(problem...);
    const double coarse = error_on_sphere<R>(shape, 16, q, eigenvalue, u);
    EXPECT_LT(coarse, 0.05);
    // Halving the step divides a second-order error by about 4; the bound of 3 leaves room for
    // higher terms and rounding.
    EXPECT_LT(error_on_sphere<R>(shape, 32, q, eigenvalue, u), coarse / 3);
  };
  expect_second_order(Shape::sphere, R{0}, 6, +lune);
  expect_second_order(Shape::periodic_sphere, R{1}, 2, +globe);
  expect_second_order(Shape::periodic_sphere, R{0}, 2, +zonal);
}

}  // namespace
}  // namespace ryn::test
