// Checks for the straight-line transforms of a few adjacent columns.
#pragma once

#include <functional>

#include "dft/networks/direction.h"
#include "support/testing.h"

namespace ryn::test {

inline constexpr dft::Direction both_directions[] = {dft::Direction::forward, dft::Direction::backward};

/// The unscaled transform by its definition.
inline std::vector<Wide> transform_by_definition(const std::vector<Wide>& x, dft::Direction direction) {
  const Index n = std::ssize(x);
  std::vector<Wide> roots(n);
  for (Index k = 0; k < n; ++k) roots[k] = root_of_unity(direction == dft::Direction::forward ? -k : k, n);
  std::vector<Wide> y(n);
  for (Index k = 0; k < n; ++k) {
    for (Index j = 0; j < n; ++j) y[k] += x[j] * roots[j * k % n];
  }
  return y;
}

/// Transforms adjacent columns; the strides count complex elements.
template <class T>
using ColumnCall = std::function<void(const T* src, Int src_stride, T* dst, Int dst_stride)>;

template <class T>
using ColumnSet = std::vector<std::vector<T>>;

/// The first `count` columns side by side, with poison between the rows and nothing after the last.
template <class T>
std::vector<T> as_rows(const ColumnSet<T>& columns, int count, Int stride) {
  const Index n = std::ssize(columns[0]);
  std::vector<T> rows((n - 1) * std::abs(stride) + count, poison<T>());
  for (int c = 0; c < count; ++c) {
    for (Index j = 0; j < n; ++j) rows[place(j, n, stride) + c] = columns[c][j];
  }
  return rows;
}

/// What `call` makes of all of `columns`.
template <class T>
ColumnSet<T> transformed(const ColumnCall<T>& call, ColumnSet<T> columns) {
  const int count = std::ssize(columns);
  const std::vector<T> src = as_rows(columns, count, count);
  std::vector<T> dst(src.size());
  call(src.data(), count, dst.data(), count);
  for (Index k = 0; k < std::ssize(dst); ++k) columns[k % count][k / count] = dst[k];
  return columns;
}

/// `call` must turn exactly `count` of the columns x into those of y, bit for bit, whatever the strides and overlap.
template <class T>
void expect_columns(const ColumnCall<T>& call, int count, const ColumnSet<T>& x, const ColumnSet<T>& y) {
  const Index n = std::ssize(x[0]);
  for (const auto& [src_stride, dst_stride] : {std::pair{5, 8}, {-4, 4}, {7, -5}}) {
    const Guarded<T> src(as_rows(x, count, src_stride), sizeof(RealOf<T>));
    const std::vector<T> expected = as_rows(y, count, dst_stride);
    const Guarded<T> dst(std::ssize(expected), sizeof(RealOf<T>));
    call(&src[place(0, n, src_stride)], src_stride, &dst[place(0, n, dst_stride)], dst_stride);
    EXPECT_TRUE(same_bits(dst, expected)) << "strides " << src_stride << ' ' << dst_stride;
  }
  const Guarded<T> shared(as_rows(x, count, 6));
  call(shared.data(), 6, shared.data(), 6);
  EXPECT_TRUE(same_bits(shared, as_rows(y, count, 6))) << "in place";
  std::ranges::copy(as_rows(x, count, 6), shared.begin());
  call(shared.data(), 6, &shared[place(0, n, -6)], -6);
  EXPECT_TRUE(same_bits(shared, as_rows(y, count, -6))) << "in place, with the rows reversed";
}

template <class T>
ColumnSet<T> random_columns(Random& random, int count, Index length) {
  ColumnSet<T> columns(count);
  for (auto& column : columns) column = random.uniform<T>(length);
  return columns;
}

}  // namespace ryn::test
