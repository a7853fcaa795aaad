// Radix-2 tables for tests, and a signal whose transform is known at any length.
#pragma once

#include "ryn/dft_radix2.h"
#include "standin/dft.h"
#include "support/descriptor.h"
#include "support/testing.h"

namespace ryn::test {

/// A record with a single-precision table.
inline OwnedDescriptor record_of_order(int order) {
  auto record = create_descriptor<float>({1 << order});
  record->first_length = 1 << order;
  record->length_order = order;
  EXPECT_EQ(dft::ryn_dft_avx_c_fft_init(record.get(), record.get()), dft::status_ok);
  return record;
}

template <class T>
const T* twiddles_of(const OwnedDescriptor& record) {
  return static_cast<const T*>(record->r2_table_c) + 4096 / sizeof(T);
}

/// The twiddles of a radix-2 table of 2^order points in the precision of C, and what keeps them.
template <class C>
class Radix2Twiddles {
 public:
  explicit Radix2Twiddles(int order) {
    if constexpr (is_single<C>) {
      record_ = record_of_order(order);
      data_ = twiddles_of<C>(record_);
    } else {
      storage_ = standin::radix2_table(order);
      data_ = storage_.data();
    }
  }

  const C* data() const { return data_; }

 private:
  OwnedDescriptor record_;
  std::vector<C> storage_;
  const C* data_ = nullptr;
};

inline Index mirrored(Index value, int bits) {
  return bits == 0 ? 0 : value % 2 << (bits - 1) | mirrored(value / 2, bits - 1);
}

/// The forward transform by the textbook recursion, in wide precision.
inline std::vector<Wide> spectrum_of(const std::vector<Wide>& x) {
  const Index n = std::ssize(x);
  std::vector<Wide> y = x;
  std::vector<Wide> next(n);
  for (Index span = 1; span < n; span *= 2, y.swap(next)) {
    const Index count = n / span / 2;
    for (Index k = 0; k < span; ++k) {
      const Wide w = root_of_unity(-k, 2 * span);
      for (Index j = 0; j < count; ++j) {
        const Wide odd = w * y[2 * k * count + count + j];
        next[k * count + j] = y[2 * k * count + j] + odd;
        next[k * count + j + n / 2] = y[2 * k * count + j] - odd;
      }
    }
  }
  return y;
}

}  // namespace ryn::test
