// Every block product against a dense one on exact data, with NaN in all that must not be read.
#include "sparse/classic/bsr/block_matrix.h"

namespace ryn::test {
namespace {

/// Unsorted, with an empty row, a row without a diagonal block, and blocks that are stored twice.
const Pattern pattern = {{3, 0, 1, 0}, {}, {0, 3, 1, 0}, {3, 2}};
const std::vector<Int> orders = {1, 2, 3, 4, 5, 6, 9};

/// What a kernel makes of the stored elements.
struct Meaning {
  // Elements for which this is false are stored as NaN, so a kernel that reads one by mistake
  // spoils its result. It must therefore agree with what `enter` adds.
  std::function<bool(Index, Index)> reads;

  /// Adds to a dense matrix what is stored at (i, j), which is NaN where it is not read.
  std::function<void(Dense&, Index, Index, Wide)> enter;
  // Starts the dense matrix as the identity, also in rows without any stored block.
  bool identity = false;
};

Wide conjugated_if(bool conjugate, Wide a) { return conjugate ? std::conj(a) : a; }
// Only 1 selects the lower triangle; 0, 2 and -1 all mean the upper one. The diagonal belongs to
// neither.
bool inside(Int uplo, Index i, Index j) { return uplo == 1 ? j < i : j > i; }

// Op 1 is the matrix itself, 0 its transpose and 2 its conjugate transpose.
Meaning general(Int op) {
  return {[](Index, Index) { return true; },
          [=](Dense& m, Index i, Index j, Wide a) { (op == 1 ? m(i, j) : m(j, i)) += conjugated_if(op > 1, a); }};
}

// With a selector other than 1, nothing stored is read and the matrix is the identity. The
// explicit 0 keeps unread NaN out of the sum.
Meaning diagonal(Int diag) {
  return {[=](Index i, Index j) { return diag == 1 && i == j; },
          [=](Dense& m, Index i, Index j, Wide a) { m(i, j) += diag == 1 && i == j ? a : 0; }, diag != 1};
}

Meaning mirrored(Selectors with, bool hermitian, Wide sign = 1) {
  return {[=](Index i, Index j) { return i == j ? with.diag != 0 : inside(with.uplo, i, j); },
          [=](Dense& m, Index i, Index j, Wide a) {
            if (i == j && with.diag != 0) m(i, i) += conjugated_if(with.op == 2, a);
            // Has to come before the additions, because elements outside the triangle are NaN.
            if (!inside(with.uplo, i, j)) return;
            m(i, j) += conjugated_if(with.op == 2 || (hermitian && with.op == 1), a);
            m(j, i) += sign * conjugated_if(with.op == 2 || (hermitian && with.op == 0), a);
          }};
}

Meaning triangular(Selectors with) {
  return {[=](Index i, Index j) { return i == j ? with.diag == 1 : inside(with.uplo, i, j); },
          [=](Dense& m, Index i, Index j, Wide a) {
            // The unit is added once per stored diagonal block, not once per row. With `pattern`,
            // the first block row stores its diagonal block twice and gets 2, the second and third
            // have none and get 0, and the last gets 1.
            if (i == j) m(i, i) += with.diag == 1 ? a : 1;
            if (inside(with.uplo, i, j)) (with.op == 1 ? m(i, j) : m(j, i)) += a;
          }};
}

template <class T>
class BlockProduct : public ::testing::Test {
 protected:
  // The element function runs once per stored block, so the two copies of a repeated block hold
  // different values and a kernel that dropped one of them would be noticed.
  BlockMatrix<T> stored(const BlockKernel& kernel, Int lb, const Meaning& meaning) {
    return {kernel.base(), lb, pattern,
            [&](Index i, Index j) { return meaning.reads(i, j) ? random.small<T>() : poison<T>(); }};
  }

  /// The matrix that the block rows from `first` on stand for.
  static Dense dense(const BlockMatrix<T>& a, const Meaning& meaning, Index first = 0) {
    Dense m = meaning.identity ? Dense::identity(a.rows()) : Dense{a.rows(), a.rows()};
    a.for_each_block([&](Index p, Index i, Index j) {
      // Skips whole block rows before `first`. Repeated blocks add up, as `enter` only ever adds.
      for (Index e = 0; e < a.lb * a.lb && i >= first * a.lb; ++e) {
        meaning.enter(m, i + e / a.lb, j + e % a.lb, wide(a.at(p, e / a.lb, e % a.lb)));
      }
    });
    return m;
  }

  void check(const BlockKernel& kernel, Int lb, Selectors with, const Meaning& meaning, bool one_column = false) {
    const auto a = stored(kernel, lb, meaning);
    const Dense m = wide(alpha) * dense(a, meaning);
    // Order 2 is tried with 39 columns and the other orders with 2, besides the single column.
    for (const Int n : {1, lb == 2 ? 39 : 2}) {
      if (n > 1 && one_column) continue;
      SCOPED_TRACE(describe("selectors", with.op, with.uplo, with.diag, "columns", n));
      const Operand<T> b(a.base, a.rows(), n, random.small<T>(a.rows() * n));
      const Operand<T> c(a.base, a.rows(), n, random.small<T>(a.rows() * n));
      const Operand<T> wanted(a.base, a.rows(), n, rounded<T>((c.dense() + m * b.dense()).values));
      // The cut at 2 runs the kernel on two slices of two block rows, so the second starts from
      // pointers, values and operands in the middle. `wanted` has the same poison in its gaps as
      // `c`, which also reveals writes between the columns or rows.
      EXPECT_TRUE(same_values(a.multiply(kernel, with, alpha, b, c, 2), wanted.values));
    }
  }

  Random random;
  // The small integer parts keep the products exact, so the comparison needs no tolerance.
  T alpha = rounded<T>(Wide{2, -3});
};
TYPED_TEST_SUITE(BlockProduct, AllTypes);

TYPED_TEST(BlockProduct, GeneralTimesVector) {
  using T = TypeParam;
  for_each_case<T>("gemv", orders, [&](const BlockKernel& kernel, Int lb) {
    const auto a = this->stored(kernel, lb, general(1));
    const auto x = this->random.template small<T>(a.rows());
    const auto product = this->dense(a, general(1)) * widened(x);
    // A negative zero has to count as zero. In that case y is filled with NaN, which must be
    // overwritten rather than multiplied by beta.
    for (const T beta : {-T{}, rounded<T>(Wide{-2, 1})}) {
      const auto y = is_zero(beta) ? std::vector<T>(a.rows(), poison<T>()) : this->random.template small<T>(a.rows());
      auto wanted = widened(y);
      // Block rows 2 to 3, counted from 1, are rows lb to 3 * lb - 1. The first of them is empty,
      // so there the result is just beta times y.
      for (Index i = lb; i < 3 * lb; ++i) {
        wanted[i] = wide(this->alpha) * product[i] + (is_zero(beta) ? 0 : wide(beta) * wanted[i]);
      }
      EXPECT_TRUE(same_values(a.multiply(kernel, 2, 3, this->alpha, x, beta, y), wanted));
    }
    const T infinite = from_real<T>(std::numeric_limits<RealOf<T>>::infinity());
    // Block row 2 is empty. Kernels of orders 2 to 6 multiply their finished sum by alpha, and
    // infinity times zero is NaN. The others apply alpha to single terms, of which there are none,
    // so y stays finite.
    EXPECT_EQ(is_nan(a.multiply(kernel, 2, 2, infinite, x, one<T>, x)[lb]), lb >= 2 && lb <= 6);
  });
}

TYPED_TEST(BlockProduct, SymmetricTimesVector) {
  using T = TypeParam;
  for_each_case<T>("__mvout", orders, [&](const BlockKernel& kernel, Int lb) {
    const Meaning meaning = mirrored({0, kernel.is("nsln"), 1}, false);
    const auto a = this->stored(kernel, lb, meaning);
    const Operand<T> x(1, a.rows(), 1, this->random.template small<T>(a.rows()));
    for (const Int first : {1, 3}) {
      // x is also the starting y. When a lower triangle starts at block row 3, its mirror images
      // still reach the first two block rows, so the whole vector is compared.
      const Dense wanted = x.dense() + wide(this->alpha) * this->dense(a, meaning, first - 1) * x.dense();
      EXPECT_TRUE(same_values(a.multiply(kernel, first, 4, this->alpha, x.values, {}, x.values), wanted.values));
    }
  });
}

TYPED_TEST(BlockProduct, General) {
  for_each_case<TypeParam>("mmgen", orders, [&](const BlockKernel& kernel, Int lb) {
    for (const Int op : {0, 1, 2}) this->check(kernel, lb, {op}, general(op));
    // One-based kernels take a negative selector for the conjugate transpose as well.
    if (kernel.base() == 1) this->check(kernel, lb, {-1}, general(2));
  });
}

TYPED_TEST(BlockProduct, DiagonalAndSkewSymmetric) {
  for (const Int selector : {1, 2}) {
    for_each_case<TypeParam>("mmdiag", {1, 2, 9}, [&](const BlockKernel& kernel, Int lb) {
      this->check(kernel, lb, {selector}, diagonal(selector), kernel.base() == 1);
    });
    for_each_case<TypeParam>("mmskew", {1, 2, 9}, [&](const BlockKernel& kernel, Int lb) {
      // The single selector of a skew kernel names the triangle, hence its place as `op` in the
      // call and as `uplo` in the model. The diagonal is not read.
      this->check(kernel, lb, {selector}, mirrored({0, selector, 0}, false, -1), kernel.base() == 1);
    });
  }
}

TYPED_TEST(BlockProduct, SymmetricAndHermitian) {
  const auto check = [&](const BlockKernel& kernel, Int lb) {
    // Besides the usual values these include 5 and -1 for a diagonal that is used, and 2 and -1
    // for the upper triangle.
    for (const Selectors with : {Selectors{0, 1, 5}, {0, 2, 0}, {1, 1, 0}, {1, 0, 1}, {2, 1, 1}, {2, -1, -1}}) {
      this->check(kernel, lb, with, mirrored(with, kernel.is("her")));
    }
  };
  for_each_case<TypeParam>("mmsym", {1, 2, 9}, check);
  // There is no Hermitian kernel of a real type, and `for_each_case` fails when it finds none.
  if (is_complex<TypeParam>) for_each_case<TypeParam>("mmher", {1, 2, 9}, check);
}

TYPED_TEST(BlockProduct, Triangular) {
  for_each_case<TypeParam>("mmtr", {1, 2, 9}, [&](const BlockKernel& kernel, Int lb) {
    for (Int bits = 0; bits < 8; ++bits) {
      // The selectors are 1 or 2 each: bits = 6 gives op 1, uplo 2 and diag 2, an upper triangle
      // with a unit diagonal.
      const Selectors with{1 + bits % 2, 1 + bits / 2 % 2, 1 + bits / 4};
      this->check(kernel, lb, with, triangular(with), kernel.base() == 1);
    }
  });
}

TYPED_TEST(BlockProduct, NothingToDo) {
  using T = TypeParam;
  for_each_case<T>("mvout", {2}, [&](const BlockKernel& kernel, Int lb) {
    auto a = this->stored(kernel, lb, general(1));
    const auto y = this->random.template small<T>(a.rows());
    EXPECT_TRUE(same_bits(a.multiply(kernel, 2, 1, this->alpha, y, {}, y), y));
    // The storage was built for order 2 and only the argument changes. Starting at block row 1
    // keeps the vector offset in `multiply` at zero despite the negative order.
    a.lb = -1;
    EXPECT_TRUE(same_bits(a.multiply(kernel, 1, 4, this->alpha, y, {}, y), y));
  });
  for_each_case<T>("mm", {2}, [&](const BlockKernel& kernel, Int lb) {
    auto a = this->stored(kernel, lb, general(1));
    const Operand<T> c(a.base, a.rows(), 1, this->random.template small<T>(a.rows()));
    const auto result = [&](Int op, Int n) {
      Operand<T> b = c;
      b.n = n;
      return a.multiply(kernel, {op, 1, 1}, this->alpha, b, c);
    };
    const bool mirrors = kernel.is("mmsym") || kernel.is("mmher");
    // One-based diagonal, skew and triangular kernels do not look at the number of columns, so 0
    // gives them the same result as 1.
    const bool reads_n = a.base == 0 || mirrors || kernel.is("mmgen");
    EXPECT_TRUE(same_bits(result(1, 0), reads_n ? c.values : result(1, 1)));
    if (mirrors || (kernel.is("mmgen") && a.base == 0)) {
      EXPECT_TRUE(same_bits(result(3, 1), c.values));
    }
    a.lb = 0;
    EXPECT_TRUE(same_bits(result(0, 1), c.values));
  });
}

TEST(BlockProductChunks, ChangeNoResult) {
  Random random;
  for_each_case<double>("avx_dbsrmmgen", {2}, [&](const BlockKernel& kernel, Int lb) {
    for (const Int mb : {3, 1024}) {
      // Every block row refers to block columns 2 and 0, so the matrix needs at least three block
      // rows. The data round, and equal bits therefore mean that the setting changes no order of
      // summation.
      const BlockMatrix<double> a(1, lb, Pattern(mb, {2, 0}), [&](Index, Index) { return random.uniform<double>(); });
      const Operand<double> b(1, a.rows(), 7, random.uniform<double>(a.rows() * 7));
      standin::settings().bulldozer = false;
      const auto usual = a.multiply(kernel, {1}, 0.3, b, b);
      standin::settings().bulldozer = true;
      EXPECT_TRUE(same_bits(a.multiply(kernel, {1}, 0.3, b, b), usual));
    }
  });
}

}  // namespace
}  // namespace ryn::test
