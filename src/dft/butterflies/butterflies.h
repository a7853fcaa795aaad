// The butterflies of the mixed-radix transforms, which a plan finds by radix in four tables.
//
// A butterfly of radix r transforms r rows, unscaled and in natural order. A row holds adjacent complex columns, which
// are independent transforms: up to four in single precision, two in double. Any other count than 2 to that number
// means one column. Strides count reals. Nothing but those columns is read or written, nothing needs to be aligned, and
// all input is read before any output is written. The bits of a column do not depend on the count or on the strides.
#pragma once

#include <array>

#include "dft/networks/direction.h"
#include "ryn/types.h"

namespace ryn::dft {

template <class R>
using FirstPass = void (*)(const R* src, R* dst, Int in_stride, Int out_stride, Int columns);

/// First multiplies row j > 0 by the complex number j - 1 of `twiddles`, or, backward, by its conjugate.
template <class R>
using TwiddlePass = void (*)(const R* src, R* dst, const R* twiddles, Int in_stride, Int out_stride, Int columns);

/// A table holds these by rising radix, and ends with one that is all zero.
template <class Kernel>
struct RadixRecord {
  Int radix;
  ByDirection<Kernel> kernels;
};

/// The radices 6 to 16, 18, 22, 25, 27, 32 and 64.
template <class R>
using FirstPassTable = std::array<RadixRecord<FirstPass<R>>, 18>;

/// The radices 4 to 16, 18, 25 and 32.
template <class R>
using TwiddlePassTable = std::array<RadixRecord<TwiddlePass<R>>, 17>;

extern const FirstPassTable<float> dft_first_pass_table_c;
extern const FirstPassTable<double> dft_first_pass_table_z;
extern const TwiddlePassTable<float> dft_twiddle_pass_table_c;
extern const TwiddlePassTable<double> dft_twiddle_pass_table_z;

/// The kernels of a radix; both are null if the table does not have it.
template <class Kernel, std::size_t Size>
ByDirection<Kernel> find_radix(const std::array<RadixRecord<Kernel>, Size>& table, Int radix) {
  for (const auto& record : table) {
    if (record.radix == radix) return record.kernels;
  }
  return {};
}

}  // namespace ryn::dft
