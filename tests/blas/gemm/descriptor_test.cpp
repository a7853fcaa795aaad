// The descriptor, its block sizes and buffers, and the entries that only answer.
#include <array>

#include "blas/gemm/problem.h"
#include "ryn/no_op.h"

namespace ryn::test {
namespace {

std::array<Int, 3> listed(GemmExtents e) { return {e.m, e.n, e.k}; }

template <class T>
struct Descriptor : ::testing::Test {};
TYPED_TEST_SUITE(Descriptor, AllTypes);

TYPED_TEST(Descriptor, IsClearedAndFilled) {
  using T = TypeParam;
  // Starting from poison shows that the fields checked below were really written.
  auto d = poison<GemmDescriptor<T>>();
  RYN_TYPED(, gemm_zero_desc)(&d);
  EXPECT_EQ(listed(d.threshold), listed({-1, -1, -1}));
  EXPECT_EQ(d.panel_multiplier, -1);
  EXPECT_EQ(listed(d.block), listed({}));
  EXPECT_EQ(d.panel.alignment_exponent, 0);

  // Only kernel 0 exists, in line with the count of 1 below. Asking for another returns 1 and
  // leaves no driver.
  EXPECT_EQ(RYN_TYPED(, gemm_get_kernel)(1, &d), 1);
  EXPECT_EQ(d.kernel_driver, nullptr);
  // A block size set beforehand must survive the filling, while the other two stay zero.
  d.block.n = 7;
  EXPECT_EQ(RYN_TYPED(, gemm_get_kernel)(0, &d), 0);
  EXPECT_EQ(listed(d.block), listed({0, 7, 0}));
  EXPECT_EQ(listed(d.unroll), listed(unroll<T>));
  EXPECT_EQ(listed(d.threshold), listed(unroll<T>));
  EXPECT_EQ(d.supported_paths, 106);
  EXPECT_EQ(d.panel_multiplier, 1);
  // Conjugation does nothing to real elements, so T and C share a routine there; complex types
  // need two.
  EXPECT_EQ(d.routines.copy_a[1] == d.routines.copy_a[2], !is_complex<T>);

  Int count = 0;
  RYN_TYPED(, gemm_num_kernels)(&count);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(RYN_TYPED(, gemm_api_support)(), 1);
}

TYPED_TEST(Descriptor, ChoosesTheBlockSizesThatAreOpen) {
  using T = TypeParam;
  const auto chosen = [](Int n, Int k, GemmExtents given = {}) {
    auto d = descriptor_with<T>(given);
    RYN_TYPED(, gemm_get_blks_size)(ptr(1), &n, &k, &d);
    return d.block;
  };
  // Up to 256, k is rounded up to a multiple of 4 but not below 128. Between 256 and 512 it is
  // halved first: 300 gives 150, then 152, and 257 gives 128. From 512 on the block is 256.
  for (const auto& [k, block] :
       {std::pair{1, 128}, {130, 132}, {255, 256}, {256, 256}, {257, 128}, {300, 152}, {511, 256}, {512, 256}}) {
    EXPECT_EQ(chosen(1, k).k, block) << k;
  }
  EXPECT_EQ(chosen(1, 1).n, unroll<T>.n);
  EXPECT_EQ(chosen(99, 1).n, 100);
  EXPECT_EQ(chosen(INT32_MAX, 1).n, by_type<T>(5000, 5000, 5000, 2000));
  // Only the exact size 4194304 selects the smaller blocks; one byte more gives the same as 0.
  for (const Int cache : {0, 4194304, 4194305}) {
    standin::settings().cache_bytes = cache;
    EXPECT_EQ(chosen(1, 1).m, cache == 4194304 ? by_type<T>(768, 384, 320, 160) : by_type<T>(1280, 640, 640, 320));
  }
  // Sizes that are already set are kept, even a k of 12, which the rule would raise to 128.
  EXPECT_EQ(listed(chosen(1, 1, {512, 1000, 12})), listed({512, 1000, 12}));
}

TYPED_TEST(Descriptor, PlacesTheBuffersOfEachKindInOneBlock) {
  using T = TypeParam;
  // Each string lists the buffers of a kind in the order they lie in the block; an empty one marks
  // a code outside the known kinds.
  constexpr const char* buffers_of_kind[] = {"", "apb", "a", "b", "ab", "pb", "ap", "p", ""};
  for (Int code = 99; code <= 107; ++code) {
    const std::string_view buffers = buffers_of_kind[code - 99];
    const GemmBufferKind kind{code};
    auto d = descriptor_with<T>({16, 5000, 128});
    EXPECT_EQ(RYN_TYPED(, gemm_get_bufs_size)(kind, GemmClip{106}, ptr(99), ptr(7), ptr(3), &d), 1);
    EXPECT_EQ(RYN_TYPED(, gemm_get_bufs_size)(kind, GemmClip{107}, ptr(99), ptr(7), ptr(3), &d), buffers.empty());
    // The descriptor's block limits m = 99 to 16, while n = 7 becomes 8 and k = 3 becomes 4. For
    // double, the buffer of A thus takes 16 * 4 * 8 + 512 = 1024 bytes.
    const auto bytes = [&](char buffer, Int width) {
      return buffers.find(buffer) == buffers.npos ? 0 : width * 4 * Int{sizeof(T)} + 512;
    };
    EXPECT_EQ(listed({d.a.bytes, d.b.bytes, d.panel.bytes}),
              listed({bytes('a', 16), bytes('b', 8), bytes('p', unroll<T>.n)}));

    // The pointer starts out non-null, so a null afterwards proves that the refusal cleared it.
    // Kind 103 gets sizes but no block.
    void* block = &d;
    const bool refused = buffers.empty() || code == 103;
    EXPECT_EQ(RYN_TYPED(, gemm_get_bufs)(kind, &block, &d), refused);
    ASSERT_EQ(block == nullptr, refused);
    if (refused) continue;
    auto next = reinterpret_cast<std::uintptr_t>(block);
    std::size_t total = 0;
    for (const char buffer : buffers) {
      const std::size_t alignment = buffer == 'p' ? 128 : 4096;
      const Int size = buffer == 'a' ? d.a.bytes : buffer == 'b' ? d.b.bytes : d.panel.bytes;
      // Rounds up to the alignment: 4100 becomes 8192 for 4096.
      next = (next + alignment - 1) / alignment * alignment;
      EXPECT_EQ(reinterpret_cast<std::uintptr_t>(buffer == 'a'   ? d.a.data
                                                 : buffer == 'b' ? d.b.data
                                                                 : d.panel.data),
                next);
      next += size + (code == 104 ? 256 : 0);
      // Twice the alignment per buffer leaves room for the rounding and for the extra 256 bytes of
      // kind 104.
      total += size + 2 * alignment;
    }
    EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{total, 128}}));
    RYN_TYPED(, gemm_free_bufs)(block);
  }
}

// The whole block would need 2^20 * 2^20 * 8 = 2^43 bytes, more than an Int can hold. The call
// still returns 0, so the null pointer is what reports the refusal.
TEST(Buffers, OfWholeBlocksTooLargeAreRefused) {
  auto d = descriptor_with<double>({1 << 20, 4, 1 << 20});
  EXPECT_EQ(ryn_blas_avx_dgemm_get_bufs_size(GemmBufferKind::a, GemmClip::none, ptr(1), ptr(1), ptr(1), &d), 0);
  EXPECT_EQ(d.a.panel_stride, 4 << 20);
  void* block = &d;
  EXPECT_EQ(ryn_blas_avx_dgemm_get_bufs(GemmBufferKind::a, &block, &d), 0);
  EXPECT_EQ(block, nullptr);
}

TEST(PackSize, DoesNotWrap) {
  EXPECT_EQ(ryn_blas_avx_dgemm_pack_get_size("a", ptr(1), ptr(999), ptr(1)), 2560 * 320 + 12416);
  EXPECT_EQ(ryn_blas_avx_sgemm_pack_get_size("B", ptr(1), ptr(513), ptr(1)), 4608 * 640 + 12416);
  // Sizes too large for an Int stop at INT32_MAX.
  EXPECT_EQ(ryn_blas_avx_dgemm_pack_get_size("A", ptr(1), ptr(1), ptr(1677824)), INT32_MAX);
  EXPECT_EQ(ryn_blas_avx_sgemm_pack_get_size("A", ptr(INT32_MAX), ptr(1), ptr(INT32_MAX)), INT32_MAX);
}

TEST(Entries, WithoutWorkJustReturn) {
  EXPECT_EQ(ryn_blas_avx_get_kernel_api_version(), 1);
  EXPECT_EQ(ryn_blas_avx_get_bkernel_api_version(), 1);
  EXPECT_EQ(ryn_blas_avx_get_ikernel_api_version(), 1);
// Every name listed in the included file expands to one call without arguments, so a new entry
// there is tested without a change here.
#define RYN_NO_OP(name) name();
#include "ryn/no_op.def"
  EXPECT_TRUE(standin::take_requests().empty());
}

}  // namespace
}  // namespace ryn::test
