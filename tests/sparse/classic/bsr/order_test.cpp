// The orders of summation of the block products, against scalar models on data that round.
#include "sparse/classic/bsr/block_matrix.h"

namespace ryn::test {
namespace {

// Holds both diagonal and both off-diagonal blocks, once each. `start` draws x and y with 2 * lb
// elements, so a pattern passed to it must keep to two block rows and two block columns.
const Pattern full = {{0, 1}, {0, 1}};
const std::vector<Int> orders = {1, 2, 3, 4, 5, 6, 7, 11, 21, 26};

// A test calls `start` first, which sets the order and draws the operands. The helpers then add to
// y in place what the kernel should produce, one rounding after another, and the test compares y
// with the kernel's result for old_y. As y is used up by the model, each product needs a `start`
// of its own.
template <class T>
class BlockOrder : public ::testing::Test {
 protected:
  using Terms = std::vector<T>;
  using Element = std::function<T(Index, Index)>;
  static constexpr char type = by_type<T>('s', 'd', 'c', 'z');

  static inline const Stages running = by_type<T>(Stages{{16, {8, 4, 2, 1}}}, Stages{{16, {4, 8, 2, 1}}, {4, {2, 1}}},
                                                  Stages{{8, {2, 1}}}, Stages{{8, {1}}});
  // For a line within a diagonal block that is summed from zero and then added to y in one step.
  // `running` serves sums that begin with the present element of y instead.
  static inline const Stages in_diagonal =
      by_type<T>(Stages{{16, {8, 4, 2, 1}}, {8, {4, 2, 1}}}, Stages{{16, {4, 2, 1}}, {4, {2, 1}}}, Stages{{8, {2, 1}}},
                 Stages{{4, {1}}});

  /// Makes a matrix and its operands; y then becomes the model's result.
  BlockMatrix<T> start(const BlockKernel& kernel, Int order, const Pattern& pattern = full) {
    lb = order;
    x = random.uniform<T>(2 * lb);
    // The model overwrites y, while old_y keeps the same start values as input for the kernel.
    y = old_y = random.uniform<T>(2 * lb);
    return {kernel.base(), order, pattern, [&](Index, Index) { return random.uniform<T>(); }};
  }

  // The returned function refers to `a` without copying it, so the matrix must outlive it.
  // Transposing swaps the indices within the block only; the caller has to swap the block offsets
  // i and j itself.
  static Element block(const BlockMatrix<T>& a, Index p, bool transposed = false, bool conjugated = false) {
    return [=, &a](Index r, Index c) { return conj_when(conjugated, transposed ? a.at(p, c, r) : a.at(p, r, c)); };
  }

  /// The terms of row r with the elements of x from j on. Alpha goes to 'a', to 'x', or nowhere.
  Terms terms(const Element& a, Index r, Index j, char scaled, Index first = 0, Index past = -1) const {
    Terms result;
    for (Index c = first; c < (past < 0 ? lb : past); ++c) {
      // (alpha * a) * x and a * (alpha * x) can round differently, so the place of alpha is part
      // of the order under test.
      result.push_back((scaled == 'a' ? alpha * a(r, c) : a(r, c)) * (scaled == 'x' ? alpha * x[j + c] : x[j + c]));
    }
    return result;
  }

  // Six paired terms start from (p0 + p1) + (p2 + p3), and p4 and p5 follow. Fewer than four terms
  // are not paired. The reversal comes first, so it also decides which terms would form the pairs.
  static T short_sum(Terms p, bool paired, bool backwards = false) {
    if (backwards) std::ranges::reverse(p);
    if (!paired || p.size() < 4) return staged_sum(p, {});
    return staged_sum(Terms(p.begin() + 4, p.end()), {}, (p[0] + p[1]) + (p[2] + p[3]));
  }

  // The old element of y is the start value of the sum, so the terms round against it. Compare
  // `add_sums`, which finishes the sum on its own, scales it by alpha once and touches y with a
  // single addition.
  void add_terms(const Element& a, Index i, Index j, char scaled, const Stages& stages = {}) {
    for (Index r = 0; r < lb; ++r) y[i + r] = staged_sum(terms(a, r, j, scaled), stages, y[i + r]);
  }

  void add_sums(const Element& a, Index i, Index j, bool paired, bool backwards = false) {
    for (Index r = 0; r < lb; ++r) y[i + r] += alpha * short_sum(terms(a, r, j, 0), paired, backwards);
  }

  /// A diagonal block by its lines: own(l, k) adds to row l, and other(l, k) to row k.
  void add_lines(const Element& own, const Element& other, Index i, bool after, const Element& diagonal, bool singly) {
    for (Index l = 0; l < lb; ++l) {
      const Index first = after ? l + 1 : 0;
      const Index past = after ? lb : l;
      for (Index k = first; k < past; ++k) y[i + k] += other(l, k) * (alpha * x[i + l]);
      const Terms line = terms(own, l, i, 'a', first, past);
      y[i + l] = singly ? staged_sum(line, {}, y[i + l]) : y[i + l] + staged_sum(line, in_diagonal);
      // An empty function stands for a matrix without a diagonal, as in the skew case, and skips
      // this step.
      if (diagonal) y[i + l] += (alpha * diagonal(l, l)) * x[i + l];
    }
  }

  /// Which uses of a stored element of a mirrored matrix take its conjugate.
  struct Conjugated {
    bool direct = false;
    bool mirrored = false;
    bool diagonal = false;
  };

  // Op 2 conjugates all three uses. A Hermitian matrix conjugates just one triangle otherwise:
  // with op 1 the elements used in place, with op 0 their mirror images, and in neither case the
  // diagonal.
  static Conjugated conjugated_by(Int op, bool hermitian) {
    return {op == 2 || (hermitian && op == 1), op == 2 || (hermitian && op == 0), op == 2};
  }

  /// The one-column product with a mirrored matrix.
  void add_mirrored(const BlockMatrix<T>& a, bool lower, Conjugated uses, bool skew) {
    Stages stages = running;
    if (type == 'z' && a.base == 0 && uses.mirrored) stages.push_back({2, {1}});
    a.for_each_block([&](Index p, Index i, Index j) {
      // Element (r, c) of the mirror image comes from the stored element (c, r), negated for a
      // skew matrix.
      const Element image = [&](Index r, Index c) {
        return skew ? -a.at(p, c, r) : conj_when(uses.mirrored, a.at(p, c, r));
      };
      const Element direct = block(a, p, false, uses.direct);
      const Element diagonal = skew ? nullptr : block(a, p, false, uses.diagonal);
      if (i == j && a.base == 0) {
        add_lines(
            direct, [&](Index l, Index k) { return image(k, l); }, i, !lower, diagonal, false);
      } else if (i == j) {
        // One-based blocks are stored by columns, so a line is a column here and the roles swap:
        // its sum belongs to the mirror image, and the scattered part is the direct one. The side
        // swaps too. In a lower triangle, row l has its elements before the diagonal, but column l
        // has them after it.
        add_lines(image, block(a, p, true, uses.direct), i, lower, diagonal, skew);
      } else if ((j < i) == lower) {
        // A block in the chosen triangle acts twice, first in place and then as its mirror image
        // at (j, i). Alpha changes sides between the two uses. Blocks of the other triangle
        // contribute nothing.
        add_terms(direct, i, j, a.base == 0 ? 'a' : 'x');
        add_terms(image, j, i, a.base == 0 ? 'x' : 'a', stages);
      }
    });
  }

  void add_small_symmetric(const BlockMatrix<T>& a, Index p, Index i, Index j) {
    const bool single = type == 's';
    if (lb > 4 && !single) {
      add_terms(block(a, p), i, j, a.base == 0 ? 'a' : 'x');
    } else {
      // Single precision pairs from order 4 on with base 0, but from order 5 on with base 1: lb +
      // 1 - base is 5 for order 4 in the first case and 4 in the second.
      add_sums(block(a, p), i, j, single && lb + 1 - a.base > 4, type == 'z' && lb == 4 && a.base == 1);
    }
    if (lb > 4 && a.base == 0) return add_terms(block(a, p, true), j, i, 'x');
    add_sums(block(a, p, true), j, i, single && a.base == 1, type == 'z' && lb == 4 && a.base == 0);
  }

  /// line(l, k) is the stored element for l <= k.
  void add_small_diagonal(const Element& line, Index i) {
    for (Index r = 0; r < lb; ++r) {
      if (lb <= 4) {
        // The min and max unfold the stored half into a full row, so these small orders need no
        // scattering to other rows.
        Terms p = terms([&](Index l, Index k) { return line(std::min(l, k), std::max(l, k)); }, r, i, 0);
        // Puts the diagonal term last: row 0 adds terms 2, 1, 0, row 1 adds 0, 2, 1, and row 2
        // keeps its order.
        if (lb == 3) std::swap(p[r], p[2]);
        y[i + r] += alpha * short_sum(p, type == 's');
        continue;
      }
      // An inner row holds back its last term and adds it together with the diagonal one. For lb =
      // 5, row 1 adds terms 2 and 3 singly and then alpha * (term 4 + term 1), while rows 0 and 4
      // add their diagonal alone.
      const bool joined = r > 0 && r < lb - 1;
      for (Index k = r + 1; k < lb; ++k) y[i + k] += (alpha * x[i + r]) * line(r, k);
      y[i + r] = staged_sum(terms(line, r, i, 'a', r + 1, joined ? lb - 1 : lb), {}, y[i + r]);
      y[i + r] +=
          joined ? alpha * (line(r, lb - 1) * x[i + lb - 1] + line(r, r) * x[i + r]) : (alpha * line(r, r)) * x[i + r];
    }
  }

  /// The sum of row r over all blocks, in the general kernels of orders 2 to 6.
  T sum_of_blocks(const BlockMatrix<T>& a, Index r) {
    const auto tree = by_type<T>(Stage{8, {4, 2, 1}}, Stage{4, {2, 1}}, Stage{4, {2, 1}}, Stage{2, {1}});
    const Index count = a.position(1);
    // Zero-based kernels take whole groups of blocks first: of 75 blocks, 72 with a group of 8 or
    // 4 and 74 with a group of 2. The remainder, and all blocks with base 1, go into the sum one
    // by one.
    const Index in_lanes = a.base == 0 ? count / tree.block * tree.block : 0;
    T sum{};
    Terms run;
    for (Index p = 0; p < count; ++p) {
      const Terms products = terms(block(a, p), r, (a.columns[p] - a.base) * lb, 0);
      if (p >= in_lanes) {
        const bool unsummed = type == 'd' && lb == 2 && a.base == 1;
        sum = unsummed ? staged_sum(products, {}, sum) : sum + short_sum(products, type == 's');
        continue;
      }
      run.push_back(short_sum(products, false));
      // Complex kernels of orders 5 and 6 close a run after 64 blocks. With 75 blocks, ComplexF
      // has runs of 64 and 8 before the last three. 64 is a multiple of either complex group size,
      // so no group is cut.
      if (p == in_lanes - 1 || (is_complex<T> && lb > 4 && run.size() == 64)) {
        sum = staged_sum(std::exchange(run, {}), {tree}, sum);
      }
    }
    return sum;
  }

  void expect_product(const BlockKernel& kernel, const BlockMatrix<T>& a, Selectors with) {
    EXPECT_TRUE(same_values(a.multiply(kernel, with, alpha, {a.base, 2 * lb, 1, x}, {a.base, 2 * lb, 1, old_y}), y))
        << describe("selectors", with.op, with.uplo, with.diag);
  }

  // Must be declared before alpha, whose initializer draws from it.
  Random random;
  T alpha = random.uniform<T>();
  Index lb = 0;
  Terms x;
  Terms y;
  Terms old_y;
};
TYPED_TEST_SUITE(BlockOrder, AllTypes);

TYPED_TEST(BlockOrder, GeneralTimesVector) {
  for_each_case<TypeParam>("gemv", {1, 2, 3, 4, 5, 6, 7, 10}, [&](const BlockKernel& kernel, Int lb) {
    // 3 blocks stay below the larger groups, 11 leave a remainder, and 75 go past the limit of 64
    // in `sum_of_blocks`.
    for (const Int count : {3, 11, 75}) {
      Pattern pattern(2);
      for (Int p = 0; p < count; ++p) pattern[0].push_back(p % 2);
      const auto a = this->start(kernel, lb, pattern);
      const auto beta = this->random.template uniform<TypeParam>();
      // The kernel is called for block row 1 alone, so beta applies to the first lb elements, and
      // the rest of y has to come back as it was.
      for (Index r = 0; r < lb; ++r) this->y[r] *= beta;
      if (lb >= 2 && lb <= 6) {
        for (Index r = 0; r < lb; ++r) this->y[r] += this->alpha * this->sum_of_blocks(a, r);
      } else {
        a.for_each_block([&](Index p, Index i, Index j) { this->add_terms(this->block(a, p), i, j, "ax"[a.base]); });
      }
      EXPECT_TRUE(same_values(a.multiply(kernel, 1, 1, this->alpha, this->x, beta, this->old_y), this->y)) << count;
    }
  });
}

TYPED_TEST(BlockOrder, SymmetricTimesVector) {
  for_each_case<TypeParam>("__mvout", orders, [&](const BlockKernel& kernel, Int lb) {
    const bool lower = kernel.is("nsln");
    // For orders 5 and 6, a lower triangle with base 0 or an upper one with base 1 gets a pattern
    // without diagonal blocks, so this test demands no particular order of summation there.
    const bool diagonal_is_free = (lb == 5 || lb == 6) && lower == (kernel.base() == 0);
    const auto a = this->start(kernel, lb, diagonal_is_free ? Pattern{{1}, {0}} : full);
    if (lb >= 2 && lb <= 6) {
      a.for_each_block([&](Index p, Index i, Index j) {
        if (i == j) this->add_small_diagonal(this->block(a, p, lower), i);
        if (lower ? j < i : j > i) this->add_small_symmetric(a, p, i, j);
      });
    } else {
      this->add_mirrored(a, lower, {}, false);
    }
    EXPECT_TRUE(same_values(a.multiply(kernel, 1, 2, this->alpha, this->x, {}, this->old_y), this->y));
  });
}

TYPED_TEST(BlockOrder, MirroredWithOneColumn) {
  using Conjugated = typename TestFixture::Conjugated;
  for (const std::string_view kind : {"mmsym", is_complex<TypeParam> ? "mmher" : "mmsym", "mmskew"}) {
    for_each_case<TypeParam>(kind, {3, 7, 11, 21, 26}, [&](const BlockKernel& kernel, Int lb) {
      for (const Int uplo : {0, 1}) {
        const bool skew = kind == "mmskew";
        // The skew kernels take a single selector, which `multiply` fills from `op`, so the
        // triangle has to travel in `op`.
        for (const Int op : skew ? std::vector<Int>{uplo} : std::vector<Int>{0, 1, 2}) {
          const auto a = this->start(kernel, lb);
          const Conjugated uses = skew ? Conjugated{} : TestFixture::conjugated_by(op, kind == "mmher");
          this->add_mirrored(a, uplo == 1, uses, skew);
          this->expect_product(kernel, a, {op, uplo, 1});
        }
      }
    });
  }
}

TYPED_TEST(BlockOrder, GeneralWithOneColumn) {
  constexpr char type = TestFixture::type;
  for_each_case<TypeParam>("mmgen", orders, [&](const BlockKernel& kernel, Int lb) {
    auto a = this->start(kernel, lb);
    const bool small = lb >= 2 && lb <= 4 - a.base;
    const Stages chains = type == 'z' ? Stages{} : type == 'c' ? Stages{{4, {2, 1}}} : Stages{{2, {1}}};
    a.for_each_block([&](Index p, Index i, Index j) {
      const auto block = this->block(a, p);
      if (!small) return a.base == 0 ? this->add_terms(block, i, j, 'a', chains) : this->add_terms(block, i, j, 'x');
      // The order 4 kernel of ComplexF differs from the other small ones: alpha goes to the
      // elements before they are summed as a tree, and the finished sum enters y in one addition.
      if (type != 'c' || lb != 4) return this->add_sums(block, i, j, type == 's');
      for (Index r = 0; r < lb; ++r) this->y[i + r] += tree_sum(this->terms(block, r, j, 'a'), {2, 1});
    });
    this->expect_product(kernel, a, {1});

    a = this->start(kernel, lb);
    a.for_each_block([&](Index p, Index i, Index j) {
      const auto block = this->block(a, p, true, true);
      if (a.base == 0) return this->add_terms(block, j, i, 'x');
      small ? this->add_sums(block, j, i, false) : this->add_terms(block, j, i, 'a', this->running);
    });
    this->expect_product(kernel, a, {2});
  });
}

TYPED_TEST(BlockOrder, TriangleWithOneColumn) {
  for_each_case<TypeParam>("mmtr", {3, 7, 8, 9, 15, 16, 17, 20, 21}, [&](const BlockKernel& kernel, Int lb) {
    // The three bits are transposition, lower triangle and unit diagonal: 5 is a transposed upper
    // triangle with a unit diagonal.
    for (Int bits = 0; bits < 8; ++bits) {
      const bool transposed = bits % 2 != 0;
      const bool lower = bits / 2 % 2 != 0;
      const Index unit = bits / 4;
      const auto a = this->start(kernel, lb);
      const bool by_rows = (a.base == 0) != transposed;
      const char scaled = by_rows ? 'a' : 'x';
      a.for_each_block([&](Index p, Index i, Index j) {
        const auto block = this->block(a, p, transposed);
        const bool inside = lower ? j < i : j > i;
        if (inside && transposed) this->add_terms(block, j, i, scaled, this->running);
        if (inside && !transposed) this->add_terms(block, i, j, scaled);
        if (i != j) return;
        const bool left_of_diagonal = lower != transposed;  // Where row r of the block of op(A) lies.
        for (Index r = 0; r < lb; ++r) {
          // For lb = 3 and r = 1, the columns are 0 to 1 on the left and 1 to 2 on the right. A
          // unit diagonal leaves out column 1. `past` reaches 0 at the lowest, so `terms` never
          // takes it for its default.
          const Index first = left_of_diagonal ? 0 : r + unit;
          const Index past = left_of_diagonal ? r + 1 - unit : lb;
          const auto terms = this->terms(block, r, i, scaled, first, past);
          this->y[i + r] = staged_sum(terms, by_rows ? this->running : Stages{}, this->y[i + r]);
        }
        for (Index r = 0; r < lb && unit == 1; ++r) this->y[i + r] += this->alpha * this->x[i + r];
      });
      this->expect_product(kernel, a, {transposed ? 0 : 1, lower ? 1 : 0, unit == 1 ? 0 : 1});
    }
  });
}

/// Every term goes into C by itself in storage order, also where rows or columns of C share their storage.
TYPED_TEST(BlockOrder, SymmetricWithSeveralColumns) {
  using T = TypeParam;
  constexpr Int n = 37;
  for_each_case<T>("mmsym", {3}, [&](const BlockKernel& kernel, Int lb) {
    for (const bool overlapping : {false, true}) {
      const auto a = this->start(kernel, lb);
      const Operand<T> b(a.base, a.rows(), n, this->random.template uniform<T>(a.rows() * n));
      Operand<T> c = b;
      // With a leading dimension of 2, the rows of C overlap for base 0 and the columns for base
      // 1. The storage was sized for the larger one, so offsets stay within it.
      if (overlapping) c.ld = 2;
      const auto result = a.multiply(kernel, {0, 0, 1}, this->alpha, b, c);
      const auto add = [&](Index to, Index from, Index k, T element) {
        c(to, k) += (this->alpha * element) * b(from, k);
      };
      a.for_each_block([&](Index p, Index i, Index j) {
        for (Index e = 0; e < 2 * lb * lb && j >= i; ++e) {
          const Index line = e / lb % lb;
          const Index place = i == j ? (line + 1 + e) % lb : e % lb;  // Ends with the diagonal.
          const auto [r, s] = a.base == 0 ? std::pair{line, place} : std::pair{place, line};
          // An off-diagonal block is walked twice, first for the direct product and again for its
          // mirror image. A diagonal block needs one walk, which makes both additions for an
          // element at once.
          const bool second_pass = e >= lb * lb;
          if (i == j && (second_pass || s < r)) continue;
          for (Index k = 0; k < n; ++k) {
            if (!second_pass) add(i + r, j + s, k, a.at(p, r, s));
            if (second_pass || (i == j && r != s)) add(j + s, i + r, k, a.at(p, r, s));
          }
        }
      });
      EXPECT_TRUE(same_values(result, c.values)) << overlapping;
    }
  });
}

}  // namespace
}  // namespace ryn::test
