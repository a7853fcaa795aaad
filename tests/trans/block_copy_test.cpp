/*
 * Checks the block gathers and scatters against plain loops over a table of shapes. Each shape is
 * laid out in two arrays, the loops work on copies of them, the routine runs on the originals, and
 * both arrays are then compared bit for bit. A second test gathers signalling NaNs, to show that
 * the data are moved without arithmetic.
 */
#include "trans/block_copy.h"

#include "model.h"

namespace ryn::test {
namespace {

struct Shape {
  Int n;
  Int count;
  Int buffer_distance;
  Int stride;
  Int array_distance;
};

std::vector<Shape> shapes() {
  std::vector<Shape> all = {
      {0, 3, 4, 3, 1},      {3, 0, 4, 3, 1},   {-1, 3, 4, 3, 1},   {3, -1, 4, 3, 1},     // Empty.
      {17, 1, 0, 3, 0},     {17, 1, 0, -2, 0}, {16, 5, 16, 1, 21}, {37, 2, 40, 1, -38},  // One vector, and rows.
      {19, 9, -20, -11, 1}, {9, 4, 9, 5, -1},  {7, 3, 8, 6, 2},                          // Downwards, and spaced.
      {9, 8, 9, 0, 1},      {9, 8, 9, 2, 0},   {16, 16, 16, 3, 1}, {16, 16, 3, 16, 1},
      {16, 16, 0, 16, 1},  // Shared cells.
  };
  for (const Int count : {1, 2, 3, 4, 7, 8, 12, 16, 21, 67}) {
    // The vectors lie side by side in the array, and a stride of count + 13 leaves 13 untouched
    // cells between groups. In the buffer each vector is followed by three.
    for (const Int n : {1, 2, 3, 4, 7, 12, 16, 77}) all.push_back({n, count, n + 3, count + 13, 1});
  }
  return all;
}

/// Runs a gather or a scatter on every shape, and compares both arrays with what the plain loops leave.
template <class T, class Copy>
void check(bool gathers, Copy copy) {
  Random random;
  for (const auto& [n, count, buffer_distance, stride, array_distance] : shapes()) {
    // How far the lowest cell lies before the first one when the step is negative. Nine vectors at
    // a distance of -20 reach 8 * 20 = 160 cells down, so the buffer starts at 160.
    const auto below = [](Index length, Index step) {
      return std::max<Index>(length - 1, 0) * std::max<Index>(-step, 0);
    };
    const auto span = [](Index length, Index step) { return std::max<Index>(length - 1, 0) * std::abs(step); };
    const Index buffer_start = below(count, buffer_distance);
    const Index array_start = below(count, array_distance) + below(n, stride);
    // The extra cell keeps the arrays from being empty when n or count is zero or negative.
    auto expected_buffer = random.uniform<T>(span(count, buffer_distance) + span(n, 1) + 1);
    auto expected_array = random.uniform<T>(span(count, array_distance) + span(n, stride) + 1);
    const Guarded<T> buffer(expected_buffer, sizeof(T));
    const Guarded<T> array(expected_array, sizeof(T));

    // The order matters where cells are shared: with a stride of 0 a scatter leaves the last
    // element of a vector, and with a distance of 0 the last vector.
    for (Index v = 0; v < count; ++v) {
      for (Index i = 0; i < n; ++i) {
        T& packed = expected_buffer[buffer_start + v * buffer_distance + i];
        T& spaced = expected_array[array_start + v * array_distance + i * stride];
        (gathers ? packed : spaced) = gathers ? spaced : packed;
      }
    }
    copy(n, count, buffer.data() + buffer_start, buffer_distance, array.data() + array_start, stride, array_distance);
    SCOPED_TRACE(describe(n, count, buffer_distance, stride, array_distance));
    EXPECT_TRUE(same_bits(buffer, expected_buffer));
    // Comparing the source as well shows that the routine did not write to it.
    EXPECT_TRUE(same_bits(array, expected_array));
  }
}

template <class T>
struct BlockCopy : ::testing::Test {};
TYPED_TEST_SUITE(BlockCopy, AllTypes);

TYPED_TEST(BlockCopy, GathersAndScattersAsThePlainLoops) {
  check<TypeParam>(true, trans::dft_gather<TypeParam>);
  check<TypeParam>(false, trans::dft_scatter<TypeParam>);
}

TYPED_TEST(BlockCopy, KeepsSignallingNans) {
  constexpr Index n = 19;
  const SignallingNans<TypeParam> array(n * n);
  // All cells hold the same pattern, so the buffer must equal the array whatever the stride. The
  // furthest cell read at (2, 3) is 18 * 2 + 18 * 3 = 90, well inside the 361.
  for (const auto& [stride, distance] : {std::pair<Index, Index>{n, 1}, {1, n}, {2, 3}}) {
    const Guarded<TypeParam> buffer(n * n);
    trans::dft_gather(n, n, buffer.data(), n, array.data(), stride, distance);
    EXPECT_TRUE(same_bits(buffer, array));
  }
}

TEST(ExportedScatters, ScatterAsThePlainLoops) {
  check<ComplexF>(false, ryn_dft_avx_scatter_c_c);
  check<ComplexD>(false, ryn_dft_avx_scatter_z_z);
}

}  // namespace
}  // namespace ryn::test
