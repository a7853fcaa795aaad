// The core's generator of gemm kernels, the objects it makes, and its cache of them.
#pragma once

#include <cstddef>
#include <cstdint>

#include "frame/core/import.h"
#include "ryn/gemm_jit.h"

/// The calling convention of the core's member functions: the object goes in ECX, and the callee removes the arguments.
#ifdef __i386__
#define RYN_MEMBER_CALL __attribute__((thiscall))
#else
#define RYN_MEMBER_CALL
#endif

#define RYN_JIT_GENERATOR_PARAMETERS(T)                                                                          \
  Jitter **jitter, char layout, char transa, char transb, Int m, Int n, Int k, const T *alpha, Int lda, Int ldb, \
      const T *beta, Int ldc, Int options, JitKernel *fallback

namespace ryn {

/// The head of a jitter's table of virtual functions.
struct JitterOperations {
  static constexpr Int free_memory = 1;

  void(RYN_MEMBER_CALL* destroy)(Jitter* self, Int flags);
};

struct Jitter {
  static constexpr Int first_gemm_code = 201;
  static constexpr Int last_gemm_code = 204;

  const JitterOperations* operations;
  std::byte generator_state[936];
  Int type_code;
  JitKernel* kernel;
};

/// A jitter with the product that it computes.
template <class T>
struct GemmJitter {
  Jitter head;
  Int m;
  Int n;
  Int k;
  T alpha;
  T beta;
  Int lda;
  Int ldb;
  Int ldc;
  char transa;
  char transb;
  char layout;
};

/// An entry of the cache. The four element types share the table; the key tells them apart.
struct JitNode {
  std::uint32_t key;
  Int m;
  Int n;
  Int k;
  Int lda;
  Int ldc;
  Int ldb;
  Int reserved;
  std::byte alpha[16];
  std::byte beta[16];
  JitKernel* kernel;
  JitNode* next;
  Jitter* jitter;
  Int reserved_tail;
};

#ifdef __i386__
static_assert(offsetof(Jitter, type_code) == 940 && offsetof(Jitter, kernel) == 944);
static_assert(offsetof(GemmJitter<double>, m) == 948 && offsetof(GemmJitter<double>, alpha) == 960);
static_assert(offsetof(GemmJitter<float>, layout) == 982 && offsetof(GemmJitter<double>, layout) == 990);
static_assert(offsetof(GemmJitter<ComplexF>, layout) == 990 && offsetof(GemmJitter<ComplexD>, layout) == 1006);
static_assert(sizeof(JitNode) == 80 && offsetof(JitNode, alpha) == 32 && offsetof(JitNode, kernel) == 64);
#endif

/// After any other status there is no generated code, but there may be an object to destroy.
inline constexpr Int jit_generated = 0;
inline constexpr Int jit_error = 2;

inline constexpr Int jit_buckets = 4096;
inline constexpr Int jit_cache_capacity = 4096;

/// `fallback` becomes the kernel of an object for which no code is generated.
RYN_CORE Int ryn_blas_jit_sgemm_generate_internal(RYN_JIT_GENERATOR_PARAMETERS(float));
RYN_CORE Int ryn_blas_jit_dgemm_generate_internal(RYN_JIT_GENERATOR_PARAMETERS(double));
RYN_CORE Int ryn_blas_jit_cgemm_generate_internal(RYN_JIT_GENERATOR_PARAMETERS(ComplexF));
RYN_CORE Int ryn_blas_jit_zgemm_generate_internal(RYN_JIT_GENERATOR_PARAMETERS(ComplexD));

// The interface gives these entries names with a double underscore, which must stay as they are.
// NOLINTBEGIN(bugprone-reserved-identifier)
// Each bucket has a reader-writer lock.
RYN_CORE void ryn__blas_read_lock_jit_hashtable(Int bucket);
RYN_CORE void ryn__blas_read_unlock_jit_hashtable(Int bucket);
RYN_CORE void ryn__blas_write_lock_jit_hashtable(Int bucket);
RYN_CORE void ryn__blas_write_unlock_jit_hashtable(Int bucket);

/// Fetch and replace the first node of a locked bucket.
RYN_CORE void ryn__blas_read_no_lock_jit_hashtable(JitNode** head, Int bucket);
RYN_CORE void ryn__blas_write_jit_hashtable(JitNode* head, Int bucket);

// The count of cached kernels. Its lock is taken after a bucket's.
RYN_CORE void ryn__blas_lock_total_jits();
RYN_CORE void ryn__blas_unlock_total_jits();
RYN_CORE Int ryn__blas_get_total_jits();
RYN_CORE void ryn__blas_incr_number_jits(Int bucket);
// NOLINTEND(bugprone-reserved-identifier)

}  // namespace ryn
