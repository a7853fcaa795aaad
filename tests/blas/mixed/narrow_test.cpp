// The products of 8- and 16-bit integers and of bf16, and their packed operands.
#include <bit>
#include <cmath>
#include <limits>

#include "blas/gemm/problem.h"
#include "ryn/mixed.h"

namespace ryn::test {
namespace {

using Requests = std::vector<standin::Request>;
using Integers = std::vector<std::int32_t>;

template <class I>
std::vector<I> integers(Index n, Random& random, Int low = std::numeric_limits<I>::min(),
                        Int high = std::numeric_limits<I>::max()) {
  std::vector<I> values(n);
  for (I& value : values) value = static_cast<I>(random.integer(low, high));
  return values;
}

std::int32_t nearest(double x) {
  // std::round takes halves away from zero, so 2.5 gives 3 and -2.5 gives -3. The clamp must
  // precede the cast, because casting a double outside the int32 range is undefined.
  return static_cast<std::int32_t>(std::clamp<double>(std::round(x), INT32_MIN, INT32_MAX));
}

template <class Signed, class B, class Routine>
void check_integer_gemm(Routine routine, float alpha) {
  Random random;
  // Larger than the biggest extent, 13, so each column of C has elements below the product that
  // must keep their old values. That is why expected starts as a copy of old_c.
  constexpr Int ld = 14;
  const Guarded a(integers<Signed>(ld * ld, random));
  const Guarded b(integers<B>(ld * ld, random));
  const Integers old_c = integers<std::int32_t>(ld * ld, random, -999, 999);
  const Integers co = integers<std::int32_t>(ld, random, -99, 99);
  const Signed ao = -100;
  const Signed bo = 77;
  for (const std::string letters : {"NNF", "tCr", "ctC", "TTx"}) {
    for (auto [m, n, k] : {GemmExtents{1, 1, 1}, {7, 11, 13}, {13, 3, 0}, {0, 2, 2}}) {
      for (float beta : {0.0F, -1.5F}) {
        SCOPED_TRACE(describe(letters, m, n, k, beta));
        const auto is = [&](int position, char wanted) { return std::toupper(letters[position]) == wanted; };
        Integers expected = old_c;
        for (Index j = 0; j < n; ++j) {
          for (Index i = 0; i < m; ++i) {
            // A double holds these integer sums exactly, so the one rounding is in nearest().
            // Alpha and beta are multiples of a half, which makes exact ties possible.
            double sum = 0;
            for (Index l = 0; l < k; ++l) {
              sum +=
                  double(a[is(0, 'T') ? l + i * ld : i + l * ld] + ao) * (b[is(1, 'T') ? j + l * ld : l + j * ld] + bo);
            }
            // R takes one offset per column, C one per row, and any other letter applies the first
            // offset to the whole matrix.
            const Int offset = co[is(2, 'R') ? j : is(2, 'C') ? i : 0];
            expected[i + j * ld] = nearest(alpha * sum + double{beta} * old_c[i + j * ld] + offset);
          }
        }
        const Guarded c(old_c);
        routine(&letters[0], &letters[1], &letters[2], &m, &n, &k, &alpha, a.data(), &ld, &ao, b.data(), &ld, &bo,
                &beta, c.data(), &ld, co.data());
        EXPECT_EQ(c.values(), expected);
        // The three work arrays are asked for whatever the sizes; the product may ask for more.
        const auto padded = [](Int rows) { return std::size_t(8 * ((rows + 63) / 64 * 64 + 8)); };
        // The row count is rounded up to 64 and grows by 8: 7 rows give 8 * 72 = 576 bytes a
        // column, and 0 rows still give 64. With k = 0 the first request is for no bytes.
        const std::vector<standin::Request> work = {
            {padded(m) * k, 4096}, {padded(k) * n, 4096}, {padded(m) * n, 4096}};
        const std::vector<standin::Request> requests = standin::take_requests();
        // The min keeps a list of fewer than three requests from being read past its end; such a
        // list then fails the comparison.
        EXPECT_EQ(std::vector(requests.begin(), requests.begin() + std::min<std::size_t>(requests.size(), 3)), work);
      }
    }
  }
}

TEST(IntegerGemm, AddsTheOffsetsRoundsHalvesAwayAndSaturates) {
  check_integer_gemm<std::int8_t, std::uint8_t>(ryn_blas_avx_xgemm_s8u8s32, 0.5F);
  // One 16-bit product can reach about 1.08e9, so a few of them times 1.5 can pass the int32 limit
  // and need the clamp. The 8-bit sums stay within 13 * 228 * 332 = 984048.
  check_integer_gemm<std::int16_t, std::int16_t>(ryn_blas_avx_xgemm_s16s16s32, 1.5F);
}

/// A column of m sevens after the product of ones with the given depth.
Integers product_of_ones(Int m, Int k, float alpha) {
  // A holds a single column and B a single element, so a depth above one may be passed just where
  // the routine returns before reading them.
  const std::vector<std::int8_t> a(m, 1);
  const std::uint8_t b = 1;
  const std::int8_t zero = 0;
  Integers c(m, 7);
  ryn_blas_avx_xgemm_s8u8s32("N", "N", "F", &m, ptr(1), &k, &alpha, a.data(), &m, &zero, &b, &k, &zero, ptr(1.0F),
                             c.data(), &m, ptr(0));
  return c;
}

TEST(IntegerGemm, ANanBecomesTheMostNegativeInteger) { EXPECT_EQ(product_of_ones(5, 1, NAN), Integers(5, INT32_MIN)); }

TEST(IntegerGemm, LeavesCAloneWithoutMemory) {
  for (int granted = 0; granted < 3; ++granted) {
    standin::refuse_allocations(granted);
    EXPECT_EQ(product_of_ones(65, 1, 1), Integers(65, 7));
    Requests expected = {{8 * 136, 4096}, {8 * 72, 4096}, {8 * 136, 4096}};
    // A refused request is recorded too, so the list is one longer than the number granted. 65
    // rows pad to 128 + 8 = 136.
    expected.resize(granted + 1);
    EXPECT_EQ(standin::take_requests(), expected);
  }
  // The bytes of the first array would wrap to a small number.
  EXPECT_EQ(product_of_ones(1, 7'500'000, 1), Integers{7});
  // 576 bytes times 7,500,000 is 4,320,000,000, which is 25,032,704 more than 2^32. The call gives
  // up before it asks for memory, and C keeps its seven.
  EXPECT_EQ(standin::take_requests(), Requests{});
}

void byte_gemv(Int m, Int n, float alpha, const void* a, Int lda, const void* x, float beta, std::int32_t* y, Int incy,
               bool a_unsigned) {
  ryn_blas_avx_xgemv_s8u8s32(nullptr, nullptr, &m, &n, &alpha, a, &lda, nullptr, x, nullptr, nullptr, &beta, y, &incy,
                             nullptr, a_unsigned);
}

TEST(IntegerGemv, SaturatesPairsExceptWithoutMemory) {
  constexpr Int m = 23;
  constexpr Int n = 37;
  Random random;
  const Guarded a(integers<std::uint8_t>(m * n, random));
  const Guarded x(integers<std::uint8_t>(n, random));
  const Integers old_y = integers<std::int32_t>(m, random, -9999, 9999);
  for (bool a_unsigned : {false, true}) {
    const auto term = [&](Index i, Index l) {
      // With n odd, the last pair has one real term, and l == n supplies zero for the other
      // without reading past the row. The operand taken as signed has its bytes reinterpreted, so
      // 200 counts as -56.
      return l == n ? 0 : a_unsigned ? a[l + i * n] * std::int8_t(x[l]) : std::int8_t(a[l + i * n]) * x[l];
    };
    for (auto [alpha, beta] : {std::pair{1.0F, 0.0F}, {1.0F, 1.0F}, {0.5F, 0.0F}, {1.0F, -2.5F}}) {
      for (auto [incy, refused] : {std::pair{1, false}, {2, false}, {-3, false}, {2, true}}) {
        SCOPED_TRACE(describe(a_unsigned, alpha, beta, incy, refused));
        Integers expected(m);
        for (Index i = 0; i < m; ++i) {
          double dot = 0;
          for (Index l = 0; l < n; l += 2) {
            const int pair = term(i, l) + term(i, l + 1);
            // Two products can add up to 2 * 255 * 127 = 64770, which a signed 16-bit sum cuts to
            // 32767. When memory is refused, the pair is expected in full.
            dot += refused ? pair : std::clamp(pair, -32768, 32767);
          }
          expected[i] = nearest(alpha * dot + double{beta} * old_y[i]);
        }
        const Guarded y(spread(old_y, incy));
        standin::refuse_allocations(0, refused);
        byte_gemv(m, n, alpha, a.data(), n, x.data(), beta, &y[place(0, m, incy)], incy, a_unsigned);
        EXPECT_EQ(y.values(), spread(expected, incy));
        EXPECT_EQ(standin::take_warning(), refused ? "GEMM_S8U8S32" : "");
      }
    }
  }
}

TEST(IntegerGemv, APlainSumWraps) {
  std::int32_t y = INT32_MAX;
  // With alpha and beta both one, 2147483647 + 1 becomes -2147483648, where nearest() would have
  // clamped.
  byte_gemv(1, 1, 1, ptr<std::uint8_t>(1), 1, ptr<std::uint8_t>(1), 1, &y, 1, false);
  EXPECT_EQ(y, INT32_MIN);
}

/// Cuts each float down to its upper half, and returns the halves.
template <class Floats>
Guarded<Bf16> narrowed(Floats& values) {
  Guarded<Bf16> halves(std::ssize(values));
  for (Index i = 0; i < halves.size(); ++i) {
    // The lower bits are cut off, not rounded: 1.00390625 is 0x3F808000 and becomes 0x3F80, which
    // is 1. Writing the float back lets a model in float work on the very values the routine
    // reads.
    halves[i] = static_cast<Bf16>(std::bit_cast<std::uint32_t>(values[i]) >> 16);
    values[i] = std::bit_cast<float>(std::uint32_t{halves[i]} << 16);
  }
  return halves;
}

void bf16_gemm(Problem<float>& problem, const char* letters) {
  // Narrowing changes the problem's own matrices, so it must come before the run and before the
  // result is checked. Repeating it on the same problem changes nothing more.
  const auto a = narrowed(problem.a.values);
  const auto b = narrowed(problem.b.values);
  // The unnamed parameters drop the problem's own letters and its float operands; rest carries
  // beta, C and the leading dimension of C.
  problem.run([&](auto, auto, auto m, auto n, auto k, auto alpha, auto, auto lda, auto, auto ldb, auto... rest) {
    ryn_blas_avx_xgemm_bf16bf16f32(letters, letters + 1, nullptr, m, n, k, alpha, a.data(), lda, nullptr, b.data(), ldb,
                                   nullptr, rest...);
  });
}

template <class Term>
float even_and_odd_sum(float start, Index k, Term term) {
  float sums[2] = {start, 0};
  // For k = 7, terms 0, 2 and 4 join start, terms 1, 3 and 5 make the second sum, and term 6 is
  // added once the two are joined.
  for (Index l = 0; l < k - k % 2; ++l) sums[l % 2] += term(l);
  return k % 2 == 0 ? sums[0] + sums[1] : sums[0] + sums[1] + term(k - 1);
}

TEST(Bf16, GemmTransposesOnlyForTAndCWhateverIsRefused) {
  for (auto [letters, meaning] : {std::pair{"NN", "NN"}, {"tC", "TT"}, {"xT", "NT"}, {"cx", "TN"}}) {
    for (GemmExtents size : {GemmExtents{19, 5, 9}, {3, 4, 0}}) {
      for (float beta : betas<float>()) {
        Problem<float> problem(meaning, size, beta);
        refuse_each_allocation([&] {
          bf16_gemm(problem, letters);
          EXPECT_TRUE(problem.solved());
        });
      }
    }
  }
}

TEST(Bf16, GemmWithoutMemorySumsEvenAndOddTermsApart) {
  standin::refuse_all_allocations();
  for (auto [letters, k] : {std::pair{"NT", 6}, {"TN", 7}}) {
    Problem<float> p(letters, {13, 2, k}, 0.3F, Data::rounding);
    bf16_gemm(p, letters);
    EXPECT_TRUE(p.holds([&](Index i, Index j, float start) {
      return even_and_odd_sum(start, k, [&](Index l) { return p.alpha * p.a(i, l) * p.b(l, j); });
    }));
    // With N, 13 rows pad to 16 for each of 6 terms, 384 bytes; with T, 7 terms pad to 8 for each
    // of 13 rows, 416 bytes.
    EXPECT_EQ(standin::take_requests(), (Requests{{letters[0] == 'N' ? 4U * 16 * 6 : 4U * 8 * 13, 4096}}));
    EXPECT_EQ(standin::take_warning(), "GEMM_BF16BF16F32");
  }
}

TEST(Bf16, GemmWhoseWorkArrayHasTooManyBytesRunsUnbuffered) {
  // The widened row of 2^27 terms would take 2^31 bytes. Leading dimensions of 0 read one element of A and of B.
  const Int one_row = 1;
  const Int k = 1 << 27;
  const Int zero = 0;
  const Bf16 a = 0x3F80;  // 1
  // Floats just above 2^-16 lie 2^-39 apart, so adding 2^-40 there is a tie that rounds back to
  // even. Without that rounding the 2^26 odd terms would reach 2^-14.
  const Bf16 b = 0x2B80;  // 2^-40
  float c = 3;
  ryn_blas_avx_xgemm_bf16bf16f32("N", "T", nullptr, &one_row, &one_row, &k, ptr(1.0F), &a, &zero, nullptr, &b, &zero,
                                 nullptr, ptr(2.0F), &c, &one_row);
  // The even terms vanish beside 2 * 3; the odd ones add up exactly until their sum is 2^-16 and then stay there.
  EXPECT_EQ(c, 6 + 0x1p-16F);
  EXPECT_EQ(standin::take_requests(), Requests{});
  EXPECT_EQ(standin::take_warning(), "GEMM_BF16BF16F32");
}

TEST(Bf16, GemvSumsEvenAndOddTermsApart) {
  Random random;
  constexpr Int outputs = 15;
  constexpr Int terms = 9;
  const float alpha = 0.7F;
  for (char trans : {'N', 'x'}) {
    for (auto [incx, incy, beta] : {std::tuple{1, 1, 0.0F}, {-2, -3, 0.3F}, {1, 0, 0.9F}}) {
      TestMatrix<float> a(trans, outputs, terms, random, Data::rounding);
      auto x = spread(random.uniform<float>(terms), incx);
      const auto narrow_a = narrowed(a.values);
      const auto narrow_x = narrowed(x);
      // With beta zero, y starts out as poison, so that any use of its old contents can show up in
      // the result.
      const Guarded y(spread(beta == 0 ? std::vector(outputs, poison<float>()) : random.uniform<float>(outputs), incy));
      auto expected = y.values();
      const auto output = [&](Index i) -> float& { return expected[place(i, outputs, incy)]; };
      // Scaling needs a loop of its own: with incy = 0 the outputs share one element, which is
      // scaled 15 times by 0.9 before the first sum is added to it.
      for (Index i = 0; i < outputs; ++i) output(i) = beta == 0 ? 0 : beta * output(i);
      for (Index i = 0; i < outputs; ++i) {
        output(i) =
            even_and_odd_sum(output(i), terms, [&](Index l) { return alpha * a(i, l) * x[place(l, terms, incx)]; });
      }
      const auto [m, n] = a.transposed ? std::pair(terms, outputs) : std::pair(outputs, terms);
      ryn_blas_avx_xgemv_bf16bf16f32(&trans, &m, &n, &alpha, narrow_a.data(), &a.ld, narrow_x.data(), &incx, &beta,
                                     y.data(), &incy);
      EXPECT_TRUE(same_values(y, expected)) << describe(trans, incx, incy);
    }
  }
}

TEST(NarrowPack, SizesFollowTheOperandAndSaturate) {
  // The size of A comes from its rows and the depth, that of B from its columns and the depth, so
  // the extent that plays no part is passed as null.
  EXPECT_EQ(ryn_blas_avx_gemm_s8u8s32_pack_get_size("a", ptr(2049), nullptr, ptr(50)), 4608 * 2560 + 12416);
  EXPECT_EQ(ryn_blas_avx_gemm_s16s16s32_pack_get_size("B", nullptr, ptr(1025), ptr(1)), 4608 * 1280 + 12416);
  EXPECT_EQ(ryn_blas_avx_gemm_bf16bf16f32_pack_get_size("A", ptr(0), nullptr, ptr(0)), 512 * 256 + 12416);
  EXPECT_EQ(ryn_blas_avx_gemm_s8u8s32_pack_get_size("A", ptr(1), nullptr, ptr(1'700'000)), INT32_MAX);
}

template <class Bits, class Routine>
void check_pack(Routine pack) {
  constexpr Int ld = 41;
  constexpr Int width = 35;
  constexpr Int k = 19;
  Random random;
  const Guarded source(integers<Bits>(ld * ld, random));
  for (const char* letters : {"AN", "aC", "Bn", "xT"}) {
    const bool is_a = std::toupper(letters[0]) == 'A';
    const Guarded<Bits> packed((ld + 1) * ld);
    // A copy of the untouched destination, so the elements between the columns must stay
    // unwritten: columns start 42 apart and at most 35 rows of each are filled.
    auto expected = packed.values();
    for (Index j = 0; j < (is_a ? k : width); ++j) {
      for (Index i = 0; i < (is_a ? width : k); ++i) {
        // Any second letter but N transposes, just as any first letter but A selects B.
        expected[i + j * (ld + 1)] = source[std::toupper(letters[1]) == 'N' ? i + j * ld : j + i * ld];
      }
    }
    pack(letters, letters + 1, is_a ? &width : nullptr, is_a ? nullptr : &width, &k, nullptr, source.data(), &ld,
         packed.data(), ptr(ld + 1));
    EXPECT_EQ(packed.values(), expected) << letters;
  }
}

TEST(NarrowPack, WritesThePlainMatrix) {
  check_pack<std::uint8_t>(ryn_blas_avx_xgemm_s8u8s32_pack);
  check_pack<std::uint16_t>(ryn_blas_avx_xgemm_s16s16s32_pack);
  check_pack<Bf16>(ryn_blas_avx_xgemm_bf16bf16f32_pack);
}

}  // namespace
}  // namespace ryn::test
