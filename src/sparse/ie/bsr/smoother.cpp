// The two sweeps of the LU smoother on a BSR matrix L + D + U, whose blocks are stored by rows. Together they add
// inverse(D + U) * D * inverse(L + D) * r to y. The plain sweeps pick their blocks from the whole matrix; the fused
// ones are given a triangle of their own and, for real data, a generated kernel for the inverses of the diagonal
// blocks.
#include "common/scratch.h"
#include "ryn/gemm_jit.h"
#include "ryn/sparse_bsr.h"
#include "sparse/ie/bsr/orders.h"
#include "sparse/ie/records.h"

namespace ryn::sparse::bsr {
namespace {

constexpr Int sums_alignment = 4096;

/// Overwrites the running value.
struct Assigning : Adding {
  template <class V>
  RYN_INLINE V operator()(V, V term) const {
    return term;
  }
};

/// Applies a block times x to y.
template <class Policy, class T>
[[gnu::noinline]] RYN_FLATTEN void apply_block(Policy policy, const T* block, Index size, const T* x, T* y) {
  with_size<2, 3, 4>(
      size, [&](auto n) RYN_INLINE_LAMBDA { update_segment<Layout::row_major>(BlockSum{}, policy, block, n, x, y); });
}

/// The blocks of a whole matrix whose columns are below `columns`.
template <class T>
struct WholeMatrix {
  BsrMatrix<T> a;
  Index columns = 0;

  template <class Body>
  void for_each_lower(Index i, Index n, Body body) const {
    a.for_each_in_row(i, n, [&](Index j, const T* block) {
      if (j < i) body(j, block);
    });
  }

  template <class Body>
  void for_each_upper(Index i, Index n, Body body) const {
    a.for_each_in_row(i, n, [&](Index j, const T* block) {
      if (j > i && j < columns) body(j, block);
    });
  }
};

/// One triangle, whose block rows are stored in the order in which its sweep visits them.
template <class T>
struct SplitPart {
  BsrMatrix<T> blocks;
  const Int* counts;
  Index position = 0;

  template <class Body>
  void for_each_lower(Index i, Index n, Body body) {
    blocks.for_each_block(position, position + counts[i], n, body);
    position += counts[i];
  }

  template <class Body>
  void for_each_upper(Index i, Index n, Body body) {
    for_each_lower(i, n, body);
  }
};

/// The inverses of the diagonal blocks.
template <class T>
struct Inverses {
  const T* blocks;
  Index size;

  const T* block(Index i) const { return blocks + i * size * size; }
  void assign_product(Index i, const T* u, T* v) const { apply_block(Assigning{}, block(i), size, u, v); }
  void subtract_product(Index i, const T* u, T* v) const { apply_block(Subtracting{}, block(i), size, u, v); }
};

/// The same, applied by a generated kernel.
template <class T>
struct GeneratedInverses {
  Inverses<T> inverses;
  Jitter* jitter;
  T* product = nullptr;  ///< Room for one segment, which `subtract_product` needs.
  JitKernel* kernel = by_precision<T>(ryn_blas_avx_ryn_jit_get_sgemm_ptr, ryn_blas_avx_ryn_jit_get_dgemm_ptr)(jitter);

  void assign_product(Index i, const T* u, T* v) const { kernel(jitter, inverses.block(i), u, v); }

  void subtract_product(Index i, const T* u, T* v) const {
    assign_product(i, u, product);
    sweep<T>(0, inverses.size,
             [&](Index k, auto width) { store(v + k, load(v + k, width) - load(product + k, width)); });
  }
};

/// The diagonal step is the caller's.
struct NoInverses {
  void assign_product(Index, const void*, void*) const {}
};

/// Block row 0 has no lower blocks, so the core may start its range after it: it is solved in every call.
template <class T, class Blocks, class Diagonal>
void sweep_lower(Index first, Index end, Index n, Blocks blocks, const Diagonal& inverses, T* r, T* x) {
  inverses.assign_product(0, r, x);
  for (Index i = first; i < end; ++i) {
    blocks.for_each_lower(i, n,
                          [&](Index j, const T* block) { apply_block(Subtracting{}, block, n, x + j * n, r + i * n); });
    inverses.assign_product(i, r + i * n, x + i * n);
  }
}

/// `sums` holds n zeros before and after.
template <class T, class Blocks, class Diagonal>
RYN_FLATTEN void sweep_upper(Index first, Index end, Index n, Blocks blocks, const Diagonal& inverses, T* x, T* y,
                             T* sums) {
  for (Index i = end; i-- > first;) {
    bool coupled = false;
    blocks.for_each_upper(i, n, [&](Index j, const T* block) {
      apply_block(Adding{}, block, n, x + j * n, sums);
      coupled = true;
    });
    const Index row = i * n;
    if (coupled) inverses.subtract_product(i, sums, x + row);
    sweep<T>(0, n, [&](Index k, auto width) {
      store(y + row + k, load(y + row + k, width) + load(x + row + k, width));
      store(sums + k, Vec<T, width>{});
    });
  }
}

/// The upper sweep with sums of its own. It takes a whole block for them, which a 32-bit size must be able to describe.
template <class T>
Status sweep_upper(Index first, Index end, const WholeMatrix<T>& matrix, const Inverses<T>& inverses, T* x, T* y) {
  const std::int64_t count = std::int64_t{inverses.size} * inverses.size;
  if (count > std::int64_t{UINT32_MAX / sizeof(T)}) return Status::allocation_failed;
  const MallocScratch<T> sums(count, sums_alignment);
  if (!sums && count != 0) return Status::allocation_failed;
  std::fill_n(sums.data(), count, T{});
  sweep_upper(first, end, inverses.size, matrix, inverses, x, y, sums.data());
  return Status::success;
}

}  // namespace
}  // namespace ryn::sparse::bsr

namespace ryn {

using namespace sparse::bsr;

#define RYN_ENTRY(name)                                                                       \
  RYN_API Int name(RYN_BSR_SMOOTHER_LOWER_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {          \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                    \
    const WholeMatrix<T> matrix{{row_start, row_start + 1, col_index, values, row_start[0]}}; \
    sweep_lower(first, end, block_size, matrix, Inverses<T>{inverses, block_size}, r, x);     \
    return 0;                                                                                 \
  }
#include "ryn/sparse/bsr_smoother_lower.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                      \
  RYN_API Int name(RYN_BSR_SMOOTHER_UPPER_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                         \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                   \
    const WholeMatrix<T> matrix{{row_start, row_start + 1, col_index, values, row_start[0]}, block_columns}; \
    return code_of(sweep_upper(first, end, matrix, Inverses<T>{inverses, block_size}, x, y));                \
  }
#include "ryn/sparse/bsr_smoother_upper.def"
#undef RYN_ENTRY

#define RYN_SPLIT_PART(T) \
  SplitPart<T> { {nullptr, nullptr, col_index, values, base}, counts }

#define RYN_ENTRIES(lower, upper, T)                                                                         \
  RYN_API Int lower(RYN_BSR_FUSED_PARAMETERS(T), T* r, T* x, const sparse::BsrFusedSolve* record) {          \
    const GeneratedInverses<T> diagonal{{inverses, block_size}, record->jitter};                             \
    sweep_lower(first, end, block_size, RYN_SPLIT_PART(T), diagonal, r, x);                                  \
    return 0;                                                                                                \
  }                                                                                                          \
  RYN_API Int upper(RYN_BSR_FUSED_PARAMETERS(T), T* x, T* y, T* work, const sparse::BsrFusedSolve* record) { \
    const GeneratedInverses<T> diagonal{{inverses, block_size}, record->jitter, work + block_size};          \
    sweep_upper(first, end, block_size, RYN_SPLIT_PART(T), diagonal, x, y, work);                            \
    return 0;                                                                                                \
  }
RYN_ENTRIES(ryn_sparse_s_bsr_ng_fused_lower_solve_i4_avx, ryn_sparse_s_bsr_ng_fused_upper_solve_i4_avx, float)
RYN_ENTRIES(ryn_sparse_d_bsr_ng_fused_lower_solve_i4_avx, ryn_sparse_d_bsr_ng_fused_upper_solve_i4_avx, double)
#undef RYN_ENTRIES

#define RYN_ENTRIES(lower, upper, T)                                                                                 \
  RYN_API Int lower(Int first, Int end, const T*, Int block_size, Int, Int base, const T* values, const Int* counts, \
                    const Int* col_index, T* r, T* x) {                                                              \
    sweep_lower(first, end, block_size, RYN_SPLIT_PART(T), NoInverses{}, r, x);                                      \
    return 0;                                                                                                        \
  }                                                                                                                  \
  RYN_API Int upper(RYN_BSR_FUSED_PARAMETERS(T), T* x, T* y, T* work) {                                              \
    sweep_upper(first, end, block_size, RYN_SPLIT_PART(T), Inverses<T>{inverses, block_size}, x, y, work);           \
    return 0;                                                                                                        \
  }
RYN_ENTRIES(ryn_sparse_c_bsr_ng_fused_lower_solve_i4_avx, ryn_sparse_c_bsr_ng_fused_upper_solve_i4_avx, ComplexF)
RYN_ENTRIES(ryn_sparse_z_bsr_ng_fused_lower_solve_i4_avx, ryn_sparse_z_bsr_ng_fused_upper_solve_i4_avx, ComplexD)
#undef RYN_ENTRIES

}  // namespace ryn
