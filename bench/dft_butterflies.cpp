// The butterflies with full columns in cache, called as a pass calls them: rows of 64 bytes, two calls to a row.
#include <cmath>

#include "dft/butterflies/butterflies.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

constexpr Int points = 128;

/// `butterfly(src, dst, twiddles, in_stride, out_stride, columns)` over all the rows of a block.
template <class R, class Butterfly>
void pass(const std::string& name, Int radix, double target, Butterfly butterfly) {
  constexpr Int row = 64 / sizeof(R);
  const Int groups = points / radix;
  const double operations = groups * row / 2 * 5 * radix * std::log2(radix);
  compare(name + (is_single<R> ? " c " : " z ") + std::to_string(radix), target, peak<R>(operations), [=] {
    return [=, src = random_array<R>(points * row), dst = Array<R>(points * row),
            twiddles = random_array<R>(2 * radix)]() mutable {
      for (Int g = 0; g < groups; ++g) {
        for (const Int half : {0, row / 2}) {
          butterfly(&src[g * row + half], &dst[g * radix * row + half], twiddles.data(), groups * row, row, row / 4);
        }
      }
    };
  });
}

template <class R>
void passes(const dft::FirstPassTable<R>& first, const dft::TwiddlePassTable<R>& later) {
  for (const auto& [radix, target] :
       {std::pair{8, 0.7}, {16, 0.7}, {32, 0.7}, {7, 0.45}, {9, 0.45}, {25, 0.45}, {64, 0}}) {
    pass<R>("first pass", radix, target, [kernel = find_radix(first, radix).forward](R* src, R* dst, R*, auto... rest) {
      kernel(src, dst, rest...);
    });
  }
  // The count of operations leaves out the twiddle step.
  for (const Int radix : {8, 16, 32}) pass<R>("twiddle pass", radix, 0, find_radix(later, radix).forward);
}

const Suite suite([] {
  passes<float>(dft::dft_first_pass_table_c, dft::dft_twiddle_pass_table_c);
  passes<double>(dft::dft_first_pass_table_z, dft::dft_twiddle_pass_table_z);
});

}  // namespace
}  // namespace ryn::bench
