// Convolution problems for the tests: strided operands, a task that runs them, and the naive sums they must give.
#pragma once

#include <array>
#include <cstdlib>
#include <vector>

#include "ryn/conv.h"
#include "support/testing.h"

namespace ryn::test {

/// The data precision and the arithmetic of a task, as the element type T and the real type of the sums.
enum class Pair { d, sd, s, z, cz, c };

inline const char* name_of(Pair pair) {
  constexpr std::array<const char*, 6> names = {"d", "sd", "s", "z", "cz", "c"};
  return names[static_cast<int>(pair)];
}

/// Where the element of multi-index k lies: a negative stride counts from the far end.
inline Index offset_of(const std::vector<Int>& k, const std::vector<Int>& shape, const std::vector<Int>& stride) {
  Index offset = 0;
  for (std::size_t d = 0; d < k.size(); ++d) {
    offset += stride[d] < 0 ? (Index{k[d]} - (shape[d] - 1)) * stride[d] : Index{k[d]} * stride[d];
  }
  return offset;
}

/// How many elements an operand of this shape and stride spans.
inline Index span_of(const std::vector<Int>& shape, const std::vector<Int>& stride) {
  Index span = 1;
  for (std::size_t d = 0; d < shape.size(); ++d) span += (shape[d] - Index{1}) * std::abs(stride[d]);
  return span;
}

inline std::vector<Int> dense_strides(const std::vector<Int>& shape) {
  std::vector<Int> strides;
  Int stride = 1;
  for (const Int extent : shape) {
    strides.push_back(stride);
    stride *= extent;
  }
  return strides;
}

/// Calls `visit(k)` for every multi-index below `shape`, dimension 0 fastest.
template <class Visit>
void for_each_index(const std::vector<Int>& shape, Visit visit) {
  std::vector<Int> k(shape.size(), 0);
  for (;;) {
    visit(k);
    std::size_t d = 0;
    while (d < k.size() && ++k[d] == shape[d]) k[d++] = 0;
    if (d == k.size()) return;
  }
}

/// One problem. Empty strides, start or decimation leave them to the defaults of execution.
struct Problem {
  Int job = conv_job_convolution;
  std::vector<Int> xshape, yshape, zshape;
  std::vector<Int> xstride, ystride, zstride, start, decimation;

  Int rank() const { return static_cast<Int>(xshape.size()); }
  bool correlates() const { return job != conv_job_convolution; }

  /// The full result's length along each dimension.
  std::vector<Int> full() const {
    std::vector<Int> lengths;
    for (Int d = 0; d < rank(); ++d) lengths.push_back(xshape[d] + yshape[d] - 1);
    return lengths;
  }

  std::vector<Int> strides_of_x() const { return xstride.empty() ? dense_strides(xshape) : xstride; }
  std::vector<Int> strides_of_y() const { return ystride.empty() ? dense_strides(yshape) : ystride; }
  std::vector<Int> strides_of_z() const { return zstride.empty() ? dense_strides(zshape) : zstride; }
};

/// The window of the full result, naively summed in wide precision, in the order of the window's indices.
template <class T>
std::vector<Wide> naive_window(const Problem& p, const std::vector<T>& x, const std::vector<T>& y) {
  const auto xs = p.strides_of_x();
  const auto ys = p.strides_of_y();
  std::vector<Wide> window;
  for_each_index(p.zshape, [&](const std::vector<Int>& k) {
    std::vector<Int> i(p.rank());
    for (Int d = 0; d < p.rank(); ++d) {
      const Int first = p.start.empty() ? (p.job == conv_job_correlation ? 1 - p.xshape[d] : 0) : p.start[d];
      i[d] = first + (p.decimation.empty() ? 1 : p.decimation[d]) * k[d];
    }
    Wide sum = 0;
    for_each_index(p.xshape, [&](const std::vector<Int>& j) {
      std::vector<Int> m(p.rank());
      for (Int d = 0; d < p.rank(); ++d) {
        m[d] = p.correlates() ? i[d] + j[d] : i[d] - j[d];
        if (m[d] < 0 || m[d] >= p.yshape[d]) return;
      }
      sum += wide(x[offset_of(j, p.xshape, xs)]) * wide(y[offset_of(m, p.yshape, ys)]);
    });
    window.push_back(sum);
  });
  return window;
}

/// The pair's element type.
template <Pair P>
using ElementOf = std::conditional_t<
    P == Pair::d, double,
    std::conditional_t<P == Pair::z, ComplexD, std::conditional_t<P == Pair::s || P == Pair::sd, float, ComplexF>>>;

/// Creates a task of the FFT method for the problem and pair.
inline ConvTask* new_task(const Problem& p, Pair pair, Int method = 0) {
  const bool complex = pair == Pair::z || pair == Pair::cz || pair == Pair::c;
  const bool single_data = pair != Pair::d && pair != Pair::z;
  ConvTask* task = nullptr;
  EXPECT_EQ(ryn_conv_avx_newtask(&task, p.job, 0, method, complex ? conv_domain_complex : 0,
                                 single_data ? conv_precision_single : 0, p.rank(), p.xshape.data(), p.yshape.data(),
                                 p.zshape.data()),
            conv_status_ok);
  const Int in_double = 0;
  if (pair == Pair::sd || pair == Pair::cz) {
    EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_internal_precision, &in_double), conv_status_ok);
  }
  if (!p.start.empty()) {
    EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_start, p.start.data()), conv_status_ok);
  }
  if (!p.decimation.empty()) {
    EXPECT_EQ(ryn_conv_avx_edittask(task, conv_edit_decimation, p.decimation.data()), conv_status_ok);
  }
  return task;
}

inline const Int* or_null(const std::vector<Int>& strides) { return strides.empty() ? nullptr : strides.data(); }

/// The operands of a problem, with a poisoned z, and the window they should give.
template <class T>
struct Operands {
  std::vector<T> x;
  std::vector<T> y;
  Guarded<T> z;

  Operands(const Problem& p, Random& random)
      : x(random.small<T>(span_of(p.xshape, p.strides_of_x()))),
        y(random.small<T>(span_of(p.yshape, p.strides_of_y()))),
        z(span_of(p.zshape, p.strides_of_z())) {}

  Int execute(const Problem& p, ConvTask* task) {
    return ryn_conv_avx_exec(task, x.data(), or_null(p.xstride), y.data(), or_null(p.ystride), z.data(),
                             or_null(p.zstride));
  }

  /// The window of z, in the order of its indices; the elements between must have kept their poison.
  std::vector<T> window(const Problem& p) const {
    const auto zs = p.strides_of_z();
    std::vector<bool> inside(z.size());
    std::vector<T> values;
    for_each_index(p.zshape, [&](const std::vector<Int>& k) {
      const Index place = offset_of(k, p.zshape, zs);
      inside[place] = true;
      values.push_back(z[place]);
    });
    for (Index i = 0; i < z.size(); ++i) {
      if (!inside[i]) {
        EXPECT_TRUE(same_bits(std::vector{z[i]}, std::vector{poison<T>()})) << "z[" << i << "] written";
      }
    }
    return values;
  }
};

}  // namespace ryn::test
