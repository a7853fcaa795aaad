// The core's memory services, with the book-keeping that lets tests refuse allocations and find leaks.
#include "standin/memory.h"

#include <malloc.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <utility>

#include "standin/control.h"

namespace ryn::standin {
namespace {

/// Lies just before each block. Nothing lies after one, so that AddressSanitizer sees the smallest overrun.
struct Header {
  void* start;
  std::uint32_t owner;
};

constexpr std::size_t least_alignment = 16;
static_assert(sizeof(Header) <= least_alignment);

constexpr std::uint32_t mark_of(Allocator allocator) { return 0x72796E00U + static_cast<std::uint32_t>(allocator); }

std::atomic<std::int64_t> live_count;
std::atomic<std::int64_t> wrong_count;

struct Refusals {
  std::int64_t to_grant = 0;
  std::int64_t to_refuse = 0;
  std::int64_t refused = 0;
};

std::mutex books;
std::atomic<bool> refusing;
Refusals refusals;
std::vector<Request> requests;

const bool resets = on_reset([] {
  stop_refusing();
  take_requests();
  wrong_count = 0;
});

/// Records a request and decides it.
bool grant(Request request) {
  if (!refusing && !settings().watch_memory) return true;
  const std::lock_guard lock(books);
  if (settings().watch_memory) requests.push_back(request);
  if (refusals.to_grant-- > 0 || refusals.refused == refusals.to_refuse) return true;
  ++refusals.refused;
  return false;
}

#ifdef _WIN32
void* system_allocate(std::size_t bytes, std::size_t alignment) { return _aligned_malloc(bytes, alignment); }
void system_release(void* block) { _aligned_free(block); }
#else
void* system_allocate(std::size_t bytes, std::size_t alignment) { return memalign(alignment, bytes); }
void system_release(void* block) { std::free(block); }
#endif

}  // namespace

void* allocate(Allocator allocator, std::size_t bytes, Int alignment) {
  // No 32-bit process has a larger block to give, and the 64-bit build should refuse the same requests.
  constexpr std::size_t largest_block = INT32_MAX;
  if (!grant({bytes, alignment}) || bytes > largest_block) return nullptr;

  const std::size_t offset = std::bit_ceil(std::max<std::size_t>(std::max(alignment, 0), least_alignment));
  auto* start = static_cast<std::byte*>(system_allocate(offset + bytes, offset));
  if (start == nullptr) return nullptr;
  void* block = start + offset;
  static_cast<Header*>(block)[-1] = {start, mark_of(allocator)};
  if (settings().watch_memory) std::memset(block, 0xFF, bytes);
  ++live_count;
  return block;
}

void release(Allocator allocator, void* block) {
  if (block == nullptr) return;
  Header& header = static_cast<Header*>(block)[-1];
  if (header.owner != mark_of(allocator)) {
    ++wrong_count;
    return;
  }
  header.owner = 0;
  --live_count;
  system_release(header.start);
}

std::vector<Request> take_requests() {
  const std::lock_guard lock(books);
  return std::exchange(requests, {});
}

void refuse_allocations(std::int64_t granted, std::int64_t count) {
  const std::lock_guard lock(books);
  refusals = {.to_grant = granted, .to_refuse = count};
  refusing = true;
}

std::int64_t stop_refusing() {
  const std::lock_guard lock(books);
  refusing = false;
  return std::exchange(refusals, {}).refused;
}

std::int64_t live_blocks() { return live_count; }
std::int64_t wrong_releases() { return wrong_count; }

}  // namespace ryn::standin

namespace ryn {

using standin::Allocator;

namespace {
/// A block from `allocate`, or null for a request of zero bytes where the settings ask for it. The request still
/// counts as one, for the record and for refusals.
void* allocate_or_null(Allocator allocator, std::size_t bytes, Int alignment) {
  void* block = standin::allocate(allocator, bytes, alignment);
  if (bytes != 0 || !standin::settings().null_for_no_bytes) return block;
  standin::release(allocator, block);
  return nullptr;
}
}  // namespace

RYN_CORE void* ryn_serv_allocate(std::size_t bytes, Int alignment) {
  return allocate_or_null(Allocator::allocate, bytes, alignment);
}

RYN_CORE void ryn_serv_deallocate(void* block) { standin::release(Allocator::allocate, block); }

RYN_CORE void* ryn_serv_malloc(std::size_t bytes, Int alignment) {
  return allocate_or_null(Allocator::malloc, bytes, alignment);
}

RYN_CORE void* ryn_serv_calloc(std::size_t count, std::size_t size, Int alignment) {
  std::size_t bytes = 0;
  if (__builtin_mul_overflow(count, size, &bytes)) return nullptr;
  void* block = ryn_serv_malloc(bytes, alignment);
  return block != nullptr ? std::memset(block, 0, bytes) : nullptr;
}

RYN_CORE void ryn_serv_free(void* block) { standin::release(Allocator::malloc, block); }

RYN_CORE Int ryn_serv_memmove_s(void* destination, std::size_t room, const void* source, std::size_t bytes) {
  if (destination == nullptr || source == nullptr || bytes > room) return 1;
  std::memmove(destination, source, bytes);
  return 0;
}

RYN_CORE Int ryn_serv_memcpy_unbounded_s(void* destination, std::size_t room, const void* source, std::size_t bytes) {
  return ryn_serv_memmove_s(destination, room, source, bytes);
}

}  // namespace ryn
