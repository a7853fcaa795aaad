// What the converters and the transposing product ask of the core's allocator, and what each refusal gives.
#include "ryn/spblas/convert.h"
#include "ryn/spblas/csr_algebra.h"
#include "sparse/classic/csr_matrix.h"
#include "standin/control.h"

namespace ryn::test {
namespace {

constexpr Int untouched = 77;
constexpr Int aligned = 128;

/// The requests that `run` makes, refused ones included.
template <class Run>
std::vector<standin::Request> requests_of(Run run) {
  standin::settings().watch_memory = true;
  standin::take_requests();
  run();
  standin::settings().watch_memory = false;
  return standin::take_requests();
}

std::vector<standin::Request> integers(std::initializer_list<std::size_t> counts) {
  std::vector<standin::Request> requests;
  for (const std::size_t count : counts) requests.push_back({4 * count, aligned});
  return requests;
}

template <class T>
class Scratch : public ::testing::Test {};
TYPED_TEST_SUITE(Scratch, AllTypes);

/// A count per distance, 2n - 1 of them, but never fewer than n + 1.
TYPED_TEST(Scratch, DiagonalsTakeACountPerDistanceOrPerRowAndOneMore) {
  using T = TypeParam;
  for (const Int n : {0, 1, 2, 5}) {
    SCOPED_TRACE(n);
    auto csr = CsrMatrix<T>::of(Dense::generate(n, n, [](Index i, Index j) { return i == j ? 1 : 0; }));
    auto rest = CsrMatrix<T>::blank(n, 0);
    std::vector<T> dia(std::max(n, 1) * 3);
    Ints distances(3);
    Int count = 0;
    Int info = untouched;
    const Ints job = {0, 1, 1, 0, 0, 11};
    const auto requests = requests_of([&] {
      RYN_SPBLAS(T, ryn_, csrdia)
      (job.data(), &n, RYN_ARRAYS(csr), dia.data(), ptr(std::max(n, 1)), distances.data(), &count, rest.values.data(),
       rest.columns.data(), rest.pointers.data(), &info);
    });
    EXPECT_EQ(requests, integers({std::size_t(std::max(2 * n - 1, n + 1))}));
    EXPECT_EQ(std::tuple(info, count), std::tuple(untouched, std::min(n, 1)));
  }
}

/// A marker per block column, and when counting as many again for the block columns met; an empty matrix has one.
TYPED_TEST(Scratch, BlocksTakeAMarkerPerBlockColumnAndACountingListAfterThem) {
  using T = TypeParam;
  auto csr = CsrMatrix<T>::of(Dense::generate(5, 5, [](Index i, Index j) { return (i + j) % 3 == 0 ? 1 : 0; }));
  for (const auto& [m, output, scratch] : {std::tuple{5, -1, 6}, {5, 0, 3}, {5, 1, 3}, {0, -1, 2}, {0, 1, 1}}) {
    SCOPED_TRACE(describe(m, output));
    auto bsr = CsrMatrix<T>::blank(3, 9);
    bsr.values.resize(9 * 4);
    Int info = untouched;
    const Ints job = {0, 1, 1, 0, 0, output};
    const auto requests = requests_of([&] {
      RYN_SPBLAS(T, ryn_, csrbsr)
      (job.data(), &m, ptr(2), ptr(4), RYN_ARRAYS(csr), RYN_ARRAYS(bsr), &info);
    });
    EXPECT_EQ(requests, integers({std::size_t(scratch)}));
    EXPECT_EQ(info, 0);
    if (output == -1) {
      EXPECT_EQ(bsr.pointers[0], m == 0 ? 0 : 6);
    }
  }
}

/// The cursors, the counts taken from each row, the pointers of the largest block, and then for each block its
/// columns and values before the product's own marker. A refused column array gives -1, a refused value array -3.
TYPED_TEST(Scratch, TheTransposingProductAsksInTurnAndTellsTheRefusalsApart) {
  using T = TypeParam;
  constexpr Int m = 6;
  constexpr Int k = 4;
  const auto ones = [](Index, Index) { return 1; };
  const auto b = CsrMatrix<T>::of(Dense::generate(m, k, ones));
  for (const auto& [n, block, first_block] : {std::tuple{5, 2, 2}, {3, 4, 3}}) {
    SCOPED_TRACE(describe(n, block));
    const auto sparse_a = CsrMatrix<T>::of(Dense::generate(m, n, ones));
    const auto run = [&, n = n, block = block] {
      auto c = CsrMatrix<T>::blank(n, n * k);
      Int info = untouched;
      Int hint = 9;
      RYN_SPBLAS(T, , multcsr_trom)
      (ptr(0), &m, &n, &k, ptr(0), ptr(0), &block, RYN_ARRAYS(sparse_a), RYN_ARRAYS(b), RYN_ARRAYS(c), ptr(n * k),
       &hint, &info);
      return info;
    };
    const auto requests = requests_of(run);
    const std::size_t entries = std::size_t(m) * first_block;
    ASSERT_GE(requests.size(), 6u);
    EXPECT_EQ(std::vector(requests.begin(), requests.begin() + 4),
              integers({m, m, std::size_t(block + n % block + 1), entries}));
    EXPECT_EQ(requests[4], (standin::Request{entries * sizeof(T), aligned}));

    std::vector<Int> statuses;
    for (int granted = 0; granted < 6; ++granted) {
      standin::refuse_allocations(granted);
      statuses.push_back(run());
      standin::stop_refusing();
    }
    EXPECT_EQ(statuses, (Ints{-1, -1, -1, -1, -3, -1}));
  }
}

}  // namespace
}  // namespace ryn::test
