// The sparse matrix handle: constructors, exports and destroy.
#include "sparse/ie/handle/handle.h"
#include "ryn/sparse_handle.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

TEST(SparseHandle, CreatesAndDestroys) {
  Int starts[] = {0, 1, 2}, columns[] = {0, 1};
  double values[] = {1, 2};
  sparse::Handle* h = nullptr;
  EXPECT_EQ(ryn_sparse_d_create_csr_i4_avx(&h, 0, 2, 2, starts, starts + 1, columns, values), 0);
  EXPECT_EQ(ryn_sparse_destroy_i4_avx(h), 0);
}

}  // namespace
}  // namespace ryn::test
