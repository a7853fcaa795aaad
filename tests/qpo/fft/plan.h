// An FFT context and its work buffer, in misaligned memory of exactly the reported sizes.
#pragma once

#include "qpo/fft/fft.h"
#include "support/testing.h"

namespace ryn::qpo {

/// The bytes of the context, of the init buffer and of the work buffer.
template <class R>
std::array<Int, 3> byte_counts(Kind kind, Int order) {
  std::array<Int, 3> bytes{};
  EXPECT_EQ(qpo_fft_get_size<R>(kind, order, qpo_scale_none, 0, &bytes[0], &bytes[1], &bytes[2]), qpo_status_ok);
  return bytes;
}

template <class R>
struct Plan {
  Plan(Kind kind, Int order, Int flag = qpo_scale_none)
      : bytes(byte_counts<R>(kind, order)), memory(bytes[0], 1), work(bytes[2], 1) {
    const test::Guarded<char> init_buffer(bytes[1], 1);
    EXPECT_EQ(qpo_fft_init(kind, &context, order, flag, 0, memory.data(), init_buffer.data()), qpo_status_ok);
  }

  std::array<Int, 3> bytes;
  test::Guarded<char> memory;
  test::Guarded<char> work;
  FftContext<R>* context = nullptr;
};

}  // namespace ryn::qpo
