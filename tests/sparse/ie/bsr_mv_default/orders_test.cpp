// The orders and precisions that callers depend on, against scalar models on random data.
#include "sparse/ie/bsr_mv_default/call.h"
#include "sparse/ie/models.h"

namespace ryn::test {
namespace {

/// A term is a block element and the element of x that it meets.
template <class T>
struct Term {
  T a;
  T x;
  // This also selects the precision: conjugated terms are added in double, even for real types,
  // where conjugation changes no value.
  bool conjugated;

  /// A conjugated term is formed in double precision.
  auto value() const { return conjugated ? conj(as_double(a)) * as_double(x) : as_double(a * x); }
  T added_to(T sum) const { return conjugated ? from_double<T>(as_double(sum) + value()) : sum + a * x; }
};

template <class T>
using Terms = std::vector<Term<T>>;

/// `sum` plus the terms, in partial sums aligned in `lead` if there are stages.
template <class T>
T running_sum(T sum, const Terms<T>& terms, const Stages& stages = {}, const T* lead = nullptr) {
  // The signed count matches the signed index that the callback receives.
  const Index n = std::ssize(terms);
  const auto add = [&](T partial, Index k) { return terms[k].added_to(partial); };
  // `lead` is looked at only if there are stages, so its null default goes with an empty list.
  return staged_sum(n, add, stages, sum, stages.empty() ? 0 : leading_terms(lead, n, stages[0].block));
}

/// The terms are summed first, in double precision if any is conjugated.
template <class T>
T summed_first(T old, const Terms<T>& terms) {
  // Starting from zero rounds differently than starting from the old value. In single precision, 1
  // plus two terms of 2^-24 stays 1 when they are added one by one, but summed first they make
  // 2^-23, which survives.
  if (std::ranges::none_of(terms, &Term<T>::conjugated)) return old + running_sum(T{}, terms);
  decltype(as_double(old)) sum{};
  for (const auto& term : terms) sum += term.value();
  // The only rounding to T happens here, after the old value has joined the sum.
  return from_double<T>(sum + as_double(old));
}

// How the product of a contiguous row with x splits into partial sums. The order in which these
// are joined matters too, because floating-point addition is not associative: {2, 4, 1} and {4, 2,
// 1} can give different bits.
template <class T>
Stages dot_stages(bool conjugated) {
  if (conjugated) return stages_for<T>({}, {}, {{4, {2, 1}}}, {{8, {2, 4, 1}}});
  return stages_for<T>({{16, {8, 4, 2, 1}}}, {}, {{8, {2, 1}}}, {{8, {1}}});
}

// Members are initialized in the order of declaration, and x and y need `n`, `random` and
// `offset`, so these must stay ahead of them.
template <class T>
struct Problem {
  BlockMatrix<T> a;
  Int n = a.size;
  Random random{};
  std::size_t offset;
  Guarded<T> x{random.uniform<T>(a.rows * n), offset};
  // The offset of y is derived from that of x so that the two often differ in alignment: 0 gives
  // 16, 16 gives 0 and 20 gives 12, while 8 and 24 map to themselves.
  Guarded<T> y{random.uniform<T>(a.rows * n), (3 * offset + 16) % 32};
  // The initial y, which expect() restores before each product so that one problem can serve many
  // descriptors.
  std::vector<T> old = y.values();
  T alpha = random.uniform<T>();

  /// The terms [from, to) of row r of a block, or of its transpose, with segment j of x.
  Terms<T> line(Int position, bool transposed, bool conjugated, Int r, Int j, Int from = 0, Int to = -1) const {
    // A negative `to` stands for the end of the row, whereas zero gives no terms. The models rely
    // on this for the first row of a triangle.
    Terms<T> terms;
    for (Int k = from; k < (to < 0 ? n : to); ++k) {
      // A transposed line runs down column r of the stored block, but still meets x[j * n + k].
      terms.push_back({transposed ? a.at(position, k, r) : a.at(position, r, k), x[j * n + k], conjugated});
    }
    return terms;
  }

  /// `sum` plus row r of a whole block. Only contiguous rows have partial sums.
  T whole(T sum, Int position, bool transposed, bool conjugated, Int r, Int j, bool has_stages = true) const {
    const auto terms = line(position, transposed, conjugated, r, j);
    // Blocks of size 2 and 3 sum their own terms before they touch the running sum; other sizes
    // continue it.
    if (n == 2 || n == 3) return summed_first(sum, terms);
    // The line is contiguous if the blocks are stored by rows and not transposed, or stored by
    // columns and transposed.
    return running_sum(sum, terms, has_stages && a.by_columns == transposed ? dot_stages<T>(conjugated) : Stages{},
                       &x[j * n]);
  }

  /// Element e of the result must be model(e / n, e % n).
  void expect(Codes codes, const std::function<T(Int, Int)>& model, T beta = {}) {
    std::vector<T> expected;
    // With n = 3, element 7 is row 1 of block row 2.
    for (Int e = 0; e < a.rows * n; ++e) expected.push_back(model(e / n, e % n));
    std::ranges::copy(old, y.begin());
    // Alpha is passed even to products that ignore it. Those also keep the old y although beta is
    // zero by default, and their models start from `old` for that reason.
    multiply(codes, a, 0, a.rows, x.data(), y.data(), alpha, beta);
    EXPECT_TRUE(same_values(y, expected)) << codes;
  }
};

/// Calls body for sizes on both sides of every threshold, both layouts and each alignment, even off the elements'.
template <class T>
void for_each_problem(const BlockPattern& pattern, const std::function<void(Problem<T>&)>& body) {
  for (const Int size : {1, 2, 3, 4, 5, 8, 9, 19, 35}) {
    for (const bool by_columns : {false, true}) {
      // For single precision, 20 bytes is a multiple of 4 but not of 8; for double, 24 is a
      // multiple of 8 but not of 16. These offsets put complex vectors off their element size.
      for (const std::size_t offset : {0, 8, 16, is_single<T> ? 20 : 24}) {
        SCOPED_TRACE(describe("size", size, "by columns", by_columns, "offset", offset));
        Problem<T> p{.a{pattern, size, by_columns, 0}, .offset = offset};
        body(p);
      }
    }
  }
}

template <class T>
class DefaultBsrOrders : public ::testing::Test {};
TYPED_TEST_SUITE(DefaultBsrOrders, AllTypes);

TYPED_TEST(DefaultBsrOrders, RowSums) {
  using T = TypeParam;
  // Block row 0 holds five blocks, those at positions 1 and 3 on the diagonal. Block row 1 is
  // empty and still has to be scaled.
  for_each_problem<T>({{1, 0, 1, 0, 1}, {}}, [](Problem<T>& p) {
    const T beta = p.x[0];
    const auto result = [&](Int i, Int r, std::vector<Int> positions, bool in_pairs) {
      T sums[2] = {};
      for (const Int k : positions) {
        // In pairs, blocks 0 and 2 go to one sum and 1 and 3 to the other. Both are joined before
        // block 4, the odd one left, is added. Without pairs the second sum is still zero here.
        if (k == 4) sums[0] += sums[1];
        T& sum = sums[in_pairs ? k % 2 : 0];
        // The empty block row keeps a zero sum, so only beta times the old value remains.
        if (i == 0) sum = p.whole(sum, k, false, false, r, p.a.columns[k]);
      }
      return sums[0];
    };
    const auto finished = [&](Int i, Int r, T sum) { return scaled(p.alpha, sum, beta, p.old[i * p.n + r]); };
    const bool small = p.n == 2 || p.n == 3;
    const bool in_pairs = std::is_same_v<T, ComplexD> && small;
    // A general double product is free to group the terms of a larger block.
    if (small || !std::is_same_v<T, double>) {
      p.expect(
          {as_is, general},
          [&](Int i, Int r) {
            return finished(i, r, result(i, r, {0, 1, 2, 3, 4}, in_pairs));
          },
          beta);
    }
    // All five blocks lie on or above the diagonal, so the same terms enter as in the general
    // product, but never in pairs.
    p.expect(
        {as_is, block_triangular, upper},
        [&](Int i, Int r) {
          return finished(i, r, result(i, r, {0, 1, 2, 3, 4}, false));
        },
        beta);
    p.expect(
        {as_is, symmetric, full, unit},
        [&](Int i, Int r) {
          // The unit diagonal replaces blocks 1 and 3, and x joins once, after the other blocks
          // and before alpha is applied.
          return finished(i, r, result(i, r, {0, 2, 4}, false) + p.x[i * p.n + r]);
        },
        beta);
  });
}

TYPED_TEST(DefaultBsrOrders, TransposedAndMirroredBlocks) {
  using T = TypeParam;
  // The only block sits at block row 1, column 0. Transposed, it changes block row 0 alone;
  // mirrored, it serves both rows, each with the other's segment of x.
  for_each_problem<T>({{}, {0}}, [](Problem<T>& p) {
    for (const Int operation : {transpose, conj_transpose}) {
      const bool conjugated = operation == conj_transpose;
      p.expect({operation, general},
               [&](Int i, Int r) { return i == 0 ? p.whole(p.old[r], 0, true, conjugated, r, 1) : p.old[p.n + r]; });
      for (const Int type : {symmetric, hermitian}) {
        p.expect({operation, type}, [&](Int i, Int r) {
          const bool mirrored = i == 0;
          // For a Hermitian matrix exactly one of the two places is conjugated: the mirrored one
          // under the conjugate transpose, the stored one under the plain transpose.
          const bool takes_conjugate = type == symmetric ? conjugated : mirrored == conjugated;
          return p.whole(p.old[i * p.n + r], 0, mirrored, takes_conjugate, r, 1 - i, is_complex<T>);
        });
      }
    }
  });
}

TYPED_TEST(DefaultBsrOrders, ConjugatedBlockTriangleOfSizeTwoStartsFromY) {
  using T = TypeParam;
  const auto number = from_real<T>;
  const BlockMatrix<T> a({{0}}, 2, false, 0);
  const std::vector<T> x = {one<T>, one<T>};
  // The first column of the block is -2^60 and 1, the second 2^-30 and -1, and the transposed
  // product sums down each column.
  const std::vector<T> values = {number(-0x1p60F), number(0x1p-30F), one<T>, -one<T>};
  std::ranges::copy(values, a.values.begin());
  for (const Int type : {general, block_triangular}) {
    // Starting from y, 2^60 - 2^60 + 1 gives 1. With the block summed first, -2^60 + 1 rounds to
    // -2^60 in double and the result is 0. The second element, 1 + 2^-30 - 1, keeps 2^-30 in
    // double either way, while single precision would lose it.
    std::vector<T> y = {number(0x1p60F), one<T>};
    multiply({conj_transpose, type}, a, 0, 1, x.data(), y.data());
    // The first result shows the order, the second that nothing is rounded to single precision in between.
    const bool from_y = type == block_triangular && !std::is_same_v<T, ComplexD>;
    EXPECT_TRUE(same_values(y, std::vector{number(from_y ? 1 : 0), number(0x1p-30F)})) << type;
  }
}

/// Result r of a product with one triangle of a diagonal block.
template <class T>
T triangle_model(const Problem<T>& p, Codes c, Int r) {
  const bool transposed = c.operation != as_is, conjugated = c.operation == conj_transpose;
  // Transposing turns a stored lower triangle into an upper one, and the order of the sum follows
  // the triangle after that.
  const bool is_lower = (c.fill == lower) != transposed;
  const Int skip = c.diag == unit ? 1 : 0;
  // For r = 2 in a block of size 5 with a unit diagonal, the lower triangle takes elements 0 and
  // 1, the upper one 3 and 4. A stored diagonal adds element 2 to either.
  auto terms = p.line(0, transposed, conjugated, r, 0, is_lower ? 0 : r + skip, is_lower ? r + 1 - skip : p.n);
  // Only the transposed products add to the old y. The direct one starts from zero because beta is
  // zero.
  const T old = transposed ? p.old[r] : T{}, unit_term = c.diag == unit ? p.x[r] : T{};
  if (c.diag == non_unit && (p.n == 2 || p.n == 3)) {
    // The last row of a lower triangle of size 3 takes its diagonal term before the middle one.
    if (is_lower && r == 2) std::swap(terms[1], terms[2]);
    return summed_first(old, terms);
  }
  // The unit term comes last in a lower triangle but first in an upper one, and only the upper one
  // has partial sums, in both layouts.
  if (is_lower) return running_sum(old, terms) + unit_term;
  return running_sum(old + unit_term, terms, dot_stages<T>(conjugated), p.x.data() + r + skip);
}

TYPED_TEST(DefaultBsrOrders, Triangles) {
  using T = TypeParam;
  for_each_problem<T>({{0}}, [](Problem<T>& p) {
    // With an alpha of one the scaling adds no rounding, so the model can leave it out.
    p.alpha = one<T>;
    for (const Int operation : {as_is, transpose, conj_transpose}) {
      for (const Int fill : {lower, upper}) {
        for (const Int diag : {non_unit, unit}) {
          const Codes codes{operation, triangular, fill, diag};
          p.expect(codes, [&](Int, Int r) { return triangle_model(p, codes, r); });
        }
      }
    }
  });
}

/// `own` plus conjugated single complex terms, of which those in aligned groups are summed apart and added last.
template <class T>
T with_groups_last(T own, const Terms<T>& terms, Stage stage, const T* lead) {
  const Index n = std::ssize(terms);
  Index begin = 0;
  while (begin < n && reinterpret_cast<std::uintptr_t>(lead + begin) % (stage.block * sizeof(T)) != 0) ++begin;
  // With 11 terms, groups of 4 and the first aligned element at 2, the groups cover terms 2 to 9,
  // and `own` takes 0, 1 and 10. If no element is aligned, no group forms and all terms are added
  // in order.
  const Index grouped = (n - begin) / stage.block * stage.block;
  for (Index k = 0; k < n; ++k) own = k < begin || k >= begin + grouped ? terms[k].added_to(own) : own;
  return own + staged_sum(
                   grouped, [&](T sum, Index k) { return terms[begin + k].added_to(sum); }, {stage}, T{}, 0);
}

/// Result r of a product with a diagonal block that is completed from one triangle.
template <class T>
T completed_model(const Problem<T>& p, Codes c, Int r) {
  const bool is_symmetric = c.type == symmetric;
  const bool on_diagonal = is_symmetric && c.operation == conj_transpose;
  // Hermitian storage conjugates the terms on one side of the diagonal only, a symmetric matrix
  // either all terms or none.
  const bool below = is_symmetric ? on_diagonal : (c.fill == lower) == (c.operation == transpose);
  const bool above = is_symmetric ? on_diagonal : !below;
  // Terms before the diagonal come from the stored rows of a lower triangle, or from the columns
  // of an upper one. Those after it are the other way round.
  auto before = p.line(0, c.fill == upper, below, r, 0, 0, r);
  const auto after = p.line(0, c.fill == lower, above, r, 0, r + 1);
  if (c.diag == non_unit) before.push_back({p.a.at(0, r, r), p.x[r], on_diagonal});
  if (c.diag == non_unit && (p.n == 2 || p.n == 3)) {
    for (const auto& term : after) before.push_back(term);
    return summed_first(p.old[r], before);
  }
  const T own = running_sum(p.old[r], before) + (c.diag == unit ? p.x[r] : T{});
  // The groups are aligned in the output vector here, not in x.
  const T* const lead = p.y.data() + r + 1;
  if (std::is_same_v<T, ComplexF>) {
    if (above) return with_groups_last(own, after, is_symmetric ? Stage{2, {1}} : Stage{4, {2, 1}}, lead);
    // Unconjugated terms after the diagonal form a sum of their own that joins at the end.
    return own + running_sum(T{}, after, {{is_symmetric ? 8 : 4, {2, 1}}}, lead);
  }
  // Only real types get to continue the running sum past the diagonal, and for the symmetric type
  // only under the conjugate transpose.
  return is_complex<T> || (is_symmetric && !above) ? own + running_sum(T{}, after) : running_sum(own, after);
}

TYPED_TEST(DefaultBsrOrders, CompletedDiagonalBlocks) {
  using T = TypeParam;
  for_each_problem<T>({{0}}, [](Problem<T>& p) {
    for (const Int type : {symmetric, hermitian}) {
      for (const Int operation : {transpose, conj_transpose}) {
        for (const auto& [fill, diag] : {std::pair{lower, non_unit}, {upper, non_unit}, {lower, unit}, {upper, unit}}) {
          const Codes codes{operation, type, fill, diag};
          p.expect(codes, [&](Int, Int r) { return completed_model(p, codes, r); });
        }
      }
    }
  });
}

/// `sum` plus the term with alpha on its block element, or else on its element of x.
template <class T>
T add_scaled(T sum, Term<T> t, T alpha, bool on_element) {
  // Both forms are equal in exact arithmetic but round differently, so the model must follow the
  // grouping of the product.
  if (!t.conjugated) return sum + (on_element ? (alpha * t.a) * t.x : t.a * (alpha * t.x));
  const auto a = conj(as_double(t.a)), x = as_double(t.x), scale = as_double(alpha);
  return from_double<T>(as_double(sum) + (on_element ? (scale * a) * x : a * (scale * x)));
}

TYPED_TEST(DefaultBsrOrders, AlphaInDiagonalProducts) {
  using T = TypeParam;
  for_each_problem<T>({{0}}, [](Problem<T>& p) {
    for (const Int operation : {as_is, transpose, conj_transpose}) {
      for (const T beta : {T{}, p.x[0]}) {
        const bool transposed = operation != as_is, conjugated = operation == conj_transpose;
        // Real types take a separate path for the conjugate transpose if y is overwritten, and
        // there alpha goes onto the block element.
        const bool overwrites_real = conjugated && !is_complex<T> && is_zero(beta);
        const auto element = [&](Int, Int r) {
          return add_scaled(beta * p.old[r], {p.a.at(0, r, r), p.x[r], conjugated}, p.alpha,
                            !conjugated || overwrites_real);
        };
        const auto row = [&](Int, Int r) {
          const auto terms = p.line(0, transposed, conjugated, r, 0);
          // Contiguous lines are summed as dot products and scaled once at the end. Otherwise the
          // block is applied column by column to beta * y, with alpha on the element of x.
          if (p.a.by_columns == transposed) {
            return scaled(p.alpha, running_sum(T{}, terms, dot_stages<T>(conjugated), p.x.data()), beta, p.old[r]);
          }
          T sum = beta * p.old[r];
          // Only the first column follows the real overwriting path; the later ones are added as
          // usual.
          for (Int k = 0; k < p.n; ++k) sum = add_scaled(sum, terms[k], p.alpha, k == 0 && overwrites_real);
          return sum;
        };
        p.expect({operation, diagonal}, element, beta);
        p.expect({operation, block_diagonal}, row, beta);
      }
    }
  });
}

}  // namespace
}  // namespace ryn::test
