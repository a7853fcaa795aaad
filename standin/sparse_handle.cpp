// The core's routines behind the sparse matrix handle: plain transpositions, copies and conversions of stores,
// analyses that record their calls, and product drivers that run the library's own phase kernels on one thread.
#include "standin/sparse_handle.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <utility>

#include "frame/core/sparse_handle.h"
#include "ryn/sparse_bsr.h"
#include "ryn/sparse_handle.h"
#include "ryn/sparse_products.h"
#include "sparse/ie/handle/handle.h"
#include "standin/library.h"
#include "standin/sparse_core.h"

namespace ryn::standin {
namespace {

using sparse::Handle;
using sparse::MatrixStore;

SparseSettings state;
std::mutex calls_lock;
std::vector<SparseCall> calls;

// Registers the clean-up while static objects are initialised. Only the calls are guarded by the
// lock; the settings are replaced without it, so a reset must not overlap a running routine.
const bool cleared_on_reset = on_reset([] {
  state = {};
  const std::lock_guard lock(calls_lock);
  calls.clear();
});

// Statuses that the routines below return: the first when an allocation is refused, the second
// when the handle's format or state rules the operation out.
constexpr Int no_memory = 2;
constexpr Int not_supported = 6;

/// A compressed matrix in plain arrays: `lines` rows (columns for CSC), each entry a block of `area` values.
template <class T>
struct Compressed {
  Int lines = 0;
  Int others = 0;
  Int base = 0;
  // Edge of the square blocks; 1 makes each entry a single value, as in CSR and CSC.
  Int size = 1;
  Int layout = 0;  ///< Of blocks: 0 by rows, 1 by columns.
  std::vector<Int> ptr;
  std::vector<Int> index;
  std::vector<T> values;

  Int area() const { return size * size; }
};

// Copies a store into compact arrays and keeps its index base. Rows are read through separate
// starts and ends, so gaps between them vanish. With base 1, starts {1, 5} and ends {3, 6}, the
// positions 0, 1 and 4 are copied and `ptr` becomes {1, 3, 4}.
template <class T>
Compressed<T> read_store(const MatrixStore& store, bool csc) {
  Compressed<T> c;
  c.lines = csc ? store.columns : store.rows;
  c.others = csc ? store.rows : store.columns;
  c.base = store.base;
  c.size = store.block_size;
  c.layout = store.block_layout;
  c.ptr.push_back(c.base);
  const auto* values = static_cast<const T*>(store.values);
  for (Int i = 0; i < c.lines; ++i) {
    for (Int k = store.row_start[i] - c.base; k < store.row_end[i] - c.base; ++k) {
      c.index.push_back(store.col_index[k]);
      // The position is widened before it is multiplied by the block area, because the product can
      // exceed the range of Int where the position alone does not.
      if (values != nullptr)
        c.values.insert(c.values.end(), values + std::int64_t{k} * c.area(), values + (std::int64_t{k} + 1) * c.area());
    }
    c.ptr.push_back(static_cast<Int>(c.index.size()) + c.base);
  }
  // A store without values yields zeros, so that later steps can index `values` for every entry
  // without a test of their own.
  if (values == nullptr) c.values.assign(c.index.size() * c.area(), T{});
  return c;
}

/// The transpose, with sorted rows; each block is transposed in place, in the same layout.
template <class T>
Compressed<T> transposed(const Compressed<T>& a) {
  Compressed<T> t = a;
  std::swap(t.lines, t.others);
  // A counting sort. The entries of line j are counted in slot j + 1, so that the running sum
  // leaves the start of line j in slot j. For columns {0, 2, 0} of three, the counts {0, 2, 0, 1}
  // become {0, 2, 2, 3}.
  std::vector<Int> counts(std::size_t(t.lines) + 1);
  for (const Int j : a.index) ++counts[j - a.base + 1];
  for (std::int64_t j = 0; j < t.lines; ++j) counts[j + 1] += counts[j];
  t.ptr.assign(std::size_t(t.lines) + 1, a.base);
  // The pointers must be taken before the loop below, which advances `counts` as it places
  // entries.
  for (std::int64_t j = 0; j <= t.lines; ++j) t.ptr[j] = counts[j] + a.base;
  const Int area = a.area();
  for (Int i = 0; i < a.lines; ++i) {
    for (Int k = a.ptr[i] - a.base; k < a.ptr[i + 1] - a.base; ++k) {
      // The source lines are visited in ascending order and each entry takes the next free place
      // of its new line, which is what sorts the result.
      const Int place = counts[a.index[k] - a.base]++;
      t.index[place] = i + a.base;
      // Swapping the two subscripts within a block transposes it whether it is stored by rows or
      // by columns, so the layout needs no test here.
      for (Int r = 0; r < a.size; ++r) {
        for (Int s = 0; s < a.size; ++s)
          t.values[std::int64_t{place} * area + r * a.size + s] = a.values[std::int64_t{k} * area + s * a.size + r];
      }
    }
  }
  return t;
}

/// Hands the arrays of `c` over to `store`, in the three-array form; false when memory is refused.
template <class T>
bool give_arrays(const Compressed<T>& c, MatrixStore& store) {
  // `core_array` asks for at least one element, so an empty matrix still gets blocks of its own
  // and a null pointer means a refusal.
  Int* ptr = core_array<Int>(std::int64_t{c.lines} + 1);
  Int* index = core_array<Int>(std::ssize(c.index));
  T* values = core_array<T>(std::ssize(c.values));
  if (ptr == nullptr || index == nullptr || values == nullptr) {
    ryn_serv_free(ptr);
    ryn_serv_free(index);
    ryn_serv_free(values);
    return false;
  }
  // The store is written only once all three blocks exist. After a failure it still holds its
  // former arrays, on which `to_three_arrays` and `copy_matrix` rely.
  std::ranges::copy(c.ptr, ptr);
  std::ranges::copy(c.index, index);
  std::ranges::copy(c.values, values);
  store.row_start = ptr;
  // The row ends are the same block as the starts, one element on. In a store of this form
  // `row_end` must therefore never be freed by itself.
  store.row_end = ptr + 1;
  store.col_index = index;
  store.values = values;
  store.owns_arrays = 1;
  store.three_arrays = 1;
  // Counts blocks, not single values, when the matrix is stored in blocks.
  store.entries = c.ptr.back() - c.base;
  return true;
}

// A range test, so it depends on the numeric order of the enumerators: whatever lies between csr
// and bsr counts as compressed.
bool is_compressed(const Handle* handle) {
  return handle->format >= static_cast<Int>(sparse::Format::csr) &&
         handle->format <= static_cast<Int>(sparse::Format::bsr);
}

bool is_csc(const Handle* handle) { return handle->format == static_cast<Int>(sparse::Format::csc); }

/// The transposed store of a handle, built once; its conjugated values are added for op 12.
template <class T>
Int transpose_matrix(Handle* handle, Int op) {
  const MatrixStore& store = *handle->store();
  if (handle->transposed == nullptr) {
    auto* t = static_cast<MatrixStore*>(ryn_serv_malloc(sizeof(MatrixStore), 4096));
    if (t == nullptr) return no_memory;
    *t = {};
    // Rows and columns are exchanged while the format stays that of the handle. For CSC the lines
    // of the source are its columns, and the new lines are the source's rows, which are the
    // columns of the transpose.
    t->rows = store.columns;
    t->columns = store.rows;
    t->base = store.base;
    t->block_size = store.block_size;
    t->block_layout = store.block_layout;
    t->block_pairing = store.block_pairing;
    if (!give_arrays(transposed(read_store<T>(store, is_csc(handle))), *t)) {
      ryn_serv_free(t);
      return no_memory;
    }
    // Attached only when complete. After a refused allocation the handle has no transposed store,
    // and a later call can start again.
    handle->transposed = t;
  }
  MatrixStore& t = *handle->transposed;
  // This is separate from the build above, because the store may already exist from an earlier
  // call with another op. A non-null `internal` marks the conjugated copy as present, so it is
  // made once. If its allocation is refused, the plain transpose stays in place.
  if (is_complex<T> && op == 12 && t.internal == nullptr) {
    const std::int64_t count = std::int64_t{t.entries} * t.block_size * t.block_size;
    T* conjugated = core_array<T>(count);
    if (conjugated == nullptr) return no_memory;
    for (std::int64_t k = 0; k < count; ++k) conjugated[k] = conj(static_cast<const T*>(t.values)[k]);
    t.internal = conjugated;
  }
  return 0;
}

/// A general matrix as its entries, point by point.
template <class T>
struct Triplets {
  Int rows = 0;
  Int columns = 0;
  Int base = 0;
  std::vector<Int> row;
  std::vector<Int> column;
  std::vector<T> values;
};

// Expands a COO or compressed handle into single entries with zero-based subscripts. The source's
// base is only remembered in `base`, and `csr_of` adds it back. Order and duplicates are kept as
// stored.
template <class T>
Triplets<T> triplets_of(const Handle* a) {
  Triplets<T> m;
  if (a->format == static_cast<Int>(sparse::Format::coo)) {
    const sparse::CooStore& s = *a->coo();
    m = {s.rows, s.columns, s.base, {}, {}, {}};
    const auto* values = static_cast<const T*>(s.values);
    for (Int k = 0; k < s.entries; ++k) {
      m.row.push_back(s.row_index[k] - s.base);
      m.column.push_back(s.col_index[k] - s.base);
      m.values.push_back(values[k]);
    }
    return m;
  }
  const MatrixStore& s = *a->store();
  const Compressed<T> c = read_store<T>(s, is_csc(a));
  const Int b = c.size;
  // The store counts its rows and columns in blocks; the triplets count points. Three block rows
  // of size 2 become six rows.
  m = {s.rows * b, s.columns * b, s.base, {}, {}, {}};
  for (Int i = 0; i < c.lines; ++i) {
    for (Int k = c.ptr[i] - c.base; k < c.ptr[i + 1] - c.base; ++k) {
      for (Int e = 0; e < c.area(); ++e) {
        // Splits the offset within a block into its row and column. For b = 2 and e = 1 that is
        // row 0, column 1 with layout 0, and row 1, column 0 otherwise.
        const Int r = c.layout == 0 ? e / b : e % b;
        const Int q = c.layout == 0 ? e % b : e / b;
        const Int line = i * b + r;
        const Int other = (c.index[k] - c.base) * b + q;
        // For CSC the lines just walked are columns, so the two subscripts change places.
        m.row.push_back(is_csc(a) ? other : line);
        m.column.push_back(is_csc(a) ? line : other);
        m.values.push_back(c.values[std::int64_t{k} * c.area() + e]);
      }
    }
  }
  return m;
}

/// CSR arrays of a matrix of triplets, stable within each row.
template <class T>
Compressed<T> csr_of(Triplets<T> m, Int op) {
  // Every op but 10 transposes, which for triplets is no more than an exchange of the subscripts.
  // `m` was passed by value, so the caller's matrix is untouched.
  if (op != 10) {
    std::swap(m.rows, m.columns);
    std::swap(m.row, m.column);
    if (op == 12) conjugate(m.values);
  }
  Compressed<T> c;
  c.lines = m.rows;
  c.others = m.columns;
  c.base = m.base;
  std::vector<Int> counts(std::size_t(m.rows) + 1);
  for (const Int i : m.row) ++counts[i + 1];
  for (std::int64_t i = 0; i < m.rows; ++i) counts[i + 1] += counts[i];
  // Taken before the placement loop, which moves each count on to the end of its row.
  for (const Int k : counts) c.ptr.push_back(k + m.base);
  c.index.resize(m.row.size());
  c.values.resize(m.row.size());
  for (std::size_t k = 0; k < m.row.size(); ++k) {
    const Int place = counts[m.row[k]]++;
    c.index[place] = m.column[k] + m.base;
    c.values[place] = m.values[k];
  }
  return c;
}

// Gives the matrix out as CSR, either as the handle's own arrays or as new ones. `shared` tells
// the caller which: with 1 the arrays still belong to the handle, with 0 they are fresh blocks
// from the core's allocator that the caller has to free.
template <class T>
Int export_csr_data(Handle* a, Int op, Int* rows, Int* columns, Int** ptr, Int** index, T** values, Int* shared) {
  record_sparse_call("export_csr_data", {op});
  const MatrixStore* store = a->store();
  // The caller receives only one row pointer, so the handle's arrays can be shared only if the row
  // ends are the next row's starts. Any other form, format or op goes through triplets.
  if (a->format == static_cast<Int>(sparse::Format::csr) && op == 10 && store->three_arrays == 1) {
    *rows = store->rows;
    *columns = store->columns;
    *ptr = store->row_start;
    *index = store->col_index;
    *values = static_cast<T*>(store->values);
    *shared = 1;
    return 0;
  }
  const Compressed<T> c = csr_of(triplets_of<T>(a), op);
  MatrixStore arrays{};
  if (!give_arrays(c, arrays)) return no_memory;
  *rows = c.lines;
  *columns = c.others;
  *ptr = arrays.row_start;
  *index = arrays.col_index;
  *values = static_cast<T*>(arrays.values);
  *shared = 0;
  return 0;
}

// Converts square CSR to blocks in one of two modes. With `job[5]` equal to 1 it fills all three
// arrays; otherwise it only counts, and writes nothing but the number of blocks. `job[1]` is the
// base of the result and `job[2]` the layout of its blocks, while the base of the source is read
// from its first row pointer.
template <class T>
Int csr_to_bsr(const Int* job, const Int* order, const Int* block_size, const Int*, const T* csr_val,
               const Int* csr_col, const Int* csr_ptr, T* bsr_val, Int* bsr_col, Int* bsr_ptr) {
  record_sparse_call("csrbsr", {job[5], *order, *block_size});
  const Int base = job[1];
  const Int b = *block_size;
  const Int blocks = *order / b;
  const Int csr_base = csr_ptr[0];
  Int count = 0;
  // For each block column, the position of the block last opened there. Anything below `first`
  // belongs to an earlier block row and counts as unset, so the array is never cleared between
  // rows. With `first` at 3, a slot of 1 opens a new block and a slot of 3 is reused.
  std::vector<Int> slot(blocks, -1);
  for (Int block_row = 0; block_row < blocks; ++block_row) {
    if (job[5] == 1) bsr_ptr[block_row] = count + base;
    const Int first = count;
    for (Int r = block_row * b; r < (block_row + 1) * b; ++r) {
      for (Int k = csr_ptr[r] - csr_base; k < csr_ptr[r + 1] - csr_base; ++k) {
        const Int q = csr_col[k] - csr_base;
        Int& place = slot[q / b];
        if (place < first) {
          place = count++;
          if (job[5] == 1) {
            bsr_col[place] = q / b + base;
            // A new block starts as zeros, because only the entries present in the source are
            // added and the rest must read as zero.
            std::fill_n(bsr_val + std::int64_t{place} * b * b, b * b, T{});
          }
        }
        if (job[5] == 1) {
          // With b = 2, the entry at row 3, column 4 lies at row 1, column 0 of its block: offset
          // 2 with layout 0, offset 1 otherwise. Adding rather than assigning sums duplicate
          // entries.
          const Int e = job[2] == 0 ? r % b * b + q % b : q % b * b + r % b;
          bsr_val[std::int64_t{place} * b * b + e] += csr_val[k];
        }
      }
    }
  }
  if (job[5] == 1) {
    bsr_ptr[blocks] = count + base;
  } else {
    // The count goes out as it is, without the base.
    bsr_ptr[0] = count;
  }
  return 0;
}

// Answers with the status from the settings unless that is 0. In that case the source is copied by
// the library; the requested size, layout and op go into the record and do not reach the copy.
template <class T>
Int block_change(Handle* a, Int block_size, Int layout, Int op, Handle** c) {
  record_sparse_call("bsrbsr", {block_size, layout, op});
  if (state.block_change != 0) return state.block_change;
  return RYN_LIBRARY(ryn_sparse_copy_i4_avx)(a, 20, 41, 50, c);
}

template <class T>
Int bsr_transpose(Handle* a, Int block_size, Int layout, Int op, Handle** c) {
  record_sparse_call("convert_bsr_transpose", {block_size, layout, op});
  // The block size comes from the store; the argument is only recorded.
  Compressed<T> t = transposed(read_store<T>(*a->store(), false));
  if (op == 12) conjugate(t.values);
  MatrixStore arrays{};
  if (!give_arrays(t, arrays)) return no_memory;
  const auto create =
      by_type<T>(RYN_LIBRARY(ryn_sparse_s_create_bsr_i4_avx), RYN_LIBRARY(ryn_sparse_d_create_bsr_i4_avx),
                 RYN_LIBRARY(ryn_sparse_c_create_bsr_i4_avx), RYN_LIBRARY(ryn_sparse_z_create_bsr_i4_avx));
  Handle* made = nullptr;
  const Int status = create(&made, t.base, layout, t.lines, t.others, t.size, arrays.row_start, arrays.row_end,
                            arrays.col_index, static_cast<T*>(arrays.values));
  // Until creation succeeds the arrays belong to this function. `row_end` is absent from the
  // clean-up because it points into the block of `row_start`.
  if (status != 0) {
    ryn_serv_free(arrays.row_start);
    ryn_serv_free(arrays.col_index);
    ryn_serv_free(arrays.values);
    if (made != nullptr) RYN_LIBRARY(ryn_sparse_destroy_i4_avx)(made);
    return status;
  }
  // From here on the handle owns the arrays. The flag is set only after success, so the clean-up
  // above cannot meet a handle that also claims them.
  made->store()->owns_arrays = 1;
  *c = made;
  return 0;
}

/// Replaces the arrays of the primary store by compact owned ones in the three-array form.
template <class T>
Int to_three_arrays(Handle* a) {
  record_sparse_call("convert_4arrays_format", {});
  MatrixStore& store = *a->store();
  if (store.three_arrays == 1) return 0;
  // The old pointers are saved first, because `give_arrays` overwrites them in the store and they
  // are needed for the release below.
  MatrixStore old = store;
  if (!give_arrays(read_store<T>(store, is_csc(a)), store)) return no_memory;
  // Only arrays that the store owned are released; others belong to whoever supplied them. The row
  // ends are freed separately here because stores in the three-array form have already returned.
  if (old.owns_arrays != 0) {
    ryn_serv_free(old.row_start);
    ryn_serv_free(old.row_end);
    ryn_serv_free(old.col_index);
    ryn_serv_free(old.values);
  }
  return 0;
}

template <class T>
Int copy_matrix(Handle* handle) {
  MatrixStore& store = *handle->store();
  // A store that owns its arrays needs no copy. Otherwise the borrowed arrays are replaced and
  // left alone, since they still belong to their supplier.
  if (store.owns_arrays != 0) return 0;
  return give_arrays(read_store<T>(store, is_csc(handle)), store) ? 0 : no_memory;
}

}  // namespace

SparseSettings& sparse_settings() { return state; }

void record_sparse_call(std::string routine, std::vector<std::int64_t> arguments) {
  const std::lock_guard lock(calls_lock);
  calls.push_back({std::move(routine), std::move(arguments)});
}

std::vector<SparseCall> take_sparse_calls() {
  const std::lock_guard lock(calls_lock);
  return std::exchange(calls, {});
}

}  // namespace ryn::standin

namespace ryn {
namespace {

using sparse::Handle;
using standin::record_sparse_call;

/// Calls f with a value of the handle's element type.
template <class F>
Int typed(const Handle* handle, F f) {
  // An unknown element type is refused before the dispatch, so `f` runs only for types with a
  // size.
  if (sparse::element_bytes(handle->data_type) == 0) return 5;
  return sparse::with_element_type(handle->data_type, f);
}

/// Diagonal copies of a CSR matrix as the Gauss-Seidel analysis keeps them, and a dense copy of a small one.
template <class T>
Int keep_diagonal(Handle* handle) {
  sparse::MatrixStore& store = *handle->store();
  // Nothing to do if the handle lacks either record to attach to, or if an earlier analysis
  // already attached its arrays. The last test keeps a repeated call from losing the first blocks.
  if (store.auxiliary == nullptr || store.optimisation == nullptr || store.optimisation->dense != nullptr) return 0;
  constexpr Int dense_order = 8;
  auto* dense = static_cast<sparse::SymgsSchedule*>(ryn_serv_malloc(sizeof(sparse::SymgsSchedule), 4096));
  T* diagonal = standin::core_array<T>(store.rows);
  T* inverse = standin::core_array<T>(store.rows);
  // The dense block always has room for order 8, that is 64 values, even for a smaller matrix.
  // Above eight rows there is none, so a null `values` is a failure only for the small ones.
  T* values = store.rows <= dense_order ? standin::core_array<T>(dense_order * dense_order) : nullptr;
  if (dense == nullptr || diagonal == nullptr || inverse == nullptr ||
      (store.rows <= dense_order && values == nullptr)) {
    for (void* block : {static_cast<void*>(dense), static_cast<void*>(diagonal), static_cast<void*>(inverse),
                        static_cast<void*>(values)}) {
      ryn_serv_free(block);
    }
    return standin::no_memory;
  }
  *dense = {};
  if (values != nullptr) {
    std::fill_n(values, dense_order * dense_order, T{});
    dense->dense_order = dense_order;
    dense->dense_values = values;
  }
  // Both arrays are handed over filled with zeros; no entry of the matrix is read here.
  std::fill_n(diagonal, store.rows, T{});
  std::fill_n(inverse, store.rows, T{});
  // Attached after every allocation has succeeded, so a failure leaves the handle as it was.
  store.optimisation->dense = dense;
  store.auxiliary->diagonal = diagonal;
  store.auxiliary->inverse_diagonal = inverse;
  return 0;
}

/// Records the call, sets the accepted flag, and leaves an array for optimize to free.
Int analyse(const char* name, const Handle* handle, sparse::OperationHint* hint, sparse::InspectorWork* work) {
  record_sparse_call(name, {handle->format, hint->operation, hint->type, hint->dense_layout, hint->dense_columns});
  hint->accepted = standin::state.accept;
  // Fills the first slot only when it is empty, so a second analysis with the same work record
  // doesn't drop the block left there by the first.
  if (work != nullptr && work->arrays != nullptr && work->arrays->arrays[0] == nullptr) {
    work->arrays->arrays[0] = ryn_serv_malloc(16, 64);
  }
  return standin::state.analysis_status;
}

}  // namespace

// The analyses from here on differ only in the name they record; `RYN_SPARSE_ANALYSIS_PARAMETERS`
// supplies `handle`, `hint` and `work`. The symmetric Gauss-Seidel one alone does more.
RYN_CORE Int ryn_sparse_optimize_csr_mv_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  return analyse("optimize_csr_mv", handle, hint, work);
}
RYN_CORE Int ryn_sparse_optimize_bsr_mv_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  return analyse("optimize_bsr_mv", handle, hint, work);
}
RYN_CORE Int ryn_sparse_optimize_csr_dotmv_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  return analyse("optimize_csr_dotmv", handle, hint, work);
}
RYN_CORE Int ryn_sparse_optimize_csr_mm_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  return analyse("optimize_csr_mm", handle, hint, work);
}
RYN_CORE Int ryn_sparse_optimize_bsr_mm_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  return analyse("optimize_bsr_mm", handle, hint, work);
}
RYN_CORE Int ryn_sparse_optimize_csr_trsv_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  return analyse("optimize_csr_trsv", handle, hint, work);
}
RYN_CORE Int ryn_sparse_optimize_bsr_trsv_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  return analyse("optimize_bsr_trsv", handle, hint, work);
}
RYN_CORE Int ryn_sparse_optimize_bsr_trsm_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  return analyse("optimize_bsr_trsm", handle, hint, work);
}
RYN_CORE Int ryn_sparse_optimize_csr_symgs_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  const Int status = analyse("optimize_csr_symgs", handle, hint, work);
  // The diagonal arrays are set up only if the analysis both succeeded and accepted the hint.
  // Otherwise the handle stays unchanged.
  if (status != 0 || hint->accepted == 0) return status;
  return typed(handle, [&]<class T>(T) { return keep_diagonal<T>(handle); });
}
RYN_CORE Int ryn_sparse_optimize_csr_lu_smoother_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  return analyse("optimize_csr_lu_smoother", handle, hint, work);
}
RYN_CORE Int ryn_sparse_optimize_bsr_lu_smoother_i4(RYN_SPARSE_ANALYSIS_PARAMETERS) {
  return analyse("optimize_bsr_lu_smoother", handle, hint, work);
}

RYN_CORE Int ryn_sparse_copy_sparse_matrix_i4(Handle* handle) {
  record_sparse_call("copy_sparse_matrix", {});
  if (!standin::is_compressed(handle)) return standin::not_supported;
  return typed(handle, [&]<class T>(T) { return standin::copy_matrix<T>(handle); });
}

RYN_CORE Int ryn_sparse_transposeMatrix_i4(Handle* handle, Int op) {
  record_sparse_call("transposeMatrix", {op});
  // A status set by the test wins over all checks of the handle, but the call has been recorded by
  // then.
  if (standin::state.transpose_status != 0) return standin::state.transpose_status;
  if (!standin::is_compressed(handle) || handle->primary == nullptr) return standin::not_supported;
  return typed(handle, [&]<class T>(T) { return standin::transpose_matrix<T>(handle, op); });
}

// The element type follows from the `values` argument, so these four need no explicit template
// argument.
RYN_CORE Int ryn_sparse_s_export_csr_data_i4(RYN_SPARSE_EXPORT_CSR_DATA_PARAMETERS(float)) {
  return standin::export_csr_data(a, op, rows, columns, row_ptr, col_index, values, shared);
}
RYN_CORE Int ryn_sparse_d_export_csr_data_i4(RYN_SPARSE_EXPORT_CSR_DATA_PARAMETERS(double)) {
  return standin::export_csr_data(a, op, rows, columns, row_ptr, col_index, values, shared);
}
RYN_CORE Int ryn_sparse_c_export_csr_data_i4(RYN_SPARSE_EXPORT_CSR_DATA_PARAMETERS(ComplexF)) {
  return standin::export_csr_data(a, op, rows, columns, row_ptr, col_index, values, shared);
}
RYN_CORE Int ryn_sparse_z_export_csr_data_i4(RYN_SPARSE_EXPORT_CSR_DATA_PARAMETERS(ComplexD)) {
  return standin::export_csr_data(a, op, rows, columns, row_ptr, col_index, values, shared);
}

RYN_CORE Int ryn_sparse_s_csrbsr_i4(RYN_SPARSE_CSRBSR_PARAMETERS(float)) {
  return standin::csr_to_bsr(job, order, block_size, block_area, csr_val, csr_col, csr_row_ptr, bsr_val, bsr_col,
                             bsr_row_ptr);
}
RYN_CORE Int ryn_sparse_d_csrbsr_i4(RYN_SPARSE_CSRBSR_PARAMETERS(double)) {
  return standin::csr_to_bsr(job, order, block_size, block_area, csr_val, csr_col, csr_row_ptr, bsr_val, bsr_col,
                             bsr_row_ptr);
}
RYN_CORE Int ryn_sparse_c_csrbsr_i4(RYN_SPARSE_CSRBSR_PARAMETERS(ComplexF)) {
  return standin::csr_to_bsr(job, order, block_size, block_area, csr_val, csr_col, csr_row_ptr, bsr_val, bsr_col,
                             bsr_row_ptr);
}
RYN_CORE Int ryn_sparse_z_csrbsr_i4(RYN_SPARSE_CSRBSR_PARAMETERS(ComplexD)) {
  return standin::csr_to_bsr(job, order, block_size, block_area, csr_val, csr_col, csr_row_ptr, bsr_val, bsr_col,
                             bsr_row_ptr);
}

// The shared parameters carry no element type, so it is named in each call, here and in the
// transpositions below.
RYN_CORE Int ryn_sparse_s_bsrbsr_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS) {
  return standin::block_change<float>(a, block_size, layout, op, c);
}
RYN_CORE Int ryn_sparse_d_bsrbsr_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS) {
  return standin::block_change<double>(a, block_size, layout, op, c);
}
RYN_CORE Int ryn_sparse_c_bsrbsr_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS) {
  return standin::block_change<ComplexF>(a, block_size, layout, op, c);
}
RYN_CORE Int ryn_sparse_z_bsrbsr_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS) {
  return standin::block_change<ComplexD>(a, block_size, layout, op, c);
}
RYN_CORE Int ryn_sparse_s_convert_bsr_transpose_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS) {
  return standin::bsr_transpose<float>(a, block_size, layout, op, c);
}
RYN_CORE Int ryn_sparse_d_convert_bsr_transpose_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS) {
  return standin::bsr_transpose<double>(a, block_size, layout, op, c);
}
RYN_CORE Int ryn_sparse_c_convert_bsr_transpose_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS) {
  return standin::bsr_transpose<ComplexF>(a, block_size, layout, op, c);
}
RYN_CORE Int ryn_sparse_z_convert_bsr_transpose_i4(RYN_SPARSE_BLOCK_CHANGE_PARAMETERS) {
  return standin::bsr_transpose<ComplexD>(a, block_size, layout, op, c);
}

// The scalar argument is unnamed and unused; the routine's own letter selects the type.
RYN_CORE Int ryn_sparse_s_convert_4arrays_format_i4(Handle* a, float) { return standin::to_three_arrays<float>(a); }
RYN_CORE Int ryn_sparse_d_convert_4arrays_format_i4(Handle* a, double) { return standin::to_three_arrays<double>(a); }
RYN_CORE Int ryn_sparse_c_convert_4arrays_format_i4(Handle* a, ComplexF) {
  return standin::to_three_arrays<ComplexF>(a);
}
RYN_CORE Int ryn_sparse_z_convert_4arrays_format_i4(Handle* a, ComplexD) {
  return standin::to_three_arrays<ComplexD>(a);
}

}  // namespace ryn
