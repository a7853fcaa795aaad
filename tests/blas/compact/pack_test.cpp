/*
 * Checks that packing interleaves ordinary matrices into a compact batch and that unpacking
 * restores them. The expected batch and the sources are filled in one pass, then compared bit for
 * bit with what the routines wrote. Calls that have nothing valid to do are made with null
 * pointers.
 */
#include "support/compact.h"

namespace ryn::test {
namespace {

template <class T>
class CompactPack : public ::testing::Test {};
TYPED_TEST_SUITE(CompactPack, AllTypes);

TYPED_TEST(CompactPack, PlacesEveryElementPadsWithIdentitiesAndUnpacks) {
  using T = TypeParam;
  const auto pack = by_type<T>(ryn_blas_avx_xsgepack_compact, ryn_blas_avx_xdgepack_compact,
                               ryn_blas_avx_xcgepack_compact, ryn_blas_avx_xzgepack_compact);
  const auto unpack = by_type<T>(ryn_blas_avx_xsgeunpack_compact, ryn_blas_avx_xdgeunpack_compact,
                                 ryn_blas_avx_xcgeunpack_compact, ryn_blas_avx_xzgeunpack_compact);
  constexpr Int m = 11, n = 3, lda = 12;
  Random random;
  // A layout of 0 is expected to act like 101, by rows.
  for (const Int layout : {102, 101, 0}) {
    for (const Int format : {181, 182, 183}) {
      SCOPED_TRACE(describe(layout, format));
      const CompactBatch<T> packed(layout, format, m, n, 2);
      const CompactBatch<T> expected(layout, format, m, n, 2);
      // One matrix more than a group holds leaves width - 1 places of the second group for
      // padding, expected to be identity matrices.
      const Int count = packed.width + 1;
      const Guarded<T> source(count * lda * lda);
      const Guarded<T> back(count * lda * lda);
      std::vector<T*> sources;
      std::vector<T*> backs;
      for (Int p = 0; p < count; ++p) {
        sources.push_back(&source[p * lda * lda]);
        backs.push_back(&back[p * lda * lda]);
      }
      // The assignment also fills the source, so this must run before pack. Each lda * lda block
      // has room for either layout.
      expected.fill([&](Int p, Int i, Int j) {
        return p >= count ? from_real<T>(i == j)
                          : sources[p][layout == 102 ? i + j * lda : i * lda + j] = random.uniform<T>();
      });

      pack(layout, m, n, sources.data(), lda, packed.data(), packed.ld, format, count);
      EXPECT_TRUE(same_bits(packed.reals(), expected.reals()));
      unpack(layout, m, n, backs.data(), lda, packed.data(), packed.ld, format, count);
      EXPECT_TRUE(same_bits(back, source));
    }
  }
  // An unknown format, a zero count and a negative count must return before touching the null
  // pointers.
  for (const auto& [format, count] : {std::pair(184, 4), {182, 0}, {182, -3}}) {
    pack(102, m, n, nullptr, lda, nullptr, m, format, count);
    unpack(102, m, n, nullptr, lda, nullptr, m, format, count);
  }
}

}  // namespace
}  // namespace ryn::test
