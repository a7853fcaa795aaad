// What the integer products ask of the core, and compute, when a size is zero.
#include <cmath>
#include <limits>

#include "ryn/mixed.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using Integers = std::vector<std::int32_t>;

/// C after C := R(alpha * (an empty or unit sum of ones) + 3 * C), C starting at sevens.
Integers products(Int m, Int n, Int k, float alpha) {
  const std::vector<std::int8_t> a(8, 1);
  const std::vector<std::uint8_t> b(8, 1);
  const std::int8_t zero = 0;
  const float beta = 3;
  Integers c(8, 7);
  const Int ld = 2;
  ryn_blas_avx_xgemm_s8u8s32("N", "N", "F", &m, &n, &k, &alpha, a.data(), &ld, &zero, b.data(), &ld, &zero, &beta,
                             c.data(), &ld, ptr(0));
  return c;
}

TEST(IntegerGemm, AnEmptySumStillTakesAlpha) {
  const float infinity = std::numeric_limits<float>::infinity();
  EXPECT_EQ(products(2, 2, 0, 2), Integers({21, 21, 21, 21, 7, 7, 7, 7}));
  EXPECT_EQ(products(2, 2, 0, NAN), Integers({INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 7, 7, 7, 7}));
  EXPECT_EQ(products(2, 2, 0, infinity), Integers({INT32_MIN, INT32_MIN, INT32_MIN, INT32_MIN, 7, 7, 7, 7}));
  // The first work array is asked for with no bytes, and the others as for any product.
  EXPECT_EQ(standin::take_requests().front(), (standin::Request{0, 4096}));
}

TEST(IntegerGemm, AsksForItsWorkArraysWhenCIsEmpty) {
  for (auto [m, n] : {std::pair{0, 2}, {2, 0}, {-1, 2}}) {
    SCOPED_TRACE(describe(m, n));
    EXPECT_EQ(products(m, n, 1, NAN), Integers(8, 7));
    const std::size_t rows = m > 0 ? 72 : 8;  // the leading dimension: 64 rows to a step, and 8
    EXPECT_EQ(standin::take_requests(),
              (std::vector<standin::Request>{{8 * rows, 4096}, {8 * 72 * std::size_t(n), 4096}, {8 * rows * n, 4096}}));
  }
  // From -64 rows the leading dimension is negative, so no block can be asked for and C stays as it is.
  EXPECT_EQ(products(-64, 2, 1, NAN), Integers(8, 7));
  EXPECT_EQ(standin::take_requests(), std::vector<standin::Request>{});
}

TEST(IntegerGemv, AsksForAndChecksItsWorkVectorForAnEmptyStridedY) {
  for (const Int m : {0, -2}) {
    for (const Int incy : {1, 2}) {
      SCOPED_TRACE(describe(m, incy));
      const float alpha = 1;
      const float beta = 0;
      std::int32_t y = 7;
      standin::refuse_all_allocations();
      ryn_blas_avx_xgemv_s8u8s32(nullptr, nullptr, &m, ptr(1), &alpha, nullptr, ptr(1), nullptr, nullptr, nullptr,
                                 nullptr, &beta, &y, &incy, nullptr, 0);
      standin::stop_refusing();
      EXPECT_EQ(y, 7);
      // A length below zero has no size to ask for, and so finds no block either.
      const bool asks = incy != 1 && m == 0;
      using Requests = std::vector<standin::Request>;
      EXPECT_EQ(standin::take_requests(), (asks ? Requests{{0, 64}} : Requests{}));
      EXPECT_EQ(standin::take_warning(), incy != 1 ? "GEMM_S8U8S32" : "");
    }
  }
}

}  // namespace
}  // namespace ryn::test
