// The glue for products by generated code. The generator, its objects and the cache all belong to the core.
#include "frame/core/jit.h"

#include <cstring>

#include "blas/gemm/kernel.h"
#include "blas/gemm/operand.h"
#include "frame/core/gemm.h"
#include "frame/core/services.h"

namespace ryn::blas {
namespace {

template <class T>
constexpr auto core_gemm = by_type<T>(ryn_blas_sgemm, ryn_blas_dgemm, ryn_blas_cgemm, ryn_blas_zgemm);

template <class T>
constexpr auto generator = by_type<T>(ryn_blas_jit_sgemm_generate_internal, ryn_blas_jit_dgemm_generate_internal,
                                      ryn_blas_jit_cgemm_generate_internal, ryn_blas_jit_zgemm_generate_internal);

/// The kernel of a jitter without code. The core stores a product by rows as the transposed one by columns, so only the
/// matrices are still to be exchanged.
template <class T>
void jit_gemm_fallback(Jitter* jitter, const void* a, const void* b, void* c) {
  // The cast holds because jit_create pairs this function with the generator of the same T. The
  // jitter must not be null here, whereas cached kernels are called with null; generate_and_run
  // therefore goes on only after jit_generated.
  const auto& p = *reinterpret_cast<const GemmJitter<T>*>(jitter);
  // A product by rows with m = 2 and n = 3 is held as one with m = 3 and n = 2, whose first factor
  // is the caller's b.
  if (is_letter(p.layout, 'R')) std::swap(a, b);
  core_gemm<T>(&p.transa, &p.transb, &p.m, &p.n, &p.k, &p.alpha, static_cast<const T*>(a), &p.lda,
               static_cast<const T*>(b), &p.ldb, &p.beta, static_cast<T*>(c), &p.ldc, 1, 1);
}

template <class T>
Int jit_create(Jitter** jitter, char layout, RYN_JIT_PARAMETERS(T)) {
  return generator<T>(jitter, layout, *transa, *transb, *m, *n, *k, alpha, *lda, *ldb, beta, *ldc, 0,
                      jit_gemm_fallback<T>);
}

template <class T>
Int jit_create_by_letter(Jitter** jitter, RYN_JIT_PARAMETERS(T)) {
  // Three extra letters in transa ask for storage by rows: 'U', for example, becomes layout 'R'
  // with transa "T". With other letters the layout is 'C' and transa passes through unchanged.
  // transb never selects the layout.
  const char* const by_rows = *transa == 'O' ? "N" : *transa == 'U' ? "T" : *transa == 'V' ? "C" : nullptr;
  return jit_create(jitter, by_rows ? 'R' : 'C', by_rows ? by_rows : transa, transb, m, n, k, alpha, lda, ldb, beta,
                    ldc);
}

JitKernel* kernel_of(const Jitter* jitter) { return jitter == nullptr ? nullptr : jitter->kernel; }

// Accepts null, so run() can call it whether or not a jitter was left over.
void destroy(Jitter* jitter) {
  if (jitter != nullptr) jitter->operations->destroy(jitter, JitterOperations::free_memory);
}

/// One call of the cached gemm. A kernel runs under the lock of its bucket, and is not told its jitter.
template <class T>
class CachedProduct {
 public:
  explicit CachedProduct(const GemmCall<T>& call) : call_(call) {
    using Word = std::uint32_t;
    // The arithmetic is unsigned, so large extents wrap around without undefined behavior.
    // Different shapes may share a value: with equal k, m = 17, n = 1 and m = 1, n = 2 both add
    // 33. That is harmless, since matches() compares the extents themselves.
    const Word shape = Word(*call.m) + 16 * Word(*call.n) + 256 * Word(*call.k);
    bucket_ = static_cast<Int>((shape + shape / 2048) % jit_buckets);
    // The two lowest bits tell 'N', 'T' and 'C' apart, in either case.
    key_ = by_type<T>(0, 1, 2, 3) << 24 | (*call.transb & 3) << 14 | (*call.transa & 3) << 12 | bucket_;
  }

  // Tries the cache under the read lock, then looks again and, if needed, generates under the
  // write lock. If neither yields a kernel, the core's gemm computes the product.
  void run() {
    ryn__blas_read_lock_jit_hashtable(bucket_);
    bool done = run_if_cached();
    ryn__blas_read_unlock_jit_hashtable(bucket_);
    if (done) return;

    // Another thread may have cached the kernel between the two locks.
    ryn__blas_write_lock_jit_hashtable(bucket_);
    // The order matters: a full cache stops the attempt before any code is generated, and the
    // product then falls to the plain gemm below.
    done = run_if_cached() || (cache_has_room() && generate_and_run());
    ryn__blas_write_unlock_jit_hashtable(bucket_);

    // By now the kernel has run if it was going to, and no other thread can reach these two
    // objects, because they never entered the table.
    destroy(uncached_jitter_);
    if (uncached_node_ != nullptr) ryn_serv_free(uncached_node_);
    // Reached when the cache is full, no code was generated or no node could be allocated. No lock
    // is held during this product.
    if (!done) call_.pass_to([](auto... arguments) { core_gemm<T>(arguments..., 1, 1); });
  }

 private:
  static constexpr Int node_alignment = 64;

  // The copy lets the bytes be read without any demand on their alignment. Values are compared,
  // not bytes, so for real types 0.0 matches -0.0.
  static bool holds(const std::byte* field, T wanted) {
    T value;
    std::memcpy(&value, field, sizeof value);
    return value == wanted;
  }

  // Only an early estimate that saves useless generation: threads working on other buckets can
  // change the total as soon as the lock is released. insert() makes the binding test.
  static bool cache_has_room() {
    ryn__blas_lock_total_jits();
    const Int count = ryn__blas_get_total_jits();
    ryn__blas_unlock_total_jits();
    return count < jit_cache_capacity;
  }

  // Takes no lock itself, so the caller must hold the lock of the bucket, for reading or writing.
  JitNode* first_node() const {
    JitNode* head = nullptr;
    ryn__blas_read_no_lock_jit_hashtable(&head, bucket_);
    return head;
  }

  // Besides the key, this compares what the generator was given: extents, leading dimensions,
  // alpha and beta. The addresses of the matrices are left out, as they are passed to the kernel
  // at each call.
  bool matches(const JitNode& node) const {
    return node.key == key_ && node.m == *call_.m && node.n == *call_.n && node.k == *call_.k &&
           node.lda == *call_.lda && node.ldb == *call_.ldb && node.ldc == *call_.ldc &&
           holds(node.alpha, *call_.alpha) && holds(node.beta, *call_.beta);
  }

  bool run_if_cached() const {
    const JitNode* node = first_node();
    while (node != nullptr && !matches(*node)) node = node->next;
    if (node != nullptr) node->kernel(nullptr, call_.a, call_.b, call_.c);
    return node != nullptr;
  }

  /// Puts the node in front of its bucket, unless the cache has filled up meanwhile.
  bool insert(JitNode& node, Jitter* jitter) const {
    // The old head becomes the successor. It stays the head until the node is written, because the
    // caller holds the write lock of the bucket.
    node = {.key = key_,
            .m = *call_.m,
            .n = *call_.n,
            .k = *call_.k,
            .lda = *call_.lda,
            .ldc = *call_.ldc,
            .ldb = *call_.ldb,
            .kernel = jitter->kernel,
            .next = first_node(),
            .jitter = jitter};
    // Only sizeof(T) bytes are set. The key includes the element type and is compared first, so
    // holds() reads them back as the same T.
    std::memcpy(node.alpha, call_.alpha, sizeof(T));
    std::memcpy(node.beta, call_.beta, sizeof(T));

    // Test and increment share one hold of the lock. Otherwise two threads in different buckets
    // could both see one free place and both take it. The total lock is taken inside a bucket
    // lock, so code that needs both must keep that order.
    ryn__blas_lock_total_jits();
    const bool room = ryn__blas_get_total_jits() < jit_cache_capacity;
    if (room) {
      ryn__blas_write_jit_hashtable(&node, bucket_);
      ryn__blas_incr_number_jits(bucket_);
    }
    ryn__blas_unlock_total_jits();
    return room;
  }

  /// Returns whether the product was computed.
  bool generate_and_run() {
    Jitter* jitter = nullptr;
    const Int status = jit_create(&jitter, 'C', call_.transa, call_.transb, call_.m, call_.n, call_.k, call_.alpha,
                                  call_.lda, call_.ldb, call_.beta, call_.ldc);
    // Any status but jit_error leaves a jitter to give back, even one without generated code.
    // Recording it before the next test lets run() destroy it on every early return.
    if (status != jit_error) uncached_jitter_ = jitter;
    if (status != jit_generated) return false;

    auto* const node = static_cast<JitNode*>(ryn_serv_malloc(sizeof(JitNode), node_alignment));
    // Failing here loses only the cache entry: run() destroys the jitter and uses the plain gemm.
    if (ryn_serv_check_ptr_and_warn(node, gemm_name<T>) != 0) return false;
    if (insert(*node, jitter)) {
      // The cache now owns the jitter along with its node, so run() must not destroy it.
      uncached_jitter_ = nullptr;
    } else {
      uncached_node_ = node;
    }
    // Runs whether or not the cache took the node. In both cases the jitter is still alive, since
    // run() releases leftovers only afterwards.
    jitter->kernel(nullptr, call_.a, call_.b, call_.c);
    return true;
  }

  // Holds the addresses of the caller's arguments, which must stay valid until run() returns.
  GemmCall<T> call_;
  Int bucket_;
  // From bit 24 up the element type, bits 14 and 15 transb, bits 12 and 13 transa, and below them
  // the bucket. For double with transa 'N', transb 'T' and bucket 5 this is 16777216 + 8192 + 5 =
  // 16785413.
  std::uint32_t key_;

  // What the cache did not take; released once the bucket is unlocked.
  Jitter* uncached_jitter_ = nullptr;
  JitNode* uncached_node_ = nullptr;
};

}  // namespace
}  // namespace ryn::blas

namespace ryn {

// Here the layout has a letter of its own; the ryn_jit_create functions below take it from transa
// instead.
RYN_API Int ryn_blas_avx_jit_create_xsgemm(Jitter** jitter, const char* layout, RYN_JIT_PARAMETERS(float)) {
  return blas::jit_create(jitter, *layout, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc);
}

RYN_API Int ryn_blas_avx_jit_create_xdgemm(Jitter** jitter, const char* layout, RYN_JIT_PARAMETERS(double)) {
  return blas::jit_create(jitter, *layout, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc);
}

RYN_API Int ryn_blas_avx_jit_create_xcgemm(Jitter** jitter, const char* layout, RYN_JIT_PARAMETERS(ComplexF)) {
  return blas::jit_create(jitter, *layout, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc);
}

RYN_API Int ryn_blas_avx_jit_create_xzgemm(Jitter** jitter, const char* layout, RYN_JIT_PARAMETERS(ComplexD)) {
  return blas::jit_create(jitter, *layout, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc);
}

RYN_API Int ryn_blas_avx_ryn_jit_create_sgemm(Jitter** jitter, RYN_JIT_PARAMETERS(float)) {
  return blas::jit_create_by_letter(jitter, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc);
}

RYN_API Int ryn_blas_avx_ryn_jit_create_dgemm(Jitter** jitter, RYN_JIT_PARAMETERS(double)) {
  return blas::jit_create_by_letter(jitter, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc);
}

RYN_API Int ryn_blas_avx_ryn_jit_create_cgemm(Jitter** jitter, RYN_JIT_PARAMETERS(ComplexF)) {
  return blas::jit_create_by_letter(jitter, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc);
}

RYN_API Int ryn_blas_avx_ryn_jit_create_zgemm(Jitter** jitter, RYN_JIT_PARAMETERS(ComplexD)) {
  return blas::jit_create_by_letter(jitter, transa, transb, m, n, k, alpha, lda, ldb, beta, ldc);
}

RYN_API JitKernel* ryn_blas_avx_ryn_jit_get_sgemm_ptr(const Jitter* jitter) { return blas::kernel_of(jitter); }
RYN_API JitKernel* ryn_blas_avx_ryn_jit_get_dgemm_ptr(const Jitter* jitter) { return blas::kernel_of(jitter); }
RYN_API JitKernel* ryn_blas_avx_ryn_jit_get_cgemm_ptr(const Jitter* jitter) { return blas::kernel_of(jitter); }
RYN_API JitKernel* ryn_blas_avx_ryn_jit_get_zgemm_ptr(const Jitter* jitter) { return blas::kernel_of(jitter); }

RYN_API Int ryn_blas_avx_ryn_jit_destroy(Jitter* jitter) {
  if (jitter == nullptr) return 0;
  // Jitters whose type code lies outside the gemm range are refused and left untouched.
  if (jitter->type_code < Jitter::first_gemm_code || jitter->type_code > Jitter::last_gemm_code) return jit_error;
  blas::destroy(jitter);
  return 0;
}

// The object lives for this one call; what lasts between calls is in the core's table.
RYN_API void ryn_blas_avx_ryn_sgemm_jit(RYN_GEMM_PARAMETERS(float)) {
  blas::CachedProduct<float>({RYN_GEMM_ARGUMENTS}).run();
}

RYN_API void ryn_blas_avx_ryn_dgemm_jit(RYN_GEMM_PARAMETERS(double)) {
  blas::CachedProduct<double>({RYN_GEMM_ARGUMENTS}).run();
}

RYN_API void ryn_blas_avx_ryn_cgemm_jit(RYN_GEMM_PARAMETERS(ComplexF)) {
  blas::CachedProduct<ComplexF>({RYN_GEMM_ARGUMENTS}).run();
}

RYN_API void ryn_blas_avx_ryn_zgemm_jit(RYN_GEMM_PARAMETERS(ComplexD)) {
  blas::CachedProduct<ComplexD>({RYN_GEMM_ARGUMENTS}).run();
}

}  // namespace ryn
