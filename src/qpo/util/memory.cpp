// Blocks from the core, and the fill that spares the cache.
#include "qpo/util/memory.h"

#include <immintrin.h>

#include "common/sizes.h"
#include "frame/core/qpo.h"

namespace ryn::qpo {
namespace {

constexpr std::size_t streaming_threshold = 2 << 20;

// False if the core cannot tell its cache size, which leaves the fill to plain memset. Small fills
// never ask.
bool exceeds_cache(std::size_t bytes) {
  if (bytes <= streaming_threshold) return false;
  Int cache_bytes = 0;
  return ryn_dft_qpoGetMaxCacheSizeB(&cache_bytes) == 0 && cache_bytes > 0 &&
         bytes > static_cast<std::size_t>(cache_bytes);
}

}  // namespace

void* qpo_malloc(std::int64_t bytes) {
  // The range is checked before the cast, which would turn 2^32 + 1 bytes into 1.
  return bytes < 1 || bytes > INT32_MAX ? nullptr : ryn_dft_qpoMalloc(static_cast<Int>(bytes));
}

void qpo_free(void* block) { ryn_dft_qpoFree(block); }

void qpo_fill_bytes_stream(Int value, void* destination, std::size_t bytes) {
  auto* next = static_cast<std::byte*>(destination);
  std::byte* const end = next + bytes;
  if (exceeds_cache(bytes)) {
    constexpr Index line = 64;
    const __m256i pattern = _mm256_set1_epi8(static_cast<char>(value));
    // This unaligned line covers the gap of up to 63 bytes that align_up skips; the streaming
    // stores need aligned addresses.
    std::memset(next, value, line);
    for (next = align_up(next, line); end - next >= line; next += line) {
      _mm256_stream_si256(reinterpret_cast<__m256i*>(next), pattern);
      _mm256_stream_si256(reinterpret_cast<__m256i*>(next) + 1, pattern);
    }
    // Streaming stores are weakly ordered; the fence puts them before later stores.
    _mm_sfence();
  }
  // Either the tail of under 64 bytes or the whole fill.
  std::memset(next, value, end - next);
}

}  // namespace ryn::qpo
