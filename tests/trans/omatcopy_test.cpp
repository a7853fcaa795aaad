#include "model.h"

namespace ryn::test {
namespace {

template <class T>
struct Omatcopy : ::testing::Test {
  static inline const auto plain = by_type<T>(ryn_trans_avx_ryn_somatcopy, ryn_trans_avx_ryn_domatcopy,
                                              ryn_trans_avx_ryn_comatcopy, ryn_trans_avx_ryn_zomatcopy);
  static inline const auto strided = by_type<T>(ryn_trans_avx_ryn_somatcopy2, ryn_trans_avx_ryn_domatcopy2,
                                                ryn_trans_avx_ryn_comatcopy2, ryn_trans_avx_ryn_zomatcopy2);
  // The checks against the model do not use these; tests call them directly to stay clear of
  // threading.
  static inline const auto sequential = by_type<T>(ryn_trans_avx_ryn_somatcopy2_seq, ryn_trans_avx_ryn_domatcopy2_seq,
                                                   ryn_trans_avx_ryn_comatcopy2_seq, ryn_trans_avx_ryn_zomatcopy2_seq);

  struct Storage {
    Index padding_a = 0;
    Index padding_b = 0;
    Index stride_a = 1;
    Index stride_b = 1;
    // In bytes, so that b can start off a cache line or between elements.
    std::size_t offset_b = 0;
  };

  /// Compares all of b, gaps included, with the model.
  void check(char ordering, char op, Index rows, Index cols, T alpha, Storage storage = {}) {
    const Layout in_a(ordering, 'N', rows, cols, storage.padding_a, storage.stride_a);
    const Layout in_b(ordering, op, rows, cols, storage.padding_b, storage.stride_b);
    const Guarded<T> a(random.uniform<T>(in_a.size));
    const Guarded<T> b(in_b.size, storage.offset_b);
    auto expected = b.values();
    model_copy(op, rows, cols, alpha, a.data(), in_a, expected.data(), in_b);
    // A stride on either side needs the routine that takes strides.
    if (in_a.stride == 1 && in_b.stride == 1) {
      plain(ordering, op, rows, cols, alpha, a.data(), in_a.ld, b.data(), in_b.ld);
    } else {
      strided(ordering, op, rows, cols, alpha, a.data(), in_a.ld, in_a.stride, b.data(), in_b.ld, in_b.stride);
    }
    EXPECT_TRUE(same_bits(b, expected)) << describe(ordering, op, rows, cols, alpha, in_a.ld, in_b.ld);
  }

  Random random;
};
TYPED_TEST_SUITE(Omatcopy, AllTypes);

TYPED_TEST(Omatcopy, MatchesTheModel) {
  using T = TypeParam;
  using Storage = typename TestFixture::Storage;
  for (const auto& [rows, cols] : {std::pair{1, 1}, {1, 19}, {19, 1}, {3, 4}, {16, 16}, {15, 23}, {71, 39}}) {
    // The last two storages each give a stride to one side only: 2 in a, then 3 in b.
    for (const Storage& storage : {Storage{}, {3, 1, 1, 1, sizeof(RealOf<T>)}, {1, 2, 2, 1}, {0, 1, 1, 3}}) {
      for (const char op : {'N', 't', 'r', 'C'}) {
        // An alpha of one can take paths that skip the product, so a general one is tried too.
        for (const T alpha : {one<T>, this->random.template uniform<T>()}) {
          this->check('r', op, rows, cols, alpha, storage);
          this->check('C', op, rows, cols, alpha, storage);
        }
      }
    }
  }
}

TYPED_TEST(Omatcopy, TransposesAcrossBandsAndPastTheCache) {
  using T = TypeParam;
  // 13 rows remain after 4096.
  this->check('C', 'T', 4096 + 13, 19, one<T>);
  // Leading dimensions of 2,064 span more than 16 MiB. b starts on a cache line, between two, and between elements.
  for (const std::size_t offset : {0, 16, 4}) {
    // The paddings bring both leading dimensions to 2064. An offset of 4 is no multiple of a
    // double, so it runs for single precision only.
    if (offset % sizeof(RealOf<T>) == 0) this->check('C', 'T', 21, 85, one<T>, {2064 - 21, 2064 - 85, 1, 1, offset});
  }
}

TYPED_TEST(Omatcopy, MultipliesByOneOnlyWhereItIsNoPlainMove) {
  using T = TypeParam;
  struct Case {
    char op;
    Index padding;
    Index stride;
    bool moves;
  };
  constexpr Index n = 19;
  for (const Case& c : {Case{'N', 0, 1, true},
                        {'N', 1, 1, false},
                        {'N', 0, 2, false},
                        {'R', 0, 1, !is_complex<T>},
                        {'T', 1, 1, true},
                        {'T', 0, 2, true},
                        {'C', 1, 1, true},
                        {'C', 0, 2, true}}) {
    const Layout in_a('R', 'N', n, n, c.padding, c.stride);
    const SignallingNans<T> a(in_a.size);
    const Guarded<T> b(n * n);
    // Conjugating one can change only the sign of its zero imaginary part, so it must still count
    // as one.
    this->sequential('R', c.op, n, n, conj(one<T>), a.data(), in_a.ld, c.stride, b.data(), n, 1);
    // Only the first real part of each element is compared, so a conjugated element still counts
    // as moved although the sign of its imaginary part has changed.
    EXPECT_EQ(a.count_in(b), c.moves ? n * n : 0) << describe(c.op, c.padding, c.stride);
  }
  // A single row or column is transposed by a path of its own.
  for (const auto& [rows, cols] : {std::pair<Index, Index>{1, n}, {n, 1}}) {
    const SignallingNans<T> a(n);
    const Guarded<T> b(n);
    this->sequential('R', 'T', rows, cols, conj(one<T>), a.data(), cols, 1, b.data(), rows, 1);
    EXPECT_EQ(a.count_in(b), n) << describe(rows, cols);
  }
}

TYPED_TEST(Omatcopy, AZeroFactorKeepsNans) {
  using T = TypeParam;
  const Guarded<T> a(6);
  for (const char op : {'N', 'T'}) {
    std::vector<T> b(6);
    // By columns, b has a leading dimension of 2 rows as it is and of 3 when transposed. It starts
    // at zero, so a shortcut for a zero alpha would fail.
    this->plain('C', op, 2, 3, T{}, a.data(), 2, b.data(), op == 'N' ? 2 : 3);
    EXPECT_TRUE(std::ranges::all_of(b, is_nan<T>));
  }
}

TYPED_TEST(Omatcopy, AcceptsLeadingDimensionsOfZero) {
  using T = TypeParam;
  const auto a = this->random.template uniform<T>(9);
  const Guarded<T> last(1);
  // With a leading dimension of zero all nine rows of b share one cell, and the last element
  // written stays.
  this->plain('R', 'T', 1, 9, one<T>, a.data(), 9, last.data(), 0);
  EXPECT_EQ(last[0], a[8]);

  const Guarded<T> repeated(4);
  // Both rows of a start at the same place, so each row of the transposed result repeats one
  // element.
  this->plain('R', 'T', 2, 2, one<T>, a.data(), 0, repeated.data(), 2);
  EXPECT_TRUE(same_bits(repeated, std::vector{a[0], a[0], a[1], a[1]}));
}

TYPED_TEST(Omatcopy, WritesNothingForAnEmptyMatrixOrAnUnknownLetter) {
  using T = TypeParam;
  // The null pointers turn any access to an element into a crash.
  this->plain('R', 'T', 0, 99, one<T>, nullptr, 99, nullptr, 1);
  this->sequential('R', 'T', 99, 0, one<T>, nullptr, 1, 1, nullptr, 99, 1);
  this->plain('X', 'T', 2, 2, one<T>, nullptr, 2, nullptr, 2);
  this->plain('R', 'Q', 2, 2, T{}, nullptr, 2, nullptr, 2);
  EXPECT_EQ(standin::take_threaded_copies(), 0);
}

TYPED_TEST(Omatcopy, HandsOverAboveTheThresholds) {
  using T = TypeParam;
  // The size limit is strict. For floats it is 8192 elements: 17 * 482 = 8194 is handed over,
  // while 17 * 481 = 8177 and exactly 32 * 256 = 8192 are not. A side of 16 keeps even 16 * 600 =
  // 9600 from being handed over.
  constexpr Index limit = 32768 / sizeof(T);
  for (const auto& [rows, cols, calls] : {std::tuple<Index, Index, int>{17, limit / 17 + 1, 1},
                                          {17, limit / 17, 0},
                                          {32, limit / 32, 0},
                                          {16, 600, 0},
                                          {600, 16, 0}}) {
    this->check('R', 'T', rows, cols, one<T>);
    EXPECT_EQ(standin::take_threaded_copies(), calls) << describe(rows, cols);
  }
  std::vector<T> a(100 * 100);
  std::vector<T> b(100 * 100);
  // 10,000 elements exceed the limit for every type, yet the sequential routine must not hand them
  // over.
  this->sequential('R', 'T', 100, 100, one<T>, a.data(), 100, 1, b.data(), 100, 1);
  EXPECT_EQ(standin::take_threaded_copies(), 0);
}

TYPED_TEST(Omatcopy, ConcurrentPartsMakeTheWhole) {
  standin::settings().threads = 3;
  for (const char op : {'N', 'T', 'R', 'C'}) {
    // 101 * 90 = 9090 elements lie above the largest limit, 8192, so all types are split.
    this->check('R', op, 101, 90, one<TypeParam>);
    this->check('C', op, 101, 90, this->random.template uniform<TypeParam>(), {1, 2, 2, 3});
  }
  // Four operations with two checks each make eight copies, each counted once however many threads
  // share it.
  EXPECT_EQ(standin::take_threaded_copies(), 8);
}

}  // namespace
}  // namespace ryn::test
