// Dot products of byte columns with a byte vector, one operand signed and the other unsigned.
#include "blas/level2/runs.h"
#include "blas/mixed/widening.h"
#include "ryn/mixed.h"

namespace ryn::blas::mixed {
namespace {

using Words [[gnu::vector_size(16)]] = std::uint32_t;

// Forms y := beta * y + alpha * dot for each column of A, sixteen bytes at a time. A contiguous y
// is updated in place, and any other goes through a work array, or through plain scalar loops if
// that array is refused. The kernel takes columns in blocks of up to eight and collects their dots
// in unsigned 32-bit words, where overflow wraps, before it joins them to y.
constexpr Index chunk_bytes = 16;

/// The first `count` bytes, and zeros.
RYN_INLINE __m128i load_bytes(const std::uint8_t* x, Index count) {
  __m128i bytes = {};
  // Reads no byte past `count`; the zeros that fill the vector add nothing to the sums.
  std::memcpy(&bytes, x, count);
  return bytes;
}

/// Four sums of four products, in which each pair is first saturated to 16 bits.
RYN_INLINE Words pair_sums(__m128i unsigned_bytes, __m128i signed_bytes) {
  // The first operand of maddubs is the unsigned one, so the order matters. Two products of 255 *
  // 127 make 64770, which is cut to 32767; the multiplication by ones then adds neighbouring pairs
  // in 32 bits.
  return Words(_mm_madd_epi16(_mm_maddubs_epi16(unsigned_bytes, signed_bytes), _mm_set1_epi16(1)));
}

template <bool UnsignedA>
struct ByteProduct {
  // The number of columns of A and of elements of y; `n` is the length of each column and of x.
  Index m;
  Index n;
  double alpha;
  Matrix<const std::uint8_t> a;
  const std::uint8_t* x;
  double beta;

  void run(Strided<std::int32_t> y) const {
    if (y.contiguous()) return kernel(y.data);
    // Asked for and checked even when y is empty; a length below zero has no block to ask for, and finds none.
    const Scratch<std::int32_t> work(m, 64);
    if (ryn_serv_check_ptr_and_warn(work.data(), "GEMM_S8U8S32") != 0) return unbuffered(y);
    // With beta zero the work array stays unfilled, which holds only as long as the kernel does
    // not read old values in that case.
    for (Index i = 0; i < m && beta != 0; ++i) work[i] = y[i];
    kernel(work.data());
    for (Index i = 0; i < m; ++i) y[i] = work[i];
  }

 private:
  RYN_FLATTEN void kernel(std::int32_t* y) const {
    // Here the result is an integer sum modulo 2^32: 2147483647 plus a dot of 1 gives -2147483648.
    // Other factors go through doubles in `combined`.
    const bool wraps = alpha == 1 && (beta == 0 || beta == 1);
    level2::for_column_blocks<8, 4, 2, 1>(0, m, [&](Index first, auto count) {
      const auto sums = saturated_dots<count>(first);
      for (Index i = first; i < first + count; ++i) {
        const std::uint32_t dot = sums[i - first];
        y[i] = wraps ? static_cast<std::int32_t>((beta == 0 ? 0 : y[i]) + dot) : combined(y[i], dot);
      }
    });
  }

  template <int Count>
  RYN_FLATTEN std::array<std::uint32_t, Count> saturated_dots(Index first) const {
    auto sums = level2::array_of<Count>([](int) { return Words{}; });
    const auto add_chunk = [&](Index l, Index bytes) {
      const __m128i vector = load_bytes(x + l, bytes);
      unrolled<Count>([&](auto q) {
        const __m128i column = load_bytes(&a(l, first + q), bytes);
        sums[q] += UnsignedA ? pair_sums(column, vector) : pair_sums(vector, column);
      });
    };
    Index l = 0;
    for (; l + chunk_bytes <= n; l += chunk_bytes) add_chunk(l, chunk_bytes);
    // With n = 20, one full chunk is followed by one of 4 bytes.
    if (l < n) add_chunk(l, n - l);
    return level2::array_of<Count>([&](auto q) { return sums[q][0] + sums[q][1] + sums[q][2] + sums[q][3]; });
  }

  /// Without the saturation of pairs.
  void unbuffered(Strided<std::int32_t> y) const {
    for (Index i = 0; i < m; ++i) {
      std::uint32_t dot = 0;
      for (Index l = 0; l < n; ++l) dot += UnsignedA ? a(l, i) * std::int8_t(x[l]) : std::int8_t(a(l, i)) * x[l];
      y[i] = combined(y[i], dot);
    }
  }

  // `old` is a reference so that passing it does not read it, since it may be unset when beta is
  // zero. The cast makes the dot signed again: 2^32 - 5 counts as -5.
  std::int32_t combined(const std::int32_t& old, std::uint32_t dot) const {
    return round_saturated((beta == 0 ? 0 : beta * old) + alpha * static_cast<std::int32_t>(dot));
  }
};

}  // namespace
}  // namespace ryn::blas::mixed

namespace ryn {

RYN_API void ryn_blas_avx_xgemv_s8u8s32(const void*, const void*, const Int* m, const Int* n, const float* alpha,
                                        const void* a, const Int* lda, const void*, const void* x, const void*,
                                        const void*, const float* beta, std::int32_t* y, const Int* incy, const void*,
                                        Int a_unsigned) {
  const Matrix columns(static_cast<const std::uint8_t*>(a), *lda);
  const auto* const vector = static_cast<const std::uint8_t*>(x);
  // Turns the run-time flag into a template argument, so the choice of the signed side costs
  // nothing in the loops.
  with_flag(a_unsigned != 0, [&](auto is_unsigned) {
    blas::mixed::ByteProduct<is_unsigned>{*m, *n, *alpha, columns, vector, *beta}.run({y, *incy});
  });
}

}  // namespace ryn
