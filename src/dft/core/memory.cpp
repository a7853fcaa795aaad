// The two modes of the memory-service table, and the one-time choice between them.
#include "dft/core/memory.h"

#include <atomic>
#include <cstring>

#include "frame/core/services.h"

namespace ryn::dft {
namespace {

// Supplies two tables of memory functions and the step that puts one of them in force. The heap
// table applies from the start, and the first installing call either swaps in the arena table or
// settles on the heap. The arena functions move one cursor forward by rounded sizes, whether or
// not memory stands behind it, so a measuring run and a real run that make the same requests move
// it alike.
constexpr MemoryServices heap_services = {
    .free = [](void* block) { ryn_serv_free(block); },
    .zeroed_allocate = [](std::size_t count, std::size_t size, Int alignment,
                          Arena*) { return ryn_serv_calloc(count, size, alignment); },
    .allocate = [](std::size_t bytes, Int alignment, Arena*) { return ryn_serv_malloc(bytes, alignment); },
    .aligned_allocate = [](std::size_t bytes, Int alignment, void**) { return ryn_serv_allocate(bytes, alignment); },
    .deallocate = [](void* block) { ryn_serv_deallocate(block); },
};

/// The cursor moves as a number, since it need not point into any memory.
void* dft_arena_aligned_allocate(std::size_t bytes, Int /*alignment*/, void** cursor) {
  if (cursor == nullptr) return nullptr;
  void* const block = *cursor;
  *cursor = reinterpret_cast<void*>(reinterpret_cast<std::uintptr_t>(block) + round_up(bytes, record_alignment));
  return block;
}

void* dft_arena_allocate(std::size_t bytes, Int alignment, Arena* arena) {
  if (arena == nullptr) return nullptr;
  void* const block = dft_arena_aligned_allocate(bytes, alignment, &arena->cursor);
  // Null here only says that nothing backs the block; the cursor has moved already, so the request
  // is counted.
  return arena->real_memory != 0 ? block : nullptr;
}

void* dft_arena_zeroed_allocate(std::size_t count, std::size_t size, Int alignment, Arena* arena) {
  void* const block = dft_arena_allocate(count * size, alignment, arena);
  return block != nullptr ? std::memset(block, 0, count * size) : nullptr;
}

void keep(void* /*block*/) {}

constexpr MemoryServices arena_services = {
    .free = keep,
    .zeroed_allocate = dft_arena_zeroed_allocate,
    .allocate = dft_arena_allocate,
    .aligned_allocate = dft_arena_aligned_allocate,
    .deallocate = keep,
};

constinit std::atomic<bool> installed = false;
constinit Int installation_lock = 0;

}  // namespace

constinit MemoryServices dft_memory = heap_services;

void dft_install_memory_services(const AllocationContext* context) {
  if (installed.load(std::memory_order_acquire)) return;
  ryn_serv_lock(&installation_lock);
  // Another thread may have made the choice while this one waited for the lock.
  if (!installed.load(std::memory_order_relaxed)) {
    if (context != nullptr) dft_memory = arena_services;
    // Stored after the table is written, so that a caller who sees the flag without taking the
    // lock also sees the finished table.
    installed.store(true, std::memory_order_release);
  }
  ryn_serv_unlock(&installation_lock);
}

}  // namespace ryn::dft
