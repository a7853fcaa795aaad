// Triangular, block triangular and block diagonal solves with a BSR matrix. Full diagonal blocks go to the core's LU
// routines, whose status is not read: a singular block gives infinities or NaNs.
#include <utility>

#include "common/options.h"
#include "common/scratch.h"
#include "frame/core/lapack.h"
#include "ryn/sparse_bsr.h"
#include "sparse/ie/bsr/orders.h"
#include "sparse/ie/records.h"

namespace ryn::sparse::bsr {
namespace {

constexpr Int factors_alignment = 4096;

/// The LU factors of one diagonal block.
template <class T>
struct Factors {
  Int size;
  const T* lu;
  const Int* pivots;

  static Factors of_row(const StoreAuxiliary* record, Index i, Int size) {
    return {size, static_cast<const T*>(record->block_factors) + i * size * size, record->block_pivots + i * size};
  }

  void solve(char trans, Int columns, T* y, Int ld) const {
    const auto getrs = by_type<T>(ryn_lapack_sgetrs, ryn_lapack_dgetrs, ryn_lapack_cgetrs, ryn_lapack_zgetrs);
    Int status = 0;
    getrs(&trans, &size, &columns, lu, &size, pivots, y, &ld, &status);
  }
};

/// y -= block * x, for every block size that is not summed in registers.
template <class T>
[[gnu::noinline]] RYN_FLATTEN void subtract_block(const T* block, bool by_columns, Index size, const T* x, T* y) {
  with_size<5>(size, [&](auto n) RYN_INLINE_LAMBDA {
    if (by_columns) return update_segment<Layout::column_major>(InOrder{}, Subtracting{}, block, n, x, y);
    if constexpr (is_fixed<decltype(n)>) {
      update_segment<Layout::row_major>(InOrder{}, Subtracting{}, block, n, x, y);
    } else {
      const auto order = by_type<T>(Streams<2>{}, Streams<2>{}, Streams<2>{}, Streams<3>{});
      update_segment<Layout::row_major>(order, Subtracting{}, block, n, x, y);
    }
  });
}

/// A system with a BSR matrix and the right-hand side alpha * x.
template <class T>
struct System {
  BsrMatrix<T> a;
  Int size;
  bool by_columns;
  T alpha;
  const T* x;
  T* y;
};

/// Sets block row i of y to that of alpha * x less the products of the blocks at the positions [from, to).
template <class T>
RYN_FLATTEN void eliminate(const System<T>& system, Index i, Index from, Index to) {
  const T* const x = system.x + i * system.size;
  T* const y = system.y + i * system.size;
  with_size<2, 3>(system.size, [&](auto n) RYN_INLINE_LAMBDA {
    if constexpr (is_fixed<decltype(n)>) {
      RowSums<T, n> rest;
      rest.for_each([&]<class V>(Index r, V& running) RYN_INLINE_LAMBDA { running = system.alpha * V::load(x + r); });
      with_layout(system.by_columns, [&](auto layout) RYN_INLINE_LAMBDA {
        system.a.for_each_block(from, to, n, [&](Index j, const T* block) RYN_INLINE_LAMBDA {
          update_sums<decltype(layout)::value>(BlockSum{}, Subtracting{}, block, system.y + j * n, rest);
        });
      });
      rest.for_each([&](Index r, auto running) RYN_INLINE_LAMBDA { store(y + r, running); });
    } else {
      scale_into(n, system.alpha, x, y);
      system.a.for_each_block(from, to, n, [&](Index j, const T* block) {
        subtract_block(block, system.by_columns, n, system.y + j * n, y);
      });
    }
  });
}

/// What the analysis found out about the diagonal blocks.
struct Analysis {
  const Int* diag_position;
  const StoreAuxiliary* record;  ///< Not read if the diagonal is unit.
  MatrixType type;
  bool unit;
  bool factors_transposed;
};

/// Substitution within a triangular block. `block` is null if there is nothing beside the diagonal, `reciprocals` if
/// the diagonal is unit.
template <class T>
void substitute(Uplo triangle, AnyBlock<T> block, Index n, const T* reciprocals, T* y) {
  const bool lower = triangle == Uplo::lower;
  for (Index step = 0; step < n; ++step) {
    const Index r = lower ? step : n - 1 - step;
    const Index first = lower ? 0 : r + 1;
    T rest = y[r];
    if (block.data != nullptr) {
      for (Index k = first; k < first + step; ++k) rest -= block(r, k) * y[k];
    }
    y[r] = reciprocals != nullptr ? rest * reciprocals[r] : rest;
  }
}

template <class T>
void solve_row(Uplo triangle, const System<T>& system, const Analysis& analysis, Index i) {
  const BsrMatrix<T>& a = system.a;
  const Int n = system.size;
  const Index position = analysis.diag_position[i];
  const bool has_diagonal = triangle == Uplo::lower || (position < a.end(i) && a.column(position) == i);
  if (triangle == Uplo::lower) {
    eliminate(system, i, a.begin(i), position);
  } else {
    eliminate(system, i, has_diagonal ? position + 1 : position, a.end(i));
  }

  T* const y = system.y + i * n;
  if (analysis.type != MatrixType::block_triangular && analysis.type != MatrixType::block_diagonal) {
    const auto block = AnyBlock<T>::of(has_diagonal ? a.block(position, n) : nullptr, n, system.by_columns);
    const T* reciprocals = analysis.unit ? nullptr : static_cast<const T*>(analysis.record->inverse_diagonal) + i * n;
    substitute(triangle, block, n, reciprocals, y);
  } else if (!analysis.unit) {
    const char trans = system.by_columns != analysis.factors_transposed ? 'N' : 'T';
    Factors<T>::of_row(analysis.record, i, n).solve(trans, 1, y, n);
  }
}

/// Solves for the columns of y, which are `ld` apart like those of x.
template <class T>
RYN_FLATTEN void solve_columns(Factors<T> factors, char trans, Int columns, T alpha, const T* x, T* y, Int ld) {
  for (Index j = 0; j < columns; ++j) scale_into(Index{factors.size}, alpha, x + j * ld, y + j * ld);
  factors.solve(trans, columns, y, ld);
}

/// The same for right-hand sides stored by rows. The core wants a column contiguous and no memory may be taken, so each
/// is exchanged with the first elements of y for its solve. No exchange disturbs an element that a later one fetches.
template <class T>
RYN_FLATTEN void solve_rows(Factors<T> factors, Index columns, T alpha, const T* x, T* y) {
  const Int n = factors.size;
  scale_into(n * columns, alpha, x, y);
  for (Index j = 0; j < columns; ++j) {
    for (Index r = 0; r < n; ++r) std::swap(y[r], y[r * columns + j]);
    factors.solve('N', 1, y, n);
    for (Index r = n - 1; r >= 0; --r) std::swap(y[r], y[r * columns + j]);
  }
}

template <class T>
void solve_many(Factors<T> factors, Index i, Int block_rows, Layout layout, Int columns, T alpha, const T* x, T* y) {
  const Index row = i * factors.size;
  if (layout == Layout::row_major && columns > 1)
    return solve_rows(factors, columns, alpha, x + row * columns, y + row * columns);
  solve_columns(factors, 'N', columns, alpha, x + row, y + row, block_rows * factors.size);
}

/// Solves with a diagonal block by factoring its transpose in `lu` and `pivots`.
template <class T>
void factor_and_solve(AnyBlock<T> block, Int n, T* lu, Int* pivots, T* y) {
  for (Index r = 0; r < n; ++r) {
    for (Index k = 0; k < n; ++k) lu[r * n + k] = block(r, k);
  }
  const auto getrf = by_type<T>(ryn_lapack_sgetrf, ryn_lapack_dgetrf, ryn_lapack_cgetrf, ryn_lapack_zgetrf);
  Int status = 0;
  getrf(&n, &n, lu, &n, pivots, &status);
  Factors<T>{n, lu, pivots}.solve('T', 1, y, n);
}

/// Like `eliminate` with the blocks of one side, wherever they stand in the row. Returns the last diagonal block, or
/// null.
template <class T>
RYN_FLATTEN const T* eliminate_side(const System<T>& system, Index i, char uplo) {
  const Index n = system.size;
  T* const y = system.y + i * n;
  const T* diagonal = nullptr;
  scale_into(n, system.alpha, system.x + i * n, y);
  system.a.for_each_in_row(i, n, [&](Index j, const T* block) {
    if (j == i) diagonal = block;
    if (j == i || uplo != (j < i ? 'L' : 'U')) return;
    // Here alone, single complex blocks of order 5 by rows keep the two streams of the other sizes.
    if (std::is_same_v<T, ComplexF> && n == 5 && !system.by_columns) {
      return update_segment<Layout::row_major>(Streams<2>{}, Subtracting{}, block, constant<5>, system.y + j * n, y);
    }
    subtract_block(block, system.by_columns, n, system.y + j * n, y);
  });
  return diagonal;
}

template <class T>
Status solve_without_analysis(const System<T>& system, Index block_rows, char uplo, DiagType diag) {
  const Int n = system.size;
  MallocScratch<Int> pivots;  // Taken last, and released last.
  const MallocScratch<T> lu(CheckedSize(n) * n, factors_alignment);
  pivots = MallocScratch<Int>(n, factors_alignment);
  if (!lu || !pivots) return Status::allocation_failed;

  for (Index step = 0; step < block_rows; ++step) {
    const Index i = uplo == 'U' ? block_rows - 1 - step : step;
    const T* const diagonal = eliminate_side(system, i, uplo);
    if (diagonal == nullptr || diag == DiagType::unit) continue;
    factor_and_solve(AnyBlock<T>::of(diagonal, n, system.by_columns), n, lu.data(), pivots.data(), system.y + i * n);
  }
  return Status::success;
}

}  // namespace
}  // namespace ryn::sparse::bsr

namespace ryn {

using namespace sparse::bsr;

/// The triangle of a kernel: lower (ntl) or upper (ntu).
consteval Uplo triangle_of(std::string_view name) {
  return sparse::which_of(name, {"_ntl_", "_ntu_"}) == 0 ? Uplo::lower : Uplo::upper;
}

#define RYN_ENTRY(name)                                                                                                \
  RYN_API Int name(RYN_BSR_SV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                               \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                             \
    const System<T> system{{row_bound, row_bound, col_index, values, base}, block_size, by_columns != 0, alpha, x, y}; \
    const Analysis analysis{diag_position, factors, sparse::MatrixType{type}, unit != 0, factors_transposed != 0};     \
    solve_row(triangle_of(#name), system, analysis, row_order[position]);                                              \
    return 0;                                                                                                          \
  }
#include "ryn/sparse/bsr_solve_triangle.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                               \
  RYN_API Int name(RYN_BSR_DIAG_SV_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                         \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                            \
    const Index row = Index{block_row} * block_size;                                                                  \
    solve_columns(Factors<T>::of_row(factors, block_row, block_size), trans, 1, alpha, x + row, y + row, block_size); \
    return 0;                                                                                                         \
  }
#include "ryn/sparse/bsr_solve_diagonal.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                              \
  RYN_API Int name(RYN_BSR_DIAG_SM_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                        \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                           \
    solve_many(Factors<T>::of_row(factors, block_row, block_size), block_row, block_rows, sparse::Layout{layout}, n, \
               alpha, x, y);                                                                                         \
    return 0;                                                                                                        \
  }
#include "ryn/sparse/bsr_solve_diagonal_many.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name)                                                                                              \
  RYN_API Int name(RYN_BSR_SV_NOOPT_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                       \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                           \
    const System<T> system{{row_start, row_end, col_index, values, base}, block_size, by_columns != 0, alpha, x, y}; \
    return code_of(solve_without_analysis(system, block_rows, uplo, sparse::DiagType{diag}));                        \
  }
#include "ryn/sparse/bsr_solve_unanalysed.def"
#undef RYN_ENTRY

}  // namespace ryn
