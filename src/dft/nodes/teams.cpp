// The spin barrier. Member 0 waits for the arrivals of the others, and then moves the count that they wait for.
#include "dft/nodes/teams.h"

#include <immintrin.h>

#include <atomic>

#include "frame/core/services.h"

namespace ryn::dft {
namespace {

using Count = std::atomic_ref<std::int64_t>;

/// Only the last read orders anything. ThreadSanitizer would let acquiring spinners starve the writer.
void wait_for(Count count, std::int64_t target) {
  while (count.load(std::memory_order_relaxed) < target) _mm_pause();
  count.load(std::memory_order_acquire);
}

}  // namespace

void Team::barrier() const {
  if (size <= 1) return;
  const Count arrivals(record->arrival_count);
  const Count releases(record->release_count);
  // The releases cannot move before this member has arrived, so all members find the same target.
  const std::int64_t target = releases.load(std::memory_order_relaxed) + size - 1;
  if (member == 0) {
    wait_for(arrivals, target);
    releases.store(target, std::memory_order_release);
    return;
  }
  ryn_serv_lock(lock);
  arrivals.store(arrivals.load(std::memory_order_relaxed) + 1, std::memory_order_release);
  ryn_serv_unlock(lock);
  wait_for(releases, target);
}

}  // namespace ryn::dft
