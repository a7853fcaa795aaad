/*
 * Checks LU, Cholesky and QR factorisations and the inverse from LU on compact batches, mainly by
 * multiplying the factors back in wide precision. A Factors batch holds the matrices, the taus and
 * the workspace, and sends each routine through one call that checks info and the gaps. The typed
 * tests run each check over formats, processor classes and layouts, with a singular matrix beside
 * the one examined. Later tests fix exact results in which the native and generic paths differ.
 * The inverse reads the batch as LU factors, so the matrix must be factorised before it is
 * inverted.
 */
#include "support/compact.h"

namespace ryn::test {
namespace {

/// A batch of two groups, the second of which holds one matrix, with the factorisations on it.
template <class T>
struct Factors : CompactBatch<T> {
  using R = RealOf<T>;

  // The taus form a batch of their own, min(m, n) by 1, in layout 102 whatever the layout of the
  // matrices.
  Factors(Int layout, Int format, Int m, Int n)
      : CompactBatch<T>(layout, format, m, n, 2),
        layout(layout),
        format(format),
        taus(102, format, std::min(m, n), 1, 2, 0) {}

  void getrfnp() {
    call(by_type<T>(ryn_lapack_ps_avx_sgetrfnp_compact_ps, ryn_lapack_ps_avx_dgetrfnp_compact_ps,
                    ryn_lapack_ps_avx_cgetrfnp_compact_ps, ryn_lapack_ps_avx_zgetrfnp_compact_ps),
         &this->rows, &this->columns, this->data(), &this->ld);
  }

  void getrinp(Int lwork = 0) {
    call(by_type<T>(ryn_lapack_ps_avx_sgetrinp_compact_ps, ryn_lapack_ps_avx_dgetrinp_compact_ps,
                    ryn_lapack_ps_avx_cgetrinp_compact_ps, ryn_lapack_ps_avx_zgetrinp_compact_ps),
         &this->columns, this->data(), &this->ld, work.data(), &lwork);
  }

  void potrf(Int uplo) {
    call(by_type<T>(ryn_lapack_ps_avx_spotrf_compact_ps, ryn_lapack_ps_avx_dpotrf_compact_ps,
                    ryn_lapack_ps_avx_cpotrf_compact_ps, ryn_lapack_ps_avx_zpotrf_compact_ps),
         &uplo, &this->columns, this->data(), &this->ld);
  }

  void geqrf(Int lwork = 0) {
    call(by_type<T>(ryn_lapack_ps_avx_sgeqrf_compact_ps, ryn_lapack_ps_avx_dgeqrf_compact_ps,
                    ryn_lapack_ps_avx_cgeqrf_compact_ps, ryn_lapack_ps_avx_zgeqrf_compact_ps),
         &this->rows, &this->columns, this->data(), &this->ld, taus.data(), work.data(), &lwork);
  }

  template <class Routine, class... Arguments>
  void call(Routine routine, Arguments... arguments) {
    // The start value of 7 shows whether the routine has set info at all.
    Int info = 7;
    // Passing width + 1 matrices fills one group and a single lane of the next, so both a full and
    // a partly used group are worked on in each call.
    routine(&layout, arguments..., &info, &format, ptr(this->width + 1));
    EXPECT_EQ(info, 0);
    EXPECT_TRUE(this->gaps_untouched());
  }

  /// Gives every matrix these elements, listed by columns.
  Factors& with(const std::vector<T>& elements) {
    // The list runs down the columns: {3, 5, 1, 1} is the matrix with first column 3, 5 and second
    // column 1, 1.
    this->fill([&](Int, Int i, Int j) { return elements[i + j * this->rows]; });
    return *this;
  }

  Int layout;
  Int format;
  CompactBatch<T> taus;
  // The size depends on width and columns of the base, which is built before this member. The
  // tests compare it with the size the routines report in work[0].
  Guarded<R> work{Index{this->width} * this->columns * parts_of<T>};
};

// The rows argument fits the factor to the product: an 8 by 3 LU needs 3 rows, while QR keeps all
// 8, with zeros below the diagonal.
Dense upper_part(const Dense& a, Index rows) {
  return Dense::generate(rows, a.columns, [&](Index i, Index j) { return i <= j ? a(i, j) : 0; });
}

// The ones on the diagonal are not stored; that place holds the diagonal of the upper factor, so
// it must not be read as part of L.
Dense unit_lower_part(const Dense& a) {
  return Dense::generate(a.rows, std::min(a.rows, a.columns),
                         [&](Index i, Index j) { return i > j ? a(i, j) : Wide(i == j); });
}

template <class T>
class CompactLapack : public ::testing::Test {
 protected:
  /// Calls check(batch, a) for every layout and format, on processors that prefer each format. The last matrix, in a
  /// spare lane, is `a`; its neighbour is singular, and must not disturb it.
  template <class Check>
  void for_each_path(const Dense& a, Check check) {
    for (const auto& [format, processor] : {std::pair(181, 6), {182, 6}, {183, 7}, {181, 5}, {182, 8}, {183, 9}}) {
      for (const Int layout : {101, 102}) {
        SCOPED_TRACE(describe(a.rows, 'x', a.columns, "format", format, "processor", processor, "layout", layout));
        // The processor class is set before the batch is built and its routines are called, so
        // that both see the same setting.
        standin::settings().processor_class = processor;
        Factors<T> batch(layout, format, a.rows, a.columns);
        batch.fill([&](Int p, Int i, Int j) { return p == batch.count - 2 ? T{} : rounded<T>(a(i, j)); });
        // The second argument reads the matrix afresh at each call, so result() gives the factors
        // after a factorisation and the inverse after getrinp.
        check(batch, [&] { return batch.matrix(batch.count - 1); });
      }
    }
  }

  Dense dominant(Index m, Index n) {
    // Adding 8 to the diagonal keeps the pivots away from zero, which matters because the LU takes
    // them in order, without exchanging rows.
    return Dense::generate(m, n,
                           [&](Index i, Index j) { return wide(random_.uniform<T>() + from_real<T>(i == j ? 8 : 0)); });
  }

  static constexpr long double tolerance = 16 * epsilon<T>;
  static constexpr std::pair<Index, Index> shapes[] = {{1, 1}, {2, 2}, {5, 5}, {7, 7}, {3, 8}, {8, 3}};
  Random random_;
};
TYPED_TEST_SUITE(CompactLapack, AllTypes);

TYPED_TEST(CompactLapack, LuMultipliesBackAndInverts) {
  for (const auto& [m, n] : this->shapes) {
    const Dense a = this->dominant(m, n);
    this->for_each_path(a, [&](auto& batch, auto result) {
      batch.getrfnp();
      const Dense l = unit_lower_part(result());
      // L U is compared with a itself and no permutation, as there are no row exchanges.
      EXPECT_TRUE(close((l * upper_part(result(), l.columns)).values, a.values, this->tolerance));
      // Shapes that are not square end here, since they have no inverse.
      if (a.rows != a.columns) return;
      batch.getrinp();
      EXPECT_TRUE(close((a * result()).values, Dense::identity(a.rows).values, this->tolerance));
      EXPECT_EQ(batch.work[0], batch.work.size());
    });
  }
}

TYPED_TEST(CompactLapack, CholeskyMultipliesBackFromEitherTriangle) {
  for (const Index n : {1, 2, 5, 8}) {
    const Dense b = this->dominant(n, n);
    // Adding the conjugate transpose makes the matrix Hermitian, and the raised diagonal, about
    // 16, makes it suitable for Cholesky.
    const Dense a = b + b.op('C');
    for (const Int uplo : {code::upper, code::lower}) {
      const auto in_triangle = [&](Index i, Index j) { return uplo == code::upper ? i <= j : i >= j; };
      // The other triangle is filled with 99, so a routine that read it would give a wrong
      // product.
      const Dense given = Dense::generate(n, n, [&](Index i, Index j) { return in_triangle(i, j) ? a(i, j) : 99; });
      this->for_each_path(given, [&](auto& batch, auto result) {
        batch.potrf(uplo);
        // The conjugate transpose turns a lower factor into an upper one, so the same product U^H
        // U serves both triangles.
        const Dense stored = uplo == code::upper ? result() : result().op('C');
        EXPECT_TRUE(close((upper_part(stored, n).op('C') * upper_part(stored, n)).values, a.values, this->tolerance));
        // The corner outside the chosen triangle must still hold 99; a matrix of order 1 has no
        // such element.
        EXPECT_TRUE(n == 1 || stored(n - 1, 0) == Wide(99));
      });
    }
  }
}

TYPED_TEST(CompactLapack, QrMultipliesBack) {
  for (const auto& [m, n] : this->shapes) {
    const Dense a =
        Dense::generate(m, n, [&](Index, Index) { return wide(this->random_.template uniform<TypeParam>()); });
    this->for_each_path(a, [&](auto& batch, auto result) {
      batch.geqrf();
      const Dense vectors = unit_lower_part(result());
      Dense product = upper_part(result(), a.rows);
      // Q is H(1) H(2) ... H(k), so the reflectors are applied to R from the last to the first;
      // the other order would not give the matrix back.
      for (Index j = vectors.columns - 1; j >= 0; --j) {
        const Dense v = Dense::generate(a.rows, 1, [&](Index i, Index) { return vectors(i, j); });
        product = product + -wide(batch.taus.at(batch.count - 1, j, 0)) * (v * (v.op('C') * product));
        // The neighbour is all zeros, so its tau and its diagonal must be exactly zero, with no
        // NaN from dividing by a zero norm.
        EXPECT_TRUE(is_zero(batch.taus.at(batch.count - 2, j, 0)) && is_zero(batch.at(batch.count - 2, j, j)));
      }
      EXPECT_TRUE(close(product.values, a.values, this->tolerance));
    });
  }
}

TYPED_TEST(CompactLapack, QueriesAndUnknownFormatsOnlyAnswerTheWorkSize) {
  Factors<TypeParam> batch(102, 182, 1, 1);
  batch.with({from_real<TypeParam>(4)});
  const auto before = batch.reals();
  // A work size of -1 is a query: the matrices must stay as they are and work[0] receives the
  // size.
  batch.getrinp(-1);
  batch.geqrf(-1);
  EXPECT_EQ(batch.work[0], batch.work.size());
  // The batch was built for format 182 and just the argument changes, so the data must come
  // through unchanged. The helper still demands info = 0, and the refusal shows in work[0] alone.
  batch.format = 180;
  batch.getrfnp();
  batch.potrf(code::lower);
  batch.getrinp();
  batch.geqrf();
  EXPECT_EQ(batch.work[0], -parts_of<TypeParam>);
  EXPECT_TRUE(same_bits(batch.reals(), before));
}

TEST(CompactWorkSize, IsRoundedUpInSinglePrecision) {
  float size = 0;
  Int info = 0;
  // The true size is 4 * 16777217 = 67108868, midway between two floats, and would round to
  // 67108864, which is too small; the answer must be 67108872. The null arguments are not needed
  // for a query.
  ryn_lapack_ps_avx_sgetrinp_compact_ps(ptr(102), ptr(16777217), nullptr, ptr(1), &size, ptr(-1), &info, ptr(181),
                                        nullptr);
  EXPECT_EQ(size, 4 * 16777218.0F);
}

/// The native and the generic path differ in these, and each keeps its own.
class CompactPaths : public ::testing::TestWithParam<Int> {
 protected:
  const Int format = GetParam();
  const bool native = format == 182;
};
INSTANTIATE_TEST_SUITE_P(Formats, CompactPaths, ::testing::Values(182, 183));

TEST_P(CompactPaths, TheLastMultiplier) {
  // Dividing rounds once, while multiplying by the reciprocal rounds twice, so the last bit tells
  // which of the two a path used.
  const double multiplier = native ? 5.0 / 3 : 5 * (1.0 / 3);
  Factors<double> a(102, format, 2, 2);
  a.with({3, 5, 1, 1}).getrfnp();
  EXPECT_EQ(a.at(0, 1, 0), multiplier);
  // The first pivot is sqrt(9) = 3, so the element below it is again 5 / 3 and the same expected
  // value holds.
  a.with({9, 5, 5, 9}).potrf(code::lower);
  EXPECT_EQ(a.at(0, 1, 0), multiplier);
}

// Off the native path, single precision divides in a group of four and takes the refined estimate in wider ones.
TEST(CompactSinglePaths, TheLastMultiplier) {
  for (const Int format : {181, 182, 183}) {
    Factors<float> a(102, format, 2, 2);
    a.with({3, 5, 1, 1}).getrfnp();
    for (Int p = 0; p < a.count; ++p) {
      const float multiplier = a.at(p, 1, 0);
      // The refined estimate is not rounded exactly, so this format gets a tolerance where the
      // other two are compared for equality.
      if (format == 183) {
        EXPECT_NEAR(multiplier, 5.0F / 3, 4 * epsilon<float>) << p;
      } else {
        EXPECT_EQ(multiplier, format == 182 ? 5.0F / 3 : 5 * (1.0F / 3)) << describe(format, p);
      }
    }
  }
}

TEST_P(CompactPaths, TheSmallInverse) {
  Factors<double> a(102, format, 2, 2);
  a.with({1, 0, 0, 1}).getrinp();
  // The zero below the diagonal comes out as -0 on the native path and +0 on the other; an
  // ordinary comparison would not tell them apart.
  EXPECT_EQ(std::signbit(a.at(0, 1, 0)), native);
  EXPECT_EQ(std::isnan(a.work[a.width]), native);

  Factors<ComplexD> z(102, format, 1, 1);
  z.with({{1, 3}}).getrinp();
  // The inverse of 1 + 3i is 0.1 - 0.3i, and the generic path ends one step below 0.1 in the real
  // part.
  EXPECT_EQ(z.at(0, 0, 0), (ComplexD{native ? 0.1 : 0.09999999999999999, -0.3}));
}

TEST_P(CompactPaths, TheCholeskyDiagonal) {
  Factors<ComplexD> z(102, format, 1, 1);
  z.with({{4, 3}}).potrf(code::lower);
  // The root of the real part is 2 on both paths; the native one clears the imaginary part of the
  // diagonal and the generic one leaves the 3 in place.
  EXPECT_EQ(z.at(0, 0, 0), (ComplexD{2, native ? 0.0 : 3.0}));

  Factors<float> a(102, format, 1, 1);
  // 2^-130 is subnormal in single precision, though its root 2^-65 is not. The native path finds
  // the root and the generic path gives 0.
  a.with({0x1p-130F}).potrf(code::lower);
  EXPECT_EQ(a.at(0, 0, 0), native ? 0x1p-65F : 0);
}

TEST_P(CompactPaths, TheSignOfAReflector) {
  Factors<double> a(102, format, 2, 1);
  a.with({-0.0, 2}).geqrf();
  // The column has norm 2 and the new diagonal takes the sign opposite to the first element. The
  // native path reads -0 as negative and gives 2, the generic one reads it as not negative and
  // gives -2.
  EXPECT_EQ(a.at(0, 0, 0), native ? 2 : -2);

  Factors<ComplexD> z(102, format, 1, 1);
  z.with({{-0.0, 2}}).geqrf();
  // With tau = (beta - alpha) / beta and alpha = 2i, beta = 2 gives 1 - i and beta = -2 gives 1 +
  // i, so tau shows the same choice of sign.
  EXPECT_EQ(z.taus.at(0, 0, 0), (ComplexD{1, native ? -1.0 : 1.0}));
}

}  // namespace
}  // namespace ryn::test
