// Generated products: jitters, their fallback, and the protocol of the cache.
#include "standin/jit.h"

#include "blas/gemm/problem.h"
#include "standin/team.h"

namespace ryn::test {
namespace {

template <class T>
constexpr auto cached_gemm = RYN_TYPED(ryn_, gemm_jit);

// The calls traced when the lookup finds nothing: the read lock is given up before the write lock
// is taken, and the kernel count is read under its own lock.
const std::string miss = "read_lock read_unlock write_lock count_lock count_unlock ";

template <class T>
struct Jit : ::testing::Test {
  void SetUp() override { standin::jit_settings().trace = true; }

  // Kernels in the cache are destroyed first, so a jitter still alive afterwards was leaked by the
  // test.
  void TearDown() override {
    standin::discard_jit_cache();
    EXPECT_EQ(standin::live_jitters(), 0);
  }

  /// Checks the product, and returns the calls it took.
  static std::string calls_of(Problem<T>& p) {
    p.run(cached_gemm<T>);
    EXPECT_TRUE(p.solved());
    return standin::take_jit_trace();
  }
};
TYPED_TEST_SUITE(Jit, AllTypes);

TYPED_TEST(Jit, CreatesForEitherLayout) {
  using T = TypeParam;
  for (const char letter : {'O', 'U', 'V', 'u', 'r'}) {
    // By rows, the product is that of the transposes with the operands exchanged.
    const char transa = letter == 'O' ? 'N' : letter == 'U' ? 'T' : letter == 'u' ? 'u' : 'C';
    // Lowercase u is the only case by columns. By rows, the problem's second operand becomes the a
    // of the call, and m and n change places.
    const char letters[] = {letter == 'u' ? transa : 'T', letter == 'u' ? 'T' : transa};
    Problem<T> p(letters, {5, 3, 2}, number<T>(2, 1));
    const bool by_rows = letter != 'u';
    const TestMatrix<T>& a = by_rows ? p.b : p.a;
    const TestMatrix<T>& b = by_rows ? p.a : p.b;
    const auto create = [&](auto routine, auto... head) {
      return routine(head..., "T", by_rows ? &p.n : &p.m, by_rows ? &p.m : &p.n, &p.k, &p.alpha, &a.ld, &b.ld, &p.beta,
                     &p.c.ld);
    };
    Jitter* jitter = nullptr;
    // A status of 1 is passed on to the caller, yet the jitter delivered with it must still
    // compute the product.
    standin::jit_settings().status = 1;
    EXPECT_EQ(letter == 'r' ? create(RYN_TYPED(jit_create_x, gemm), &jitter, &letter, &transa)
                            : create(RYN_TYPED(ryn_jit_create_, gemm), &jitter, &letter),
              1);
    RYN_TYPED(ryn_jit_get_, gemm_ptr)(jitter)(jitter, a.values.data(), b.values.data(), p.c.values.data());
    EXPECT_TRUE(p.solved()) << letter;

    // Destroying must refuse a foreign type code with 2 and leave the object intact, so 204, which
    // really frees it, comes last.
    for (const Int code : {200, 205, 204}) {
      jitter->type_code = code;
      EXPECT_EQ(ryn_blas_avx_ryn_jit_destroy(jitter), code == 204 ? 0 : 2);
    }
  }
  EXPECT_EQ(RYN_TYPED(ryn_jit_get_, gemm_ptr)(nullptr), nullptr);
  EXPECT_EQ(ryn_blas_avx_ryn_jit_destroy(nullptr), 0);
}

TYPED_TEST(Jit, GeneratesOnceForEachProblem) {
  using T = TypeParam;
  const std::string generated = miss + "generate count_lock link count_unlock run write_unlock ";
  const std::string hit = "read_lock run read_unlock ";
  Problem<T> p("NC", {3, 2, 9}, one<T>);
  EXPECT_EQ(this->calls_of(p), generated);
  JitNode* node = nullptr;
  // The sizes 3, 2 and 9 give 3 + 32 + 2304 + 1 = 2340. The key adds the element type above the
  // lowest 24 bits.
  constexpr std::uint32_t bucket = 3 + 16 * 2 + 256 * 9 + 1;
  ryn__blas_read_no_lock_jit_hashtable(&node, bucket);
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->key, by_type<T>(0, 1, 2, 3) * 0x1000000 + 0xE000 + bucket);

  p.beta = number<T>(2);
  EXPECT_EQ(this->calls_of(p), generated);
  // A beta of 1 - 0i equals 1, and a lowercase n equals N, so the first kernel is found again.
  p.beta = number<T>(1, -0.0);
  p.a.letter = 'n';
  EXPECT_EQ(this->calls_of(p), hit);
  // Two kernels are cached by now, so 4094 foreign ones bring the count to 4096. Hits still work,
  // but a new problem is solved without generating anything.
  standin::jit_settings().foreign_kernels = 4094;
  EXPECT_EQ(this->calls_of(p), hit);
  p.alpha = number<T>(NAN);
  EXPECT_EQ(this->calls_of(p), miss + "write_unlock ");
  standin::jit_settings().foreign_kernels = 0;
  EXPECT_EQ(this->calls_of(p), generated);
  // NaN never equals itself, so the kernel stored for this alpha is not found and another is
  // generated.
  EXPECT_EQ(this->calls_of(p), generated);
}

TYPED_TEST(Jit, ReleasesWhatItCannotCache) {
  using T = TypeParam;
  auto& settings = standin::jit_settings();
  Problem<T> p("NN", {3, 2, 2}, T{});
  // The kernel is generated before the node is allocated. When that allocation fails, the jitter
  // is destroyed and the product computed without it.
  standin::refuse_allocations(0);
  EXPECT_EQ(this->calls_of(p), miss + "generate write_unlock destroy ");
  EXPECT_EQ(standin::take_warning(), routine_name<T>);
  EXPECT_EQ(standin::take_requests(), (std::vector<standin::Request>{{is_32_bit ? 80 : sizeof(JitNode), 64}}));

  settings.status = 1;
  EXPECT_EQ(this->calls_of(p), miss + "generate write_unlock destroy ");
  settings.object_on_failure = false;
  EXPECT_EQ(this->calls_of(p), miss + "generate write_unlock ");

  // After jit_error no destroy is traced, so the test frees the last jitter itself to satisfy
  // TearDown. Assigning the whole settings also resets object_on_failure.
  settings = {.status = jit_error, .trace = true};
  EXPECT_EQ(this->calls_of(p), miss + "generate write_unlock ");
  EXPECT_EQ(ryn_blas_avx_ryn_jit_destroy(standin::last_jitter()), 0);
  standin::take_jit_trace();

  // The count fills up while the kernel is being generated, so the second look at it forbids
  // caching. The kernel runs once and is destroyed.
  settings = {.foreign_kernels_per_generation = 4096, .trace = true};
  EXPECT_EQ(this->calls_of(p), miss + "generate count_lock count_unlock run write_unlock destroy ");
}

TEST(JitCache, ConcurrentMissesShareTheirKernels) {
  standin::run_team(4, [](Int) {
    for (Int m = 1; m <= 20; ++m) {
      Problem<double> p("NT", {m, 6, 6}, 0);
      p.run(cached_gemm<double>);
      EXPECT_TRUE(p.solved());
    }
  });
  // Four threads solve the same 20 sizes, 80 products in all, but only one kernel per size may
  // remain.
  EXPECT_EQ(standin::live_jitters(), 20);
  standin::discard_jit_cache();
}

}  // namespace
}  // namespace ryn::test
