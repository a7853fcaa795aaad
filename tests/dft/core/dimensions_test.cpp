// The routines on lists of dimensions, and the two mappings to the signal-processing layer.
#include "dft/core/descriptor.h"
#include "support/descriptor.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using namespace dft;
using Records = std::vector<Dimension>;

// Runs small vectors of records through the routines and compares what is left with expected
// records. A list built here only borrows its vector's storage, so a routine that works in place
// changes the vector, which must outlive the list. Later cases take one list through growth and
// refused allocations, and one descriptor through changing scales.
DimensionList list_of(Records& records) { return {static_cast<Int>(records.size()), records.data()}; }

// Works on its own copy of the records. The result is read through the list, since a routine may
// lower the list's count while the vector keeps its size.
Records after(void (*simplify)(DimensionList&), Records records) {
  DimensionList list = list_of(records);
  simplify(list);
  return {list.begin(), list.end()};
}

TEST(Dimensions, Simplifications) {
  EXPECT_EQ(after(dft_sort_dims_by_stride, {{1, 2}, {2, 2}, {3, -1}}), (Records{{3, -1}, {2, 2}, {1, 2}}));
  EXPECT_EQ(after(dft_drop_unit_dims, {{1}, {7}, {1}, {5}}), (Records{{7}, {5}}));
  // When every length is 1, the first record stays, so the list does not become empty.
  EXPECT_EQ(after(dft_drop_unit_dims, {{1, 3}, {1, 4}, {1, 5}}), (Records{{1, 3}}));
  EXPECT_EQ(after(dft_merge_contiguous_dims, {{2, 1, 1, 9}, {3, 2, 2}, {5, 6, 6}}), (Records{{30, 1, 1, 9}}));
  // 4 * 1 = 4 equals both strides of the second record, which gives length 32. The third continues
  // the input at 32 but not the output at 33, so it stays apart.
  EXPECT_EQ(after(dft_merge_contiguous_dims, {{4, 1, 1}, {8, 4, 4}, {2, 32, 33}}), (Records{{32, 1, 1}, {2, 32, 33}}));
}

TEST(Dimensions, ArraysAreReplacedOnlyToGrow) {
  Records two = {{2, 3, 4, 5, 6}, {7, 8, 9}};
  Records one = {{10, 11, 12}};
  DimensionList list{};
  ASSERT_EQ(dft_concat_dims(list, list_of(two), list_of(one), nullptr), status_ok);
  EXPECT_EQ(Records(list.begin(), list.end()), (Records{two[0], two[1], one[0]}));

  standin::refuse_all_allocations();
  ASSERT_EQ(dft_copy_dims(list, list_of(one), OutputStrides::from_input, nullptr), status_ok);
  // The array once held three records, yet two are refused now that the list counts one: growth is
  // judged by the present count. This failure keeps the list, while the failed concatenation below
  // clears it.
  EXPECT_EQ(dft_copy_dims(list, list_of(two), OutputStrides::own, nullptr), status_no_memory);
  EXPECT_EQ(Records(list.begin(), list.end()), (Records{{10, 11, 11}}));
  EXPECT_EQ(dft_concat_dims(list, list_of(two), list_of(one), nullptr), status_no_memory);
  EXPECT_EQ(list.records, nullptr);
}

TEST(QpoMapping, ScaleClassesAreExact) {
  const auto d = create_descriptor<ComplexD>({8, 3});
  const auto class_of = [&](double forward, double backward) {
    d->forward_scale = forward;
    d->backward_scale = backward;
    const auto found = dft_scale_class(*d);
    return found ? Int(*found) : 0;
  };
  EXPECT_EQ(class_of(1, 1), 8);
  // The class depends on the first length alone: 1/8 matches, although the transform has 24
  // points.
  EXPECT_EQ(class_of(0.125, 1), 1);
  EXPECT_EQ(class_of(1, 0.125), 2);
  EXPECT_EQ(class_of(1 / std::sqrt(8.0), 1 / std::sqrt(8.0)), 4);
  EXPECT_EQ(class_of(0.125, 0.125), 0);
  EXPECT_EQ(class_of(std::nextafter(0.125, 1), 1), 0);
}

TEST(QpoMapping, Statuses) {
  for (const auto& [from, to] : {std::pair{0, 0}, {-9, 1}, {-8, 3}, {-6, 7}, {-13, 7}}) {
    EXPECT_EQ(dft_status_from_qpo(from), to);
  }
}

}  // namespace
}  // namespace ryn::test
