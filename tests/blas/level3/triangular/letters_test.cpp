// Which option letters the triangular products and solves have the core compare, and in what order. The record holds
// the caller's letter and then the one it was compared with; transa is given in lower case to tell it from diag.
#include <limits>

#include "cases.h"

namespace ryn::test {
namespace {

enum class Diagonal { plain, subnormal };

constexpr Int order = 3;

/// A triangle of order 3: 0.5 off the diagonal, 2 on it, or the smallest subnormal number in its middle.
template <class T>
std::vector<T> triangle_of(Diagonal diagonal) {
  std::vector<T> a(order * order, from_real<T>(0.5));
  for (Index i = 0; i < order; ++i) a[i * (order + 1)] = from_real<T>(2);
  if (diagonal == Diagonal::subnormal) a[4] = from_real<T>(std::numeric_limits<RealOf<T>>::denorm_min());
  return a;
}

/// The letters compared by one call of order 3 with the given options, B of ones and alpha as given.
template <class T>
std::string letters_of(Routine<T> routine, const std::string& options, Int n, T alpha,
                       Diagonal diagonal = Diagonal::plain) {
  const std::vector<T> a = triangle_of<T>(diagonal);
  std::vector<T> b(order * order, one<T>);
  standin::take_letters();
  routine(&options[0], &options[1], &options[2], &options[3], &order, &n, &alpha, a.data(), &order, b.data(), &order);
  return standin::take_letters();
}

struct Expected {
  std::string options;
  Int n;
  double alpha;
  Diagonal diagonal;
  std::array<std::string, 4> by_type;  ///< single, double, single complex, double complex
};

template <class T>
void check(Routine<T> routine, const std::vector<Expected>& cases) {
  for (const Expected& expected : cases) {
    SCOPED_TRACE(describe(expected.options, expected.n, expected.alpha, int(expected.diagonal)));
    const std::string& wanted =
        by_type<T>(expected.by_type[0], expected.by_type[1], expected.by_type[2], expected.by_type[3]);
    EXPECT_EQ(letters_of<T>(routine, expected.options, expected.n, from_real<T>(expected.alpha), expected.diagonal),
              wanted);
  }
}

template <class T>
class Letters : public testing::Test {};

using AllTypes = testing::Types<float, double, ComplexF, ComplexD>;
TYPED_TEST_SUITE(Letters, AllTypes);

// Single, double and single complex solves ask about side, diag and uplo, and about transa only once there is
// something to solve; single data, and double data on the right, ask again at each level of blocking and in the
// kernel on the right, single complex data at each level of blocking, of which the left side has one but in the
// upper untransposed case. A subnormal
// diagonal sends the call to the solve by division, which asks again in its own order, except for double data.
// Double complex data look at their letters themselves, except in the solve by division.
TYPED_TEST(Letters, OfTheSolves) {
  const std::string entry = "LLNNUU";
  const std::string right_entry = "RLNNUU";
  check<TypeParam>(
      trsm<TypeParam>,
      {
          {"LUnN", 3, 2, Diagonal::plain, {entry + "nNLLUUnN", entry + "nN", entry + "nNLLNNUUnNLLNNUUnN", ""}},
          {"LLnN", 3, 2, Diagonal::plain, {"LLNNLUnNLLLUnN", "LLNNLUnN", "LLNNLUnNLLNNLUnN", ""}},
          {"RUnN",
           3,
           2,
           Diagonal::plain,
           {right_entry + "nNRLUUnNRLUUnNRLNNUUnN", right_entry + "nNRLUUnNRLUUnNRLUUnNNN",
            right_entry + "nNRLNNUUnNRLNNUUnN", ""}},
          {"LUnN", 3, 0, Diagonal::plain, {entry, entry, entry, ""}},
          {"LUnN", 0, 2, Diagonal::plain, {entry, entry, entry, ""}},
          {"LUnN", 3, 2, Diagonal::subnormal, {entry + "LLNNUUnN", entry, entry + "LLnTNNUUnN", "LLnTNNUUnN"}},
          {"LUnU",
           3,
           2,
           Diagonal::subnormal,
           {entry.substr(0, 2) + "UNUU" + "nNLLUUnN", entry.substr(0, 2) + "UNUU" + "nN",
            entry.substr(0, 2) + "UNUU" + "nNLLUNUUnNLLUNUUnN", ""}},
      });
}

// Without rows, or with a negative size, only n = 0 returns before the diagonal is scanned, so a subnormal number
// still sends the call to the solve by division, with its letters: transa is compared with "N" only once alpha is
// known not to be 0. Double complex data ask nothing else. Nothing of B is read or written.
TYPED_TEST(Letters, OfTheSolvesWithoutRows) {
  using T = TypeParam;
  struct Sizes {
    std::string options;
    Int m;
    Int n;
    double alpha;
    Diagonal diagonal;
    std::array<std::string, 4> by_type;  ///< single, double, single complex, double complex
  };
  const std::vector<Sizes> cases = {
      {"RUnN", 0, 3, 2, Diagonal::subnormal, {"RLNNUURLNNUU", "RLNNUU", "RLNNUURLnTNNUU", "RLnTNNUU"}},
      {"RUnN", -1, 3, 2, Diagonal::subnormal, {"RLNNUURLNNUUnN", "RLNNUU", "RLNNUURLnTNNUUnN", "RLnTNNUUnN"}},
      {"RUnN", -1, 3, 0, Diagonal::subnormal, {"RLNNUURLNNUU", "RLNNUU", "RLNNUURLnTNNUU", "RLnTNNUU"}},
      {"LUnN", 3, -1, 2, Diagonal::subnormal, {"LLNNUULLNNUUnN", "LLNNUU", "LLNNUULLnTNNUUnN", "LLnTNNUUnN"}},
      {"RUnN", 0, 3, 2, Diagonal::plain, {"RLNNUUnN", "RLNNUUnN", "RLNNUUnN", ""}},
      {"RUnN", 3, -1, 2, Diagonal::subnormal, {"RLNNUUnN", "RLNNUUnN", "RLNNUUnN", ""}},
      {"LUnN", 0, 3, 2, Diagonal::subnormal, {"LLNNUUnN", "LLNNUUnN", "LLNNUUnN", ""}},
      {"LUnN", -1, 3, 2, Diagonal::subnormal, {"LLNNUUnN", "LLNNUUnN", "LLNNUUnN", ""}},
  };
  for (const Sizes& sizes : cases) {
    SCOPED_TRACE(describe(sizes.options, sizes.m, sizes.n, sizes.alpha, int(sizes.diagonal)));
    const std::vector<T> a = triangle_of<T>(sizes.diagonal);
    const Guarded<T> b(0);
    const T alpha = from_real<T>(sizes.alpha);
    const char* const options = sizes.options.data();
    standin::take_letters();
    trsm<T>(options, options + 1, options + 2, options + 3, &sizes.m, &sizes.n, &alpha, a.data(), &order, b.data(),
            &order);
    EXPECT_EQ(standin::take_letters(),
              by_type<T>(sizes.by_type[0], sizes.by_type[1], sizes.by_type[2], sizes.by_type[3]));
  }
}

// Real products ask about side and uplo, and about transa once there is a product; the two levels below ask again,
// and so do the kernels. Complex products look at their letters themselves.
TYPED_TEST(Letters, OfTheProducts) {
  check<TypeParam>(
      trmm<TypeParam>,
      {
          {"LUnN", 3, 2, Diagonal::plain, {"LLUUnNLLUUnNLLUUnNNU", "LLUUnNLLUUnNLLUUnNNU", "", ""}},
          {"RUnN", 3, 2, Diagonal::plain, {"RLUUnNRLUUnNRLUUnNRLNNUUnN", "RLUUnNRLUUnNRLUUnNRLUUnNNN", "", ""}},
          {"LUnN", 3, 0, Diagonal::plain, {"LLUU", "LLUU", "", ""}},
          {"LUnN", 0, 2, Diagonal::plain, {"LLUU", "LLUU", "", ""}},
      });
}

}  // namespace
}  // namespace ryn::test
