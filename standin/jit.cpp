// The core's generator of gemm kernels, and its cache. No code is generated: a kernel is one of a fixed pool of
// routines, each of which hands its own jitter to the fallback, so that like real code it works with a null first
// argument.
#include "standin/jit.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <shared_mutex>
#include <utility>

#include "common/scalar.h"

namespace ryn::standin {
namespace {

// Plays the generator of gemm kernels and the hash table that caches them. `generate` allocates a
// jitter with the problem's parameters and the caller's fallback, and `bind` swaps that fallback
// for a pool routine, which finds both again from its slot number. The table's locks, links and
// count are separate entry points that do not call one another, so the caller keeps their order:
// lock a bucket, read or replace its head, unlock it. Settings, trace, pool and table are shared
// by the whole process.
constexpr Int no_code = 1;

JitSettings current_settings;
std::string recorded_calls;
std::atomic<Int> jitter_count;
std::atomic<Jitter*> newest_jitter;

void record(const char* call) {
  if (current_settings.trace) (recorded_calls += call) += ' ';
}

// A slot is free exactly while `jitter` is null. `fallback` is what the jitter's `kernel` held
// before it was bound.
struct Binding {
  Jitter* jitter;
  JitKernel* fallback;
};

constexpr std::size_t pool_size = 256;
// Guards the search for a slot and its change. `run_bound` reads its slot without it, so a jitter
// must outlive every run of its kernel.
std::mutex pool_lock;
std::array<Binding, pool_size> bindings;

[[gnu::noinline]] void run_bound(std::size_t slot, const void* a, const void* b, void* c) {
  record("run");
  bindings[slot].fallback(bindings[slot].jitter, a, b, c);
}

// Makes one captureless lambda per slot, each with its number built in. The one for slot 3 calls
// `run_bound(3, a, b, c)` and ignores its first argument.
template <std::size_t... Slots>
constexpr std::array<JitKernel*, pool_size> make_pool(std::index_sequence<Slots...>) {
  return {[](Jitter*, const void* a, const void* b, void* c) { run_bound(Slots, a, b, c); }...};
}

constexpr auto pool = make_pool(std::make_index_sequence<pool_size>{});

/// Gives the jitter a kernel of the pool in place of its fallback, if one is free.
bool bind(Jitter& jitter) {
  const std::lock_guard lock(pool_lock);
  const auto binding = std::ranges::find(bindings, nullptr, &Binding::jitter);
  // With all 256 slots taken the jitter keeps its fallback, and `generate` answers `no_code`.
  if (binding == bindings.end()) return false;
  *binding = {&jitter, std::exchange(jitter.kernel, pool[binding - bindings.begin()])};
  return true;
}

template <class T>
void RYN_MEMBER_CALL destroy(Jitter* jitter, Int flags) {
  record("destroy");
  const std::lock_guard lock(pool_lock);
  const auto binding = std::ranges::find(bindings, jitter, &Binding::jitter);
  // A jitter that was never bound has no slot to give back.
  if (binding != bindings.end()) *binding = {};
  // Without this flag only the slot is released: the object stays allocated and still counts as
  // live.
  if (flags != JitterOperations::free_memory) return;
  delete reinterpret_cast<GemmJitter<T>*>(jitter);
  --jitter_count;
}

template <class T>
Int generate(RYN_JIT_GENERATOR_PARAMETERS(T)) {
  record("generate");
  *jitter = nullptr;
  // Nonzero options are refused, whatever status the settings ask for.
  const Int status = options == 0 ? current_settings.status : jit_error;
  if (status != jit_generated && !current_settings.object_on_failure) return status;
  // Raises the total that `ryn__blas_get_total_jits` reports, so a total read before this call is
  // out of date after it.
  if (const Int more = current_settings.foreign_kernels_per_generation; more != 0) {
    current_settings.foreign_kernels += more;
  }
  // A row-major C = A * B is the column-major product of the transposes in reverse order, so the
  // roles of A and B change places. A 2 by 3 row-major result is kept as m = 3, n = 2; `layout`
  // itself is stored as given.
  if (layout == 'R' || layout == 'r') {
    std::swap(transa, transb);
    std::swap(m, n);
    std::swap(lda, ldb);
  }
  // Static, because the jitters keep a pointer to it after this call returns.
  static constexpr JitterOperations operations = {destroy<T>};
  const Jitter head = {&operations, {}, Jitter::first_gemm_code + by_type<T>(0, 1, 2, 3), fallback};
  *jitter = &(new GemmJitter<T>{head, m, n, k, *alpha, *beta, lda, ldb, ldc, transa, transb, layout})->head;
  ++jitter_count;
  newest_jitter = *jitter;
  // `bind` is tried only after a successful generation; any other status goes back as it is.
  return status == jit_generated && !bind(**jitter) ? no_code : status;
}

struct Bucket {
  std::shared_mutex lock;
  JitNode* head = nullptr;
};

std::array<Bucket, jit_buckets> buckets;
std::mutex count_lock;
Int cached_kernels = 0;

// The settings go first, which turns the trace off before the cache is emptied.
const bool resets = on_reset([] {
  current_settings = {};
  discard_jit_cache();
  recorded_calls.clear();
});

}  // namespace

JitSettings& jit_settings() { return current_settings; }
std::string take_jit_trace() { return std::exchange(recorded_calls, {}); }
Int live_jitters() { return jitter_count; }
Jitter* last_jitter() { return newest_jitter; }

void discard_jit_cache() {
  // The count decides whether the buckets are walked at all, so whoever links a node must also
  // raise the count. No lock is taken here: no other thread may be using the table.
  if (std::exchange(cached_kernels, 0) == 0) return;
  for (Bucket& bucket : buckets) {
    while (JitNode* const node = bucket.head) {
      // The head moves on first, since `next` can't be read once the node is freed.
      bucket.head = node->next;
      node->jitter->operations->destroy(node->jitter, JitterOperations::free_memory);
      ryn_serv_free(node);
    }
  }
}

}  // namespace ryn::standin

namespace ryn {

using standin::buckets;
using standin::record;

RYN_CORE Int ryn_blas_jit_sgemm_generate_internal(RYN_JIT_GENERATOR_PARAMETERS(float)) {
  return standin::generate(jitter, layout, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc, options, fallback);
}

RYN_CORE Int ryn_blas_jit_dgemm_generate_internal(RYN_JIT_GENERATOR_PARAMETERS(double)) {
  return standin::generate(jitter, layout, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc, options, fallback);
}

RYN_CORE Int ryn_blas_jit_cgemm_generate_internal(RYN_JIT_GENERATOR_PARAMETERS(ComplexF)) {
  return standin::generate(jitter, layout, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc, options, fallback);
}

RYN_CORE Int ryn_blas_jit_zgemm_generate_internal(RYN_JIT_GENERATOR_PARAMETERS(ComplexD)) {
  return standin::generate(jitter, layout, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc, options, fallback);
}

RYN_CORE void ryn__blas_read_lock_jit_hashtable(Int bucket) {
  record("read_lock");
  buckets.at(bucket).lock.lock_shared();
}

RYN_CORE void ryn__blas_read_unlock_jit_hashtable(Int bucket) {
  record("read_unlock");
  buckets.at(bucket).lock.unlock_shared();
}

RYN_CORE void ryn__blas_write_lock_jit_hashtable(Int bucket) {
  record("write_lock");
  buckets.at(bucket).lock.lock();
}

RYN_CORE void ryn__blas_write_unlock_jit_hashtable(Int bucket) {
  record("write_unlock");
  buckets.at(bucket).lock.unlock();
}

// Takes no lock itself; the caller holds the one of the bucket.
RYN_CORE void ryn__blas_read_no_lock_jit_hashtable(JitNode** head, Int bucket) { *head = buckets.at(bucket).head; }

// Only replaces the head. The caller must already have set the new node's `next` to the old head,
// or the rest of the chain is lost.
RYN_CORE void ryn__blas_write_jit_hashtable(JitNode* head, Int bucket) {
  record("link");
  buckets.at(bucket).head = head;
}

RYN_CORE void ryn__blas_lock_total_jits() {
  record("count_lock");
  standin::count_lock.lock();
}

RYN_CORE void ryn__blas_unlock_total_jits() {
  record("count_unlock");
  standin::count_lock.unlock();
}

RYN_CORE Int ryn__blas_get_total_jits() { return standin::cached_kernels + standin::jit_settings().foreign_kernels; }
// Adds one whatever the argument. The count is a plain integer, so the caller holds the lock of
// the total.
RYN_CORE void ryn__blas_incr_number_jits(Int) { ++standin::cached_kernels; }

}  // namespace ryn
