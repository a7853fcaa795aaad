// tpmv and tpsv: exact results for every option and increment, solves that undo products, and the division of the
// complex solves.
#include <functional>

#include "packed.h"

namespace ryn::test {
namespace {

// One name stands for the s, d, c and z routines, so that a typed test calls the one for its
// element type. Arguments go by pointer, including the letters and n.
template <class T>
constexpr auto tpmv = by_type<T>(ryn_blas_avx_stpmv, ryn_blas_avx_dtpmv, ryn_blas_avx_ctpmv, ryn_blas_avx_ztpmv);
template <class T>
constexpr auto tpsv = by_type<T>(ryn_blas_avx_stpsv, ryn_blas_avx_dtpsv, ryn_blas_avx_ctpsv, ryn_blas_avx_ztpsv);

/// A triangle of small integers and its packed form, in which a unit diagonal is poison. `diagonal` makes the stored
/// diagonal elements.
template <class T, class Diagonal>
struct Triangle {
  // The dense form holds an explicit 1 on a unit diagonal, which gives the reference product the
  // right value, while the packed form gets poison there. A routine that reads the stored diagonal
  // in spite of diag 'U' then gives a wrong result. Elements outside the triangle are zero in the
  // dense form and have no place in the packed one.
  Triangle(Random& random, char uplo, char diag, Index n, Diagonal diagonal)
      : dense(Dense::generate(n, n,
                              [&](Index i, Index j) {
                                if (!in_triangle(uplo, i, j)) return Wide{};
                                if (i == j) return diag == 'U' ? Wide{1} : wide(diagonal(random));
                                return wide(random.small<T>());
                              })),
        ap(packed<T>(uplo, dense)) {
    if (diag == 'U') {
      for (Index j = 0; j < n; ++j) ap[packed_place(uplo, n, j, j)] = poison<T>();
    }
  }

  // Must stay declared before ap: members are initialized in this order, and ap is packed from the
  // finished dense matrix.
  Dense dense;
  std::vector<T> ap;
};

/// The letter that the dense reference understands: every letter but N and T is the conjugate transpose.
char reference_letter(char trans) { return trans == 'N' || trans == 'T' ? trans : 'C'; }

template <class T>
std::vector<char> letters() {
  // 'x' and 't' check that any letter other than N and T selects the conjugate transpose. For real
  // types conjugation changes nothing, so 't' has to give the plain transposed result.
  return is_complex<T> ? std::vector{'N', 'T', 'C', 'x'} : std::vector{'N', 't', 'C'};
}

// The sizes reach every remainder modulo 4 as well as the empty matrix; 23, for example, is five
// blocks of four columns and three left over. A real type runs 4 * 13 * 2 * 3 * 2 = 624 cases and
// a complex one, with its fourth letter, 832.
template <class T, class Body>
void for_each_case(Body body) {
  for (const Int inc : {1, -1, 2, -3}) {
    for (const Int n : {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 12, 13, 23}) {
      for (const char uplo : {'U', 'L'}) {
        for (const char trans : letters<T>()) {
          for (const char diag : {'N', 'U'}) {
            SCOPED_TRACE(describe(inc, n, uplo, trans, diag));
            body(inc, n, uplo, trans, diag);
          }
        }
      }
    }
  }
}

template <class T>
class PackedTriangular : public ::testing::Test {};
TYPED_TEST_SUITE(PackedTriangular, AllTypes);

TYPED_TEST(PackedTriangular, ProductIsExactOnIntegers) {
  using T = TypeParam;
  Random random;
  for_each_case<T>([&](Int inc, Int n, char uplo, char trans, char diag) {
    // The lambda has to stay without captures, since it converts to the plain function pointer
    // named in the type of the triangle.
    const Triangle<T, T (*)(Random&)> a(random, uplo, diag, n, [](Random& r) { return r.small<T>(); });
    const auto x = random.small<T>(n);
    const Guarded<T> ap(a.ap);
    const Guarded<T> xs(spread(x, inc));
    tpmv<T>(&uplo, &trans, &diag, &n, ap.data(), xs.data(), &inc);
    // Sums of products of small integers carry no rounding error, so the order of the additions
    // cannot matter here and the wide reference has to be matched exactly. KeepsItsOrders covers
    // the orders.
    EXPECT_TRUE(same_values(xs, spread(rounded<T>(a.dense.op(reference_letter(trans)) * widened(x)), inc)));
  });
}

/// The right-hand sides are exact products, and the diagonal holds units, so that every step of a solve is exact.
TYPED_TEST(PackedTriangular, SolveUndoesExactProducts) {
  using T = TypeParam;
  Random random;
  const auto unit = [](Random& r) {
    // The upper bound limits real types to the first two entries, 1 and -1; complex types may also
    // draw i and -i. Division by any of these is exact.
    const Int k = r.integer(0, is_complex<T> ? 3 : 1);
    return rounded<T>(std::array{Wide{1}, Wide{-1}, Wide{0, 1}, Wide{0, -1}}[k]);
  };
  for_each_case<T>([&](Int inc, Int n, char uplo, char trans, char diag) {
    const Triangle<T, T (*)(Random&)> a(random, uplo, diag, n, unit);
    const auto x = random.small<T>(n);
    const Guarded<T> ap(a.ap);
    // The right-hand side is op(A) * x, so a correct solve has to return the x that was drawn.
    const Guarded<T> xs(spread(rounded<T>(a.dense.op(reference_letter(trans)) * widened(x)), inc));
    tpsv<T>(&uplo, &trans, &diag, &n, ap.data(), xs.data(), &inc);
    EXPECT_TRUE(same_values(xs, spread(x, inc)));
  });
}

TYPED_TEST(PackedTriangular, SkipsNoZeroOfX) {
  using T = TypeParam;
  const Int n = 6;
  for (const Int inc : {1, -2}) {
    for (const char uplo : {'U', 'L'}) {
      for (const char trans : {'N', 'T'}) {
        std::vector<T> ap(n * (n + 1) / 2, one<T>);
        // Column 3 holds the infinity at (1, 3), above the diagonal, or at (4, 3), below it, so
        // that the element lies in the stored triangle either way.
        const Index row = uplo == 'U' ? 1 : 4;
        ap[packed_place(uplo, n, row, 3)] = infinite<T>;
        std::vector<T> x(n, one<T>);
        // The zero goes where the infinity multiplies it: x[3] in the plain product, which scales
        // column 3, and x[row] in the transposed one, which takes the dot product of column 3.
        // Infinity times zero is NaN, and a routine that skipped zeros of x would leave a finite
        // result instead.
        x[trans == 'N' ? 3 : row] = T{};
        const Guarded<T> xs(spread(x, inc));
        tpmv<T>(&uplo, &trans, "N", &n, ap.data(), xs.data(), &inc);
        EXPECT_TRUE(is_nan(xs[place(trans == 'N' ? row : 3, n, inc)])) << describe(uplo, trans, inc);
      }
    }
  }
}

TYPED_TEST(PackedTriangular, TouchesNothingWithoutElements) {
  using T = TypeParam;
  const Guarded<T> x(std::vector<T>(3, one<T>));
  for (const Int n : {0, -5}) {
    // The null matrix and null increment demand that the return for n <= 0 comes before either is
    // read.
    tpmv<T>("U", "N", "N", &n, nullptr, x.data(), nullptr);
    tpsv<T>("L", "T", "U", &n, nullptr, x.data(), nullptr);
  }
  EXPECT_TRUE(same_bits(x, std::vector<T>(3, one<T>)));
}

/// The triangular packed routines have one path, and never ask the core for the mode or compare letters through it.
TYPED_TEST(PackedTriangular, AskTheCoreNothing) {
  using T = TypeParam;
  Random random;
  const Int n = 4;
  const Int inc = 1;
  const auto ap = random.uniform<T>(10);
  auto x = random.uniform<T>(n);
  // Drops whatever earlier calls have counted, so that the comparison below sees the queries of
  // this loop alone.
  standin::take_queries();
  for (const char* trans : {"N", "T", "C"}) {
    tpmv<T>("U", trans, "N", &n, ap.data(), x.data(), &inc);
    tpsv<T>("L", trans, "U", &n, ap.data(), x.data(), &inc);
  }
  EXPECT_EQ(standin::take_queries(), standin::Queries{});
}

/// The triangular product and solve term by term, in the orders of each type and kind of step.
template <class T>
struct TriangularModel {
  static constexpr bool single_complex = is_complex<T> && is_single<T>;
  static constexpr bool double_complex = is_complex<T> && !is_single<T>;

  char uplo;
  char trans;
  char diag;
  Index n;
  std::vector<T> ap;
  std::vector<T> x;
  // Whether the increment is 1. The model itself keeps x dense and uses this to choose between the
  // orders of the contiguous and the strided routines.
  bool contiguous;

  bool upper() const { return uplo == 'U'; }
  bool plain() const { return trans == 'N'; }
  // The indices are those of the stored triangle, never those of op(A); the letter brings in at
  // most a conjugation. The transposed methods therefore walk down a column with a(i, j) * x[i].
  T a(Index i, Index j) const {
    const T value = ap[packed_place(uplo, n, i, j)];
    return is_complex<T> && trans != 'N' && trans != 'T' ? conj(value) : value;
  }
  // A unit diagonal returns v without reading the stored element, which may hold anything.
  T d(Index j, T v) const { return diag == 'U' ? v : a(j, j) * v; }

  /// The dot product of column j over the positions [0, count) from `start`, `row(p)` being the row at position p:
  /// whole vectors of rows in lanes that are folded by halves, then the rest one by one.
  template <class Row>
  T lanes_of_rows(Index j, Index count, T start, Row row, bool subtract, Index width = lanes<T>) const {
    // A subtraction is modelled by negating each term, since adding -t rounds exactly as
    // subtracting t does. The terms at the low positions enter the lanes first, so a caller
    // reverses the order of the rows through `row` alone.
    return staged_sum(start, count, 0, {stage<T>(width)}, [&](Index p) {
      const T term = a(row(p), j) * x[row(p)];
      return subtract ? -term : term;
    });
  }

  // Lists the blocks of four and the single columns in the order of the routine, then runs them.
  // For n = 11, forward gives blocks 0, 4 and singles 8, 9, 10, or with singles first 0, 1, 2 and
  // blocks 3, 7. Backward gives blocks 7, 3 and singles 2, 1, 0, or with singles first 10, 9, 8
  // and blocks 4, 0.
  template <class Visit>
  void visit(bool forward, bool singles_first, Visit block, Visit single) {
    const Index left = n % 4;
    std::vector<std::pair<bool, Index>> steps;
    if (forward) {
      if (singles_first) {
        for (Index j = 0; j < left; ++j) steps.push_back({false, j});
      }
      for (Index c = singles_first ? left : 0; c + 4 <= n; c += 4) steps.push_back({true, c});
      if (!singles_first) {
        for (Index j = n - left; j < n; ++j) steps.push_back({false, j});
      }
    } else {
      if (singles_first) {
        for (Index j = n - 1; j >= n - left; --j) steps.push_back({false, j});
      }
      // The index has to be signed: for n = 3 the first c is already negative, and the loop then
      // adds no block.
      for (Index c = (singles_first ? n - left : n) - 4; c >= 0; c -= 4) steps.push_back({true, c});
      if (!singles_first) {
        for (Index j = left - 1; j >= 0; --j) steps.push_back({false, j});
      }
    }
    for (const auto& [is_block, j] : steps) is_block ? block(j) : single(j);
  }

  void multiply() {
    // The product is formed in place, so each step must still find the old values it reads. A
    // plain upper column changes the rows above it, which are past their own turn when columns go
    // forward; a transposed upper column reads those rows and so has to go backward. The lower
    // triangle mirrors both.
    const bool forward = upper() == plain();
    // This one case goes by pairs of columns in place of blocks of four: n = 14 takes pairs 0 to
    // 10 and then the single columns 12 and 13.
    if (single_complex && plain() && upper() && !contiguous) {
      const Index n4 = n / 4 * 4;
      for (Index j = 0; j < n4; j += 2) multiply_pair(j);
      for (Index j = n4; j < n; ++j) multiply_single(j);
      return;
    }
    using Step = std::function<void(Index)>;
    // Step is named explicitly because the two lambdas have different types, while visit takes
    // both callbacks as one type.
    visit<Step>(
        forward, false, [&](Index c) { plain() ? multiply_block(c) : dot_block(c); },
        [&](Index j) { plain() ? multiply_single(j) : dot_single(j); });
  }

  void multiply_pair(Index j) {
    // Both old values are saved before any write, since x[j] is overwritten and the rows above
    // need the pair in one sum.
    const T v0 = x[j];
    const T v1 = x[j + 1];
    for (Index i = 0; i < j; ++i) x[i] = (a(i, j) * v0 + a(i, j + 1) * v1) + x[i];
    x[j] = d(j, v0) + a(j, j + 1) * v1;
    x[j + 1] = d(j + 1, v1);
  }

  // The four products are summed from the left and the old x[i] is added last, which rounds
  // differently from adding them to x[i] one at a time. The rows must lie outside the block, and v
  // must hold the block's old x.
  void multiply_rows(Index c, Index first, Index end, const std::array<T, 4>& v) {
    for (Index i = first; i < end; ++i) {
      x[i] = (((a(i, c) * v[0] + a(i, c + 1) * v[1]) + a(i, c + 2) * v[2]) + a(i, c + 3) * v[3]) + x[i];
    }
  }

  void multiply_block(Index c) {
    const std::array v = {x[c], x[c + 1], x[c + 2], x[c + 3]};
    // Here k names the column and also picks the factor v[k]; in dot_block the factor belongs to
    // the row instead.
    const auto p = [&](int r, int k) { return a(c + r, c + k) * v[k]; };
    const auto dk = [&](int k) { return d(c + k, v[k]); };
    if (upper()) {
      multiply_rows(c, 0, c, v);
      if (double_complex) {
        for (int k = 0; k < 4; ++k) {
          T sum = dk(k);
          for (int l = k + 1; l < 4; ++l) sum = sum + p(k, l);
          x[c + k] = sum;
        }
        return;
      }
      x[c] = contiguous || is_complex<T> ? ((p(0, 1) + p(0, 2)) + p(0, 3)) + dk(0)
                                         : ((dk(0) + p(0, 1)) + p(0, 2)) + p(0, 3);
      x[c + 1] = (dk(1) + p(1, 2)) + p(1, 3);
      x[c + 2] = dk(2) + p(2, 3);
      x[c + 3] = dk(3);
    } else {
      // Real types do the rows below the block first and complex types do them last. The values
      // agree either way, because both parts read the saved v and write different rows.
      if (!is_complex<T>) multiply_rows(c, c + 4, n, v);
      // Row k adds its products from the left and its diagonal last; row 2, for example, is (p(2,
      // 0) + p(2, 1)) + dk(2).
      for (int k = 0; k < 4; ++k) {
        T sum = k == 0 ? dk(0) : p(k, 0);
        for (int l = 1; l <= k; ++l) sum = sum + (l == k ? dk(k) : p(k, l));
        x[c + k] = sum;
      }
      if (is_complex<T>) multiply_rows(c, c + 4, n, v);
    }
  }

  void multiply_single(Index j) {
    // Every product needs the old x[j], which is already replaced when the diagonal is written
    // first.
    const T t = x[j];
    const bool diagonal_first = is_complex<T> && !upper();
    if (diagonal_first) x[j] = d(j, t);
    for (Index i = upper() ? 0 : j + 1; i < (upper() ? j : n); ++i) x[i] = x[i] + t * a(i, j);
    if (!diagonal_first) x[j] = d(j, t);
  }

  // Replaces four elements of x by the dot products of their columns. The products inside the
  // block form seeds, the rows outside it are added in lanes, and the order of the groups depends
  // on type, triangle, stride and diagonal. The rows outside still hold old values because
  // multiply visits the blocks in the matching direction.
  void dot_block(Index c) {
    const std::array v = {x[c], x[c + 1], x[c + 2], x[c + 3]};
    const auto p = [&](int q, int k) { return a(c + q, c + k) * v[q]; };
    const auto dk = [&](int k) { return d(c + k, v[k]); };
    const bool unit = diag == 'U';
    std::array<T, 4> seeds{};
    if (double_complex) {
      for (int k = 0; k < 4; ++k) {
        const int first = upper() ? 0 : k;
        const int last = upper() ? k : 3;
        // The terms go in row order with the diagonal at its own place: upper column 2 is (p(0, 2)
        // + p(1, 2)) + dk(2), and lower column 1 is (dk(1) + p(2, 1)) + p(3, 1).
        T sum = first == k ? dk(k) : p(first, k);
        for (int l = first + 1; l <= last; ++l) sum = sum + (l == k ? dk(k) : p(l, k));
        seeds[k] = sum;
      }
    } else if (!upper()) {
      seeds = {((dk(0) + p(1, 0)) + p(2, 0)) + p(3, 0), (dk(1) + p(2, 1)) + p(3, 1), dk(2) + p(3, 2), dk(3)};
    } else if (single_complex || !contiguous) {
      const bool diagonal_last = !unit && (single_complex || !contiguous);
      seeds[0] = dk(0);
      seeds[1] = single_complex && diagonal_last ? p(0, 1) + dk(1) : dk(1) + p(0, 1);
      seeds[2] = diagonal_last ? (p(0, 2) + p(1, 2)) + dk(2) : (dk(2) + p(0, 2)) + p(1, 2);
      seeds[3] = diagonal_last ? ((p(0, 3) + p(1, 3)) + p(2, 3)) + dk(3) : ((dk(3) + p(0, 3)) + p(1, 3)) + p(2, 3);
    } else {
      seeds = {dk(0), dk(1) + p(0, 1), (dk(2) + p(1, 2)) + p(0, 2),
               unit ? ((dk(3) + p(1, 3)) + p(2, 3)) + p(0, 3) : ((p(1, 3) + p(2, 3)) + dk(3)) + p(0, 3)};
    }
    const Index width = double_complex ? 2 : lanes<T>;
    std::array<T, 4> sums;
    for (int k = 0; k < 4; ++k) {
      if (!upper()) {
        sums[k] = lanes_of_rows(
            c + k, n - c - 4, seeds[k], [&](Index q) { return c + 4 + q; }, false, width);
      } else if (single_complex && !contiguous) {
        // The strided form walks away from the diagonal: for c = 4 the rows are 3, 2, 1, 0.
        sums[k] = lanes_of_rows(
            c + k, c, seeds[k], [&](Index q) { return c - 1 - q; }, false, width);
      } else if (single_complex) {
        // This sum starts from zero because the block's own products join it afterwards, some
        // before and some after the outer rows.
        sums[k] = lanes_of_rows(
            c + k, c, T{}, [&](Index q) { return q; }, false, width);
      } else {
        sums[k] = lanes_of_rows(
            c + k, c, seeds[k], [&](Index q) { return q; }, false, width);
      }
    }
    if (single_complex && contiguous && upper()) {
      T last;
      if (unit) {
        last = ((dk(3) + p(1, 3)) + p(2, 3)) + p(0, 3);
      } else if (trans == 'T') {
        // The letter matters even in grouping: T and the conjugate transpose pair the same four
        // products differently, and the rounding shows it.
        last = (dk(3) + p(1, 3)) + (p(0, 3) + p(2, 3));
      } else {
        last = (dk(3) + (p(1, 3) + p(2, 3))) + p(0, 3);
      }
      sums = {dk(0) + sums[0], (dk(1) + sums[1]) + p(0, 1), ((dk(2) + p(1, 2)) + sums[2]) + p(0, 2), last + sums[3]};
    }
    // Written back once all four sums are complete, so that no column reads a result of another.
    for (int k = 0; k < 4; ++k) x[c + k] = sums[k];
  }

  void dot_single(Index j) {
    T s = d(j, x[j]);
    if (!upper()) {
      for (Index i = j + 1; i < n; ++i) s = s + a(i, j) * x[i];
    } else if (single_complex && !contiguous) {
      for (Index i = j - 1; i >= 0; --i) s = s + a(i, j) * x[i];
    } else {
      for (Index i = 0; i < j; ++i) s = s + a(i, j) * x[i];
    }
    x[j] = s;
  }

  T solved(Index j, T s) const {
    if (diag == 'U') return s;
    const T divisor = a(j, j);
    if constexpr (is_complex<T>) {
      using W = std::conditional_t<is_single<T>, double, long double>;
      // Multiplies s by the conjugate of the divisor and then divides by its squared magnitude.
      // The first factor of each product is converted, so that the product itself is formed in W
      // and not in the narrow type.
      const W re = W{s.re} * divisor.re + W{s.im} * divisor.im;
      const W im = W{s.im} * divisor.re - W{s.re} * divisor.im;
      const W den = W{divisor.re} * divisor.re + W{divisor.im} * divisor.im;
      return {static_cast<RealOf<T>>(re / den), static_cast<RealOf<T>>(im / den)};
    } else {
      return s / divisor;
    }
  }

  void solve() {
    // The opposite of the direction in multiply: a solve needs the elements that are already
    // solved, where a product needs the ones still unchanged.
    const bool forward = upper() != plain();
    if (double_complex && !contiguous) {
      for (Index k = 0; k < n; ++k) {
        const Index j = forward ? k : n - 1 - k;
        plain() ? solve_single(j) : column_dot(j);
      }
      return;
    }
    using Step = std::function<void(Index)>;
    // Transposed solves take the leftover columns first and plain ones take them last.
    visit<Step>(
        forward, !plain(), [&](Index c) { plain() ? solve_block(c) : dot_solve_block(c); },
        [&](Index j) { plain() ? solve_single(j) : dot_solve_single(j); });
  }

  void solve_single(Index j) {
    // The division comes first, because the rest of the column has to be reduced by the solved
    // x[j].
    x[j] = solved(j, x[j]);
    for (Index i = upper() ? 0 : j + 1; i < (upper() ? j : n); ++i) x[i] = x[i] - a(i, j) * x[j];
  }

  void solve_block(Index c) {
    // `order` lists the columns of the block in the order they are subtracted. Each must be solved
    // already, which fixes the order of the solve_row calls; the lists differ only in rounding.
    const auto solve_row = [&](int r, std::vector<int> order) {
      T s = x[c + r];
      for (const int k : order) s = s - a(c + r, c + k) * x[c + k];
      x[c + r] = solved(c + r, s);
    };
    if (!upper()) {
      solve_row(0, {});
      solve_row(1, {0});
      solve_row(2, double_complex ? std::vector{0, 1} : std::vector{1, 0});
      solve_row(3, double_complex ? std::vector{0, 1, 2} : std::vector{2, 1, 0});
    } else {
      solve_row(3, {});
      solve_row(2, {3});
      solve_row(1, contiguous ? std::vector{3, 2} : std::vector{2, 3});
      solve_row(0, contiguous ? std::vector{3, 2, 1} : std::vector{2, 1, 3});
    }
    for (Index i = upper() ? 0 : c + 4; i < (upper() ? c : n); ++i) {
      // Unlike multiply_rows, each product is subtracted from x[i] on its own, without forming
      // their sum first.
      for (int k = 0; k < 4; ++k) x[i] = x[i] - a(i, c + k) * x[c + k];
    }
  }

  void dot_solve_single(Index j) {
    T s = x[j];
    if (upper()) {
      for (Index i = 0; i < j; ++i) s = s - a(i, j) * x[i];
    } else {
      for (Index i = n - 1; i > j; --i) s = s - a(i, j) * x[i];
    }
    x[j] = solved(j, s);
  }

  void dot_solve_block(Index c) {
    const Index width = double_complex ? 2 : lanes<T>;
    // Subtracts the rows outside the block in lanes, then those inside one by one, and stores the
    // result at once, since the next column's list refers to it. For a lower triangle the outer
    // rows run from the last one up: n = 14 and c = 6 give 13, 12, 11, 10.
    const auto finish = [&](int k, std::vector<int> order) {
      T s = upper() ? lanes_of_rows(
                          c + k, c, x[c + k], [](Index q) { return q; }, true, width)
                    : lanes_of_rows(
                          c + k, n - c - 4, x[c + k], [&](Index q) { return n - 1 - q; }, true, width);
      for (const int q : order) s = s - a(c + q, c + k) * x[c + q];
      x[c + k] = solved(c + k, s);
    };
    if (upper()) {
      finish(0, {});
      finish(1, {0});
      finish(2, {0, 1});
      finish(3, {0, 1, 2});
    } else {
      finish(3, {});
      finish(2, {3});
      finish(1, {3, 2});
      finish(0, {3, 2, 1});
    }
  }

  /// A column alone, its rows from the far end in pairs, four pairs to a step in two alternating sums.
  void column_dot(Index j) {
    const Index count = upper() ? j : n - 1 - j;
    const auto term = [&](Index p) {
      const Index i = upper() ? p : n - 1 - p;
      return a(i, j) * x[i];
    };
    T s = x[j];
    T other{};
    Index p = 0;
    for (; p + 8 <= count; p += 8) {
      for (const Index k : {0, 1}) s = s - term(p + k);
      for (const Index k : {2, 3}) other = other - term(p + k);
      for (const Index k : {4, 5}) s = s - term(p + k);
      for (const Index k : {6, 7}) other = other - term(p + k);
    }
    // Skipped when no full step ran: adding an untouched zero would turn a negative zero in s into
    // a positive one, and the test compares bits. With 11 rows, positions 0 to 7 are folded here
    // and 8 to 10 follow one by one.
    if (count >= 8) s = s + other;
    for (; p < count; ++p) s = s - term(p);
    x[j] = solved(j, s);
  }
};

TYPED_TEST(PackedTriangular, KeepsItsOrders) {
  using T = TypeParam;
  Random random;
  for (const Int inc : {1, -2}) {
    for (const Int n : {3, 4, 5, 11, 14, 26}) {
      for (const char uplo : {'U', 'L'}) {
        for (const char trans : letters<T>()) {
          for (const char diag : {'N', 'U'}) {
            SCOPED_TRACE(describe(inc, n, uplo, trans, diag));
            TriangularModel<T> model{uplo,    trans, diag, n, random.uniform<T>(n * (n + 1) / 2), random.uniform<T>(n),
                                     inc == 1};
            // A dominant diagonal keeps the solves in range.
            for (Index j = 0; j < n; ++j) model.ap[packed_place(uplo, n, j, j)] += from_real<T>(4);
            const Guarded<T> ap(model.ap, 8);
            const Guarded<T> product(spread(model.x, inc), 16);
            const Guarded<T> solution(spread(model.x, inc));
            tpmv<T>(&uplo, &trans, &diag, &n, ap.data(), product.data(), &inc);
            tpsv<T>(&uplo, &trans, &diag, &n, ap.data(), solution.data(), &inc);
            // Copied before multiply overwrites x, so that product and solve start from the same
            // vector.
            TriangularModel<T> solve = model;
            model.multiply();
            solve.solve();
            EXPECT_TRUE(same_bits(product, spread(model.x, inc)));
            EXPECT_TRUE(same_bits(solution, spread(solve.x, inc)));
          }
        }
      }
    }
  }
}

/// The complex solves divide in a wider format, with neither scaling nor a test for zero.
template <class T>
class ComplexPackedSolve : public ::testing::Test {};
TYPED_TEST_SUITE(ComplexPackedSolve, ComplexTypes);

TYPED_TEST(ComplexPackedSolve, DividesInAWiderRange) {
  using T = TypeParam;
  using R = RealOf<T>;
  // The squares leave the range of the element type in both directions: 2^200 and 2^-200 for
  // single precision, 2^1400 and 2^-1400 for double. A division carried out in that type would
  // overflow or vanish.
  const R big = std::ldexp(R{1}, is_single<T> ? 100 : 700);
  const R small = 1 / big;
  const Int n = 1;
  for (const Int inc : {1, 2}) {
    for (const R scale : {big, small}) {
      const T d{scale, scale};
      for (const char trans : {'N', 'C'}) {
        T x{3 * scale, 4 * scale};
        tpsv<T>("U", &trans, "N", &n, &d, &x, &inc);
        // The scale cancels. For N, (3 + 4i) / (1 + i) has the parts 7 / 2 and 1 / 2; for C the
        // divisor is 1 - i, which gives -1 / 2 and 7 / 2.
        EXPECT_TRUE(same_values(std::vector{x}, std::vector{trans == 'N' ? T{3.5, 0.5} : T{-0.5, 3.5}}));
      }
    }
    T x{1, 0};
    // A zero divisor makes both parts 0 / 0, hence NaN, and no error is expected.
    tpsv<T>("L", "N", "N", &n, ptr(T{}), &x, &inc);
    EXPECT_TRUE(std::isnan(x.re) && std::isnan(x.im));
  }
}

}  // namespace
}  // namespace ryn::test
