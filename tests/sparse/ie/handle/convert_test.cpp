// Conversions to BSR of a matrix without entries, on a core that answers a request for zero bytes with null.
#include "sparse/ie/handle/handles.h"
#include "standin/control.h"
#include "standin/sparse_handle.h"

namespace ryn::test {
namespace {

/// The count pass finds no blocks, so both block arrays are asked for with zero bytes. A null answer to that is no
/// failure: the filling pass runs, and the result holds the arrays as they came.
TEST(EmptyConversion, ANullBlockOfZeroBytesIsNoFailure) {
  for (const bool null_for_no_bytes : {false, true}) {
    SCOPED_TRACE(null_for_no_bytes);
    Arrays<double> arrays(Grid<double>{4, 6}, csr, 1);
    arrays.index.reserve(1);  // The constructor asks for an address even where there is nothing to read.
    Handle* a = nullptr;
    ASSERT_EQ(create(&a, arrays, 4, 6), 0);
    standin::settings().null_for_no_bytes = null_for_no_bytes;
    standin::settings().watch_memory = true;
    standin::take_sparse_calls();
    standin::take_requests();
    Handle* c = nullptr;
    const Int status = ryn_sparse_convert_bsr_i4_avx(a, 2, 101, 10, &c);
    standin::settings() = {};

    const auto calls = standin::take_sparse_calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[1].arguments[0], -1);
    EXPECT_EQ(calls[2].arguments[0], 1);
    const auto requests = standin::take_requests();
    ASSERT_GE(requests.size(), 4u);
    EXPECT_EQ(requests[2].bytes, 0u);
    EXPECT_EQ(requests[3].bytes, 0u);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(std::tuple(c->rows, c->columns, c->format), std::tuple(2, 3, bsr));
    EXPECT_EQ(c->store()->col_index == nullptr, null_for_no_bytes);
    EXPECT_EQ(dense_of<double>(c), (Grid<double>{4, 6}));
    EXPECT_EQ(ryn_sparse_destroy_i4_avx(c), 0);
    EXPECT_EQ(ryn_sparse_destroy_i4_avx(a), 0);
  }
}

}  // namespace
}  // namespace ryn::test
