// The core's drivers of the products of two sparse matrices, on one thread: they size and allocate the result between
// the library's count and fill kernels, as the threaded drivers do share by share.
#include <algorithm>
#include <vector>

#include "frame/core/sparse_handle.h"
#include "ryn/sparse_bsr.h"
#include "ryn/sparse_products.h"
#include "sparse/ie/handle/handle.h"
#include "standin/library.h"
#include "standin/sparse_core.h"
#include "standin/sparse_handle.h"

namespace ryn {
namespace {

using standin::conjugate;
using standin::core_array;
using standin::record_sparse_call;

// Statuses of the drivers: an allocation was refused, the request is not one the driver takes, or
// an operand has no values.
constexpr Int no_memory = 2;
constexpr Int invalid = 3;
constexpr Int missing = 5;

// Turns an address into a number for the call record, so that a test can compare it with the
// pointer it passed.
std::int64_t word(const void* address) { return reinterpret_cast<std::intptr_t>(address); }

/// A stored operand as the drivers receive it.
template <class T>
struct Operand {
  // The base applies to the column numbers and to the positions in `start` and `end` alike.
  Int base;
  const T* val;
  const Int* col;
  const Int* start;
  const Int* end;
};

/// A matrix of blocks in plain arrays, rows in the order given.
template <class T>
struct Rows {
  Int rows = 0;
  Int columns = 0;
  Int base = 0;
  Int size = 1;
  std::vector<Int> ptr;
  std::vector<Int> col;
  std::vector<T> val;

  // The operand borrows pointers into the vectors. It is valid only while this object lives and
  // its vectors are not resized.
  Operand<T> operand() const { return {base, val.data(), col.data(), ptr.data(), ptr.data() + 1}; }
};

// Copies an operand into compact rows, dropping any gaps between the end of one row and the start
// of the next. The base is kept, and so is the order of entries within a row.
template <class T>
Rows<T> rows_of(const Operand<T>& x, Int rows, Int columns, Int size) {
  // The row pointer begins as one element holding the base; the loop appends one end per row. With
  // base 1 and rows of 2 and 0 entries it becomes {1, 3, 3}.
  Rows<T> r{rows, columns, x.base, size, {x.base}, {}, {}};
  const Int area = size * size;
  for (Int i = 0; i < rows; ++i) {
    for (Int k = x.start[i] - x.base; k < x.end[i] - x.base; ++k) {
      r.col.push_back(x.col[k]);
      r.val.insert(r.val.end(), x.val + std::int64_t{k} * area, x.val + std::int64_t{k + 1} * area);
    }
    r.ptr.push_back(static_cast<Int>(r.col.size()) + x.base);
  }
  return r;
}

/// The transpose in sorted rows, each block transposed in its storage; conjugated when asked.
template <class T>
Rows<T> transpose(const Rows<T>& x, bool conjugated) {
  Rows<T> t = x;
  std::swap(t.rows, t.columns);
  // A counting sort: the entries of each column are counted one slot further on, and the running
  // sum turns the counts into the first place of each new row.
  std::vector<Int> next(std::size_t(t.rows) + 1);
  for (const Int j : x.col) ++next[j - x.base + 1];
  for (std::int64_t j = 0; j < t.rows; ++j) next[j + 1] += next[j];
  t.ptr.resize(std::size_t(t.rows) + 1);
  // Copied before the placement loop, which uses up the starts in `next`.
  for (std::int64_t j = 0; j <= t.rows; ++j) t.ptr[j] = next[j] + x.base;
  const Int area = x.size * x.size;
  for (Int i = 0; i < x.rows; ++i) {
    for (Int k = x.ptr[i] - x.base; k < x.ptr[i + 1] - x.base; ++k) {
      // Rows of the source are taken in ascending order, so the columns of each new row come out
      // ascending too.
      const Int place = next[x.col[k] - x.base]++;
      t.col[place] = i + x.base;
      for (Int r = 0; r < x.size; ++r) {
        for (Int s = 0; s < x.size; ++s) {
          // Reads the mirrored position of the block. The exchange of the two subscripts is right
          // for both block layouts.
          const T value = x.val[std::int64_t{k} * area + s * x.size + r];
          t.val[std::int64_t{place} * area + r * x.size + s] = conjugated ? conj(value) : value;
        }
      }
    }
  }
  return t;
}

/// The result arrays of one call: the row pointer of an earlier stage, or a new one from the counts.
template <class T>
struct Result {
  // Plain pointers without a destructor: every path out of a driver must end in `hand_back` or
  // `release`.
  Int* ptr = nullptr;
  Int* col = nullptr;
  T* val = nullptr;

  /// Allocates what a filling stage writes; false when refused, with the new arrays released.
  bool allocate(Int rows, Int c_base, Int area, bool with_values, bool ptr_is_new) {
    // The size comes from the last row pointer, so `ptr` must already be accumulated. With base 1
    // and a last pointer of 6 there are 5 entries.
    const std::int64_t nnz = ptr[rows] - c_base;
    // An array that came in from an earlier stage is reused; only a null one is allocated.
    if (col == nullptr) col = core_array<Int>(nnz);
    if (with_values && val == nullptr) val = core_array<T>(nnz * area);
    if (col != nullptr && (val != nullptr || !with_values)) return true;
    release(ptr_is_new);
    return false;
  }

  void release(bool ptr_is_new) {
    // A row pointer from an earlier stage is left alone, because the caller still holds it.
    if (ptr_is_new) ryn_serv_free(ptr);
    ryn_serv_free(col);
    ryn_serv_free(val);
    *this = {};
  }

  // Passes the arrays to the caller, who owns them from here on. With `no_row_pointer` set, the
  // row pointer is freed and given out as null while the status stays 0, so that a test can see
  // how the library deals with such a result.
  Int hand_back(T** c_val, Int** c_col, Int** c_ptr) {
    if (standin::sparse_settings().no_row_pointer) {
      ryn_serv_free(ptr);
      ptr = nullptr;
    }
    *c_val = val;
    *c_col = col;
    *c_ptr = ptr;
    return 0;
  }
};

/// A row pointer in the base `c_base` from counts that were added to zeros.
void accumulate(Int* ptr, Int rows, Int c_base) {
  // The count of row i stands in slot i + 1. With base 1, {0, 2, 0, 3} becomes {1, 3, 3, 6}: each
  // slot adds the finished one before it.
  ptr[0] = c_base;
  for (std::int64_t i = 0; i < rows; ++i) ptr[i + 1] += ptr[i];
}

// What each request means to the drivers: 90 does everything at once, 91 stops after the row
// pointer, 92 finishes with values, 93 gives the structure without values, and 94 finishes the
// structure only.
bool is_request(Int request) { return request >= 90 && request <= 94; }
// These two take over the arrays found in the caller's output pointers; for the others those
// pointers are only written.
bool is_finishing(Int request) { return request == 92 || request == 94; }
bool is_structure(Int request) { return request == 93 || request == 94; }

// Picks the kernel by the layouts of A and B. Two nonzero layouts give ccc and two zero ones rrr;
// the mixed cases are crr when only A's is nonzero and rcr when only B's is.
template <class T>
sparse::BsrSpmm<T>* bsr_spmm_kernel(Int a_layout, Int b_layout) {
  if (a_layout != 0) {
    return b_layout != 0 ? by_type<T>(RYN_LIBRARY(ryn_sparse_s_bsr__g_n_spmm_notr_row_ccc_i4_avx),
                                      RYN_LIBRARY(ryn_sparse_d_bsr__g_n_spmm_notr_row_ccc_i4_avx),
                                      RYN_LIBRARY(ryn_sparse_c_bsr__g_n_spmm_notr_row_ccc_i4_avx),
                                      RYN_LIBRARY(ryn_sparse_z_bsr__g_n_spmm_notr_row_ccc_i4_avx))
                         : by_type<T>(RYN_LIBRARY(ryn_sparse_s_bsr__g_n_spmm_notr_row_crr_i4_avx),
                                      RYN_LIBRARY(ryn_sparse_d_bsr__g_n_spmm_notr_row_crr_i4_avx),
                                      RYN_LIBRARY(ryn_sparse_c_bsr__g_n_spmm_notr_row_crr_i4_avx),
                                      RYN_LIBRARY(ryn_sparse_z_bsr__g_n_spmm_notr_row_crr_i4_avx));
  }
  return b_layout != 0 ? by_type<T>(RYN_LIBRARY(ryn_sparse_s_bsr__g_n_spmm_notr_row_rcr_i4_avx),
                                    RYN_LIBRARY(ryn_sparse_d_bsr__g_n_spmm_notr_row_rcr_i4_avx),
                                    RYN_LIBRARY(ryn_sparse_c_bsr__g_n_spmm_notr_row_rcr_i4_avx),
                                    RYN_LIBRARY(ryn_sparse_z_bsr__g_n_spmm_notr_row_rcr_i4_avx))
                       : by_type<T>(RYN_LIBRARY(ryn_sparse_s_bsr__g_n_spmm_notr_row_rrr_i4_avx),
                                    RYN_LIBRARY(ryn_sparse_d_bsr__g_n_spmm_notr_row_rrr_i4_avx),
                                    RYN_LIBRARY(ryn_sparse_c_bsr__g_n_spmm_notr_row_rrr_i4_avx),
                                    RYN_LIBRARY(ryn_sparse_z_bsr__g_n_spmm_notr_row_rrr_i4_avx));
}

/// C := A * B. The kernels take positions and columns as subscripts, so the arrays are shifted by their bases; the
/// rows of B are found by the columns of A.
template <class T>
Int spmm(Int rows, Int columns, Operand<T> a, Operand<T> b, Int c_base, T** c_val, Int** c_col, Int** c_ptr,
         Int request, Int a_layout, Int b_layout, Int size) {
  // A size of 0 stands for CSR throughout these drivers; the CSR entry points pass it, and any
  // other value means blocks.
  const bool bsr = size != 0;
  // Recorded ahead of every check, so that calls which are then refused show up as well.
  record_sparse_call(bsr ? "bsr_spmm" : "csr_spmm", {rows, columns, a.base, b.base, c_base, request, a_layout, b_layout,
                                                     size, word(a.val), word(b.val), word(a.col), word(b.col)});
  if (standin::sparse_settings().driver_status != 0) return standin::sparse_settings().driver_status;
  if (!is_request(request)) return invalid;
  // Only requests 90 and 92 compute values, so only they insist on them.
  if (!is_structure(request) && request != 91 && (a.val == nullptr || b.val == nullptr)) return missing;
  const Int area = bsr ? size * size : 1;
  // With the pointer moved back by the base, a stored position serves directly as a subscript:
  // with base 1, `a_col[1]` is the first column of A.
  const Int* a_col = a.col - a.base;
  const T* a_val = a.val - std::int64_t{a.base} * area;
  // The row pointers of B are indexed by column numbers of A and so shift by A's base. The
  // positions they hold are in B's base, which is why `b_col` and `b_val` shift by that one
  // instead.
  const Int* b_start = b.start - a.base;
  const Int* b_end = b.end - a.base;
  const Int* b_col = b.col - b.base;
  const T* b_val = b.val - std::int64_t{b.base} * area;
  // Scratch space for the kernels, with a little room beyond the last column for column numbers
  // that don't start at 0. Each kernel is given it filled with -1.
  std::vector<Int> marker(std::size_t(columns) + 2, -1);

  Result<T> c{is_finishing(request) ? *c_ptr : nullptr, is_finishing(request) ? *c_col : nullptr,
              is_finishing(request) ? *c_val : nullptr};
  // Also true for a finishing request whose row pointer is null; the counting is then done again
  // here.
  const bool ptr_is_new = c.ptr == nullptr;
  if (ptr_is_new) {
    c.ptr = core_array<Int>(std::int64_t{rows} + 1);
    if (c.ptr == nullptr) return no_memory;
    // The kernel adds its counts to what it finds, so the slots must start at zero.
    std::fill_n(c.ptr, std::int64_t{rows} + 1, 0);
    // The counting kernel for CSR serves block matrices as well, because it sees only row pointers
    // and column numbers, which for blocks number whole blocks. It gets no values.
    by_type<T>(RYN_LIBRARY(ryn_sparse_s_csr__g_n_spmm_notr_row_struct_i4_avx),
               RYN_LIBRARY(ryn_sparse_d_csr__g_n_spmm_notr_row_struct_i4_avx),
               RYN_LIBRARY(ryn_sparse_c_csr__g_n_spmm_notr_row_struct_i4_avx),
               RYN_LIBRARY(ryn_sparse_z_csr__g_n_spmm_notr_row_struct_i4_avx))(
        0, rows, marker.data(), a.start, a.end, nullptr, a_col, b_start, b_end, b_col, c.ptr);
    accumulate(c.ptr, rows, c_base);
    // The counting pass has used the marker, and the filling pass needs it fresh.
    std::ranges::fill(marker, -1);
  }
  // The row pointer alone is the answer to this request; the columns and values handed back are
  // null unless a later stage makes them.
  if (request == 91) return c.hand_back(c_val, c_col, c_ptr);
  if (!c.allocate(rows, c_base, area, !is_structure(request), ptr_is_new)) return no_memory;
  // Shifted by the base of C, so that the positions in `c.ptr` are subscripts of the result. A
  // null array stays null, as a shifted null would no longer be recognisable.
  T* const val = c.val == nullptr ? nullptr : c.val - std::int64_t{c_base} * area;
  Int* const col = c.col - c_base;
  // Blocks are tested first, so a structure request for them goes to the same kernel as a full
  // one, with a null value pointer.
  if (bsr) {
    bsr_spmm_kernel<T>(a_layout, b_layout)(0, 0, 0, rows, marker.data(), a.start, a.end, a_val, a_col, b_start, b_end,
                                           b_col, b_val, b.base, c_base, c.ptr, val, col, size);
  } else if (is_structure(request)) {
    by_type<T>(RYN_LIBRARY(ryn_sparse_s_csr__g_n_spmm_notr_row_pattern_i4_avx),
               RYN_LIBRARY(ryn_sparse_d_csr__g_n_spmm_notr_row_pattern_i4_avx),
               RYN_LIBRARY(ryn_sparse_c_csr__g_n_spmm_notr_row_pattern_i4_avx),
               RYN_LIBRARY(ryn_sparse_z_csr__g_n_spmm_notr_row_pattern_i4_avx))(
        0, 1, 0, rows, marker.data(), a.start, a.end, a_val, a_col, b_start, b_end, b_col, b_val, b.base, c_base, c.ptr,
        nullptr, col);
  } else {
    by_type<T>(RYN_LIBRARY(ryn_sparse_s_csr__g_n_spmm_notr_row_i4_avx),
               RYN_LIBRARY(ryn_sparse_d_csr__g_n_spmm_notr_row_i4_avx),
               RYN_LIBRARY(ryn_sparse_c_csr__g_n_spmm_notr_row_i4_avx),
               RYN_LIBRARY(ryn_sparse_z_csr__g_n_spmm_notr_row_i4_avx))(0, 1, 0, rows, marker.data(), a.start, a.end,
                                                                        a_val, a_col, b_start, b_end, b_col, b_val,
                                                                        b.base, c_base, c.ptr, val, col);
  }
  return c.hand_back(c_val, c_col, c_ptr);
}

/// The first operand X of a symmetric product and the last one, X^H (X^T for real data) in sorted rows, as the kernels
/// want them: X = op(A). `t` arrives with conjugated values for complex data.
template <class T>
std::pair<Rows<T>, Rows<T>> symmetric_factors(Int op, Int rows, Int columns, Operand<T> a, Operand<T> t, Int size) {
  // CSR is handled as blocks of size 1, so the copying code needs no second version.
  const Int block = std::max(size, 1);
  // With op 10, X is A itself and `t` is already the second factor, so both are plain copies.
  if (op == 10) return {rows_of(a, rows, columns, block), rows_of(t, columns, rows, block)};
  // For the other ops X is the transpose, which is what `t` holds. Its conjugated values are right
  // for op 12.
  Rows<T> x = rows_of(t, columns, rows, block);
  // Conjugating again undoes it for op 11. If A holds 1 + 2i, `t` arrives with 1 - 2i, and X gets
  // 1 + 2i back. Real data pass through unchanged.
  if (op == 11) conjugate(x.val);
  // Built from X rather than taken from A, so that its rows come out sorted even if those of A are
  // not.
  Rows<T> y = transpose(x, is_complex<T>);
  return {std::move(x), std::move(y)};
}

/// Runs count(counts) and fill(result) for one symmetric product of order n.
template <class T, class Count, class Fill>
Int symmetric_product(Int request, Int n, Int c_base, Int area, T** c_val, Int** c_col, Int** c_ptr, Count count,
                      Fill fill) {
  // The status from the settings is tested before the request, so it is returned for invalid
  // requests too.
  if (standin::sparse_settings().driver_status != 0) return standin::sparse_settings().driver_status;
  // Structure-only requests are refused here, which leaves 90, 91 and 92.
  if (!is_request(request) || is_structure(request)) return invalid;
  Result<T> c{is_finishing(request) ? *c_ptr : nullptr, is_finishing(request) ? *c_col : nullptr,
              is_finishing(request) ? *c_val : nullptr};
  const bool ptr_is_new = c.ptr == nullptr;
  if (ptr_is_new) {
    c.ptr = core_array<Int>(std::int64_t{n} + 1);
    if (c.ptr == nullptr) return no_memory;
    std::fill_n(c.ptr, std::int64_t{n} + 1, 0);
    // `count` adds one number per row one slot further on, starting from zeros, which is the form
    // `accumulate` expects.
    count(c.ptr);
    accumulate(c.ptr, n, c_base);
  }
  if (request == 91) return c.hand_back(c_val, c_col, c_ptr);
  if (!c.allocate(n, c_base, area, true, ptr_is_new)) return no_memory;
  // `fill` can run without `count` in the same call, when the row pointer came from an earlier
  // stage. It must therefore not depend on anything that `count` left behind.
  fill(c);
  return c.hand_back(c_val, c_col, c_ptr);
}

// Spells out the five arguments of an operand as the kernels take them: base, values, columns, row
// starts and row ends. The argument is evaluated five times, so pass a plain variable.
#define RYN_ROWS_OPERAND(x) (x).base, (x).val.data(), (x).col.data(), (x).ptr.data(), (x).ptr.data() + 1

// Forms X times its own transpose, conjugated for complex data, with X = op(A). This function
// prepares the factors and the scratch arrays; `symmetric_product` decides by the request which of
// the two lambdas run.
template <class T>
Int syrk(Int request, Int op, Int rows, Int columns, Operand<T> a, Operand<T> t, Int c_base, T** c_val, Int** c_col,
         Int** c_ptr, Int layout, Int size) {
  const bool bsr = size != 0;
  record_sparse_call(bsr ? "bsr_syrk" : "csr_syrk",
                     {request, op, rows, columns, a.base, t.base, c_base, layout, size, word(a.val), word(t.val)});
  const std::pair<Rows<T>, Rows<T>> factors = symmetric_factors(op, rows, columns, a, t, size);
  // These refer to the local pair, and the kernels get pointers into its vectors, so `factors`
  // must outlive the lambdas. It does, as they run before this function returns.
  const Rows<T>& x = factors.first;
  const Rows<T>& y = factors.second;
  const Int n = x.rows;
  const Int area = bsr ? size * size : 1;
  // One marker serves uses by row and by column, hence the larger of the two orders. The cursors
  // go by the columns of X.
  std::vector<Int> marker(std::size_t(std::max(n, x.columns)) + 1, -1), cursor(std::size_t(x.columns) + 1);
  const auto count = [&](Int* counts) {
    by_type<T>(RYN_LIBRARY(ryn_sparse_s_csr__g_n_syrk_notr_struct_i4_avx),
               RYN_LIBRARY(ryn_sparse_d_csr__g_n_syrk_notr_struct_i4_avx),
               RYN_LIBRARY(ryn_sparse_c_csr__g_n_syrk_notr_struct_i4_avx),
               RYN_LIBRARY(ryn_sparse_z_csr__g_n_syrk_notr_struct_i4_avx))(
        marker.data(), cursor.data(), 0, n, RYN_ROWS_OPERAND(x), RYN_ROWS_OPERAND(y), counts);
  };
  const auto fill = [&](Result<T>& c) {
    // In a request that does both stages the counting kernel has just used these arrays, so they
    // are put back to their starting state.
    std::ranges::fill(marker, -1);
    std::ranges::fill(cursor, 0);
    if (!bsr) {
      by_type<T>(RYN_LIBRARY(ryn_sparse_s_csr__g_n_syrk_notr_row_i4_avx),
                 RYN_LIBRARY(ryn_sparse_d_csr__g_n_syrk_notr_row_i4_avx),
                 RYN_LIBRARY(ryn_sparse_c_csr__g_n_syrk_notr_row_i4_avx),
                 RYN_LIBRARY(ryn_sparse_z_csr__g_n_syrk_notr_row_i4_avx))(
          marker.data(), cursor.data(), 0, n, RYN_ROWS_OPERAND(x), RYN_ROWS_OPERAND(y), c_base, c.val, c.col, c.ptr);
      return;
    }
    // Both factors come from the same matrix and share its layout, so there are only the cc and rr
    // kernels and no mixed ones.
    const auto kernel = layout != 0 ? by_type<T>(RYN_LIBRARY(ryn_sparse_s_bsr__g_n_syrk_notr_cc_i4_avx),
                                                 RYN_LIBRARY(ryn_sparse_d_bsr__g_n_syrk_notr_cc_i4_avx),
                                                 RYN_LIBRARY(ryn_sparse_c_bsr__g_n_syrk_notr_cc_i4_avx),
                                                 RYN_LIBRARY(ryn_sparse_z_bsr__g_n_syrk_notr_cc_i4_avx))
                                    : by_type<T>(RYN_LIBRARY(ryn_sparse_s_bsr__g_n_syrk_notr_rr_i4_avx),
                                                 RYN_LIBRARY(ryn_sparse_d_bsr__g_n_syrk_notr_rr_i4_avx),
                                                 RYN_LIBRARY(ryn_sparse_c_bsr__g_n_syrk_notr_rr_i4_avx),
                                                 RYN_LIBRARY(ryn_sparse_z_bsr__g_n_syrk_notr_rr_i4_avx));
    kernel(marker.data(), cursor.data(), 0, n, RYN_ROWS_OPERAND(x), RYN_ROWS_OPERAND(y), c_base, c.val, c.col, c.ptr,
           size);
  };
  return symmetric_product<T>(request, n, c_base, area, c_val, c_col, c_ptr, count, fill);
}

/// B in full from its stored triangle, in blocks of the handle's size and layout.
template <class T>
Rows<T> full_matrix(const sparse::Handle* b, Int type, Int fill) {
  const sparse::MatrixStore& s = *b->store();
  const Int size = s.block_size;
  // Compacts the rows first, so that the loops below can use one row pointer even if the handle
  // keeps starts and ends apart.
  const Rows<T> stored = rows_of<T>({s.base, static_cast<const T*>(s.values), s.col_index, s.row_start, s.row_end},
                                    s.rows, s.columns, size);
  // Only type 22 is mirrored with conjugation; any other type is taken as plainly symmetric.
  const bool hermitian = type == 22;
  // Every element by its point row and column, in the triangle that is stored.
  std::vector<std::vector<std::pair<Int, T>>> points(s.rows * size);
  for (Int i = 0; i < s.rows; ++i) {
    for (Int k = stored.ptr[i] - s.base; k < stored.ptr[i + 1] - s.base; ++k) {
      for (Int e = 0; e < size * size; ++e) {
        // Point row from the block row and the offset in the block. With size 2, block row 3 and e
        // = 1, this is row 6 for layout 0 and row 7 otherwise.
        const Int r = i * size + (s.block_layout == 0 ? e / size : e % size);
        const Int q = (stored.col[k] - s.base) * size + (s.block_layout == 0 ? e % size : e / size);
        // With fill 40 the entries on and below the diagonal are kept, otherwise those on and
        // above it. What a diagonal block stores on the wrong side is skipped, so it can't be
        // counted twice.
        if (fill == 40 ? q > r : q < r) continue;
        const T value = stored.val[std::int64_t{k} * size * size + e];
        points[r].push_back({q, value});
        // The mirrored element; the diagonal is left out because it is its own mirror. With type
        // 22, a value 1 + 1i at (2, 0) also gives 1 - 1i at (0, 2).
        if (q != r) points[q].push_back({r, hermitian ? conj(value) : value});
      }
    }
  }
  Rows<T> full{s.rows, s.columns, s.base, size, {s.base}, {}, {}};
  // Holds the place of the block last opened in each block column. A place below `first` is from
  // an earlier block row, so the array needs no clearing between rows.
  std::vector<Int> slot(s.columns, -1);
  for (Int i = 0; i < s.rows; ++i) {
    const Int first = static_cast<Int>(full.col.size());
    for (Int r = i * size; r < (i + 1) * size; ++r) {
      for (const auto& [q, value] : points[r]) {
        Int& place = slot[q / size];
        // Opens a block when a point first falls into it, so the block columns of a row stand in
        // the order in which they are met, not sorted.
        if (place < first) {
          place = static_cast<Int>(full.col.size());
          full.col.push_back(q / size + s.base);
          // The new block is zeroed as a whole, since its points arrive one by one and some may
          // never come.
          full.val.resize(full.val.size() + size * size, T{});
        }
        const Int e = s.block_layout == 0 ? r % size * size + q % size : q % size * size + r % size;
        // Added, not assigned, so duplicate entries of the stored matrix sum up.
        full.val[std::int64_t{place} * size * size + e] += value;
      }
    }
    full.ptr.push_back(static_cast<Int>(full.col.size()) + s.base);
  }
  return full;
}

// Forms X B Z, where X = op(A) and Z is its transpose, conjugated for complex data. B is expanded
// to a full matrix first, so the kernels need no knowledge of its stored triangle. `b_diag` is
// recorded and otherwise unused.
template <class T>
Int sypr(Int request, Int op, Int rows, Int columns, Operand<T> a, Operand<T> t, Int b_type, Int b_fill, Int b_diag,
         sparse::Handle* b, Int b_base, T** c_val, Int** c_col, Int** c_ptr, Int a_layout, Int b_layout, Int size) {
  const bool bsr = size != 0;
  record_sparse_call(bsr ? "bsr_sypr" : "csr_sypr", {request, op, rows, columns, a.base, t.base, b_type, b_fill, b_diag,
                                                     b_base, a_layout, b_layout, size, word(b)});
  // Tested before anything is copied, and for every request, even one that only counts. It also
  // comes before the status from the settings, which `symmetric_product` looks at later.
  if (a.val == nullptr || t.val == nullptr || b->store()->values == nullptr) return missing;
  const std::pair<Rows<T>, Rows<T>> factors = symmetric_factors(op, rows, columns, a, t, size);
  const Rows<T>& x = factors.first;
  const Rows<T>& z = factors.second;
  const Rows<T> full = full_matrix<T>(b, b_type, b_fill);
  const Int n = x.rows;
  // The order of B, which is also the number of columns of X.
  const Int inner = x.columns;
  const Int area = bsr ? size * size : 1;
  // Working arrays for one row at a time: the columns by `inner`, the products by the n rows of
  // the result, and a marker long enough for either.
  std::vector<Int> marker(std::size_t(std::max(n, inner)) + 1, -1), work_col(std::size_t(inner) + 1),
      cursor(std::size_t(inner) + 1), products(std::size_t(n) + 1);
  // Room for one row of the intermediate product, a whole block per column. The length is computed
  // in 64 bits.
  std::vector<T> work_val((std::int64_t{inner} + 1) * area);
  const auto count = [&](Int* counts) {
    by_type<T>(RYN_LIBRARY(ryn_sparse_s_csr__g_n_sypr_notr_row_struct_i4_avx),
               RYN_LIBRARY(ryn_sparse_d_csr__g_n_sypr_notr_row_struct_i4_avx),
               RYN_LIBRARY(ryn_sparse_c_csr__g_n_sypr_notr_row_struct_i4_avx),
               RYN_LIBRARY(ryn_sparse_z_csr__g_n_sypr_notr_row_struct_i4_avx))(
        marker.data(), work_col.data(), cursor.data(), 0, n, RYN_ROWS_OPERAND(x), RYN_ROWS_OPERAND(full),
        RYN_ROWS_OPERAND(z), counts, products.data());
  };
  const auto fill = [&](Result<T>& c) {
    // Fresh scratch for the filling kernel, whether or not the counting one ran before it in this
    // call.
    std::ranges::fill(marker, -1);
    std::ranges::fill(cursor, 0);
    if (!bsr) {
      by_type<T>(RYN_LIBRARY(ryn_sparse_s_csr__g_n_sypr_notr_row_i4_avx),
                 RYN_LIBRARY(ryn_sparse_d_csr__g_n_sypr_notr_row_i4_avx),
                 RYN_LIBRARY(ryn_sparse_c_csr__g_n_sypr_notr_row_i4_avx),
                 RYN_LIBRARY(ryn_sparse_z_csr__g_n_sypr_notr_row_i4_avx))(
          marker.data(), work_col.data(), work_val.data(), cursor.data(), 0, n, 0, RYN_ROWS_OPERAND(x),
          RYN_ROWS_OPERAND(full), RYN_ROWS_OPERAND(z), b_base, c.val, c.col, c.ptr);
    } else {
      // Selects among four kernels; the first letter of each name stands for A's layout and the
      // second for B's. All four candidates are looked up before one is chosen, and they must have
      // the same function type.
      const auto pick = [&](auto cc, auto cr, auto rc, auto rr) {
        return a_layout != 0 ? (b_layout != 0 ? cc : cr) : (b_layout != 0 ? rc : rr);
      };
      const auto kernel = pick(by_type<T>(RYN_LIBRARY(ryn_sparse_s_bsr__g_n_sypr_notr_cc_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_d_bsr__g_n_sypr_notr_cc_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_c_bsr__g_n_sypr_notr_cc_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_z_bsr__g_n_sypr_notr_cc_i4_avx)),
                               by_type<T>(RYN_LIBRARY(ryn_sparse_s_bsr__g_n_sypr_notr_cr_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_d_bsr__g_n_sypr_notr_cr_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_c_bsr__g_n_sypr_notr_cr_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_z_bsr__g_n_sypr_notr_cr_i4_avx)),
                               by_type<T>(RYN_LIBRARY(ryn_sparse_s_bsr__g_n_sypr_notr_rc_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_d_bsr__g_n_sypr_notr_rc_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_c_bsr__g_n_sypr_notr_rc_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_z_bsr__g_n_sypr_notr_rc_i4_avx)),
                               by_type<T>(RYN_LIBRARY(ryn_sparse_s_bsr__g_n_sypr_notr_rr_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_d_bsr__g_n_sypr_notr_rr_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_c_bsr__g_n_sypr_notr_rr_i4_avx),
                                          RYN_LIBRARY(ryn_sparse_z_bsr__g_n_sypr_notr_rr_i4_avx)));
      kernel(marker.data(), work_col.data(), work_val.data(), cursor.data(), 0, n, RYN_ROWS_OPERAND(x),
             RYN_ROWS_OPERAND(full), RYN_ROWS_OPERAND(z), b_base, c.val, c.col, c.ptr, size);
    }
  };
  return symmetric_product<T>(request, n, b_base, area, c_val, c_col, c_ptr, count, fill);
}

/// The dense C := alpha op(A) B + beta C, a row (a block row) of A at a time. C is addressed by the columns of B as
/// they are stored, hence its shift by B's base.
template <class T>
Int spmmd(Int rows, Int columns, Operand<T> a, Operand<T> b, T* c, Int layout, Int ldc, T alpha, T beta, Int a_layout,
          Int b_layout, Int size) {
  const bool bsr = size != 0;
  record_sparse_call(bsr ? "bsr_spmmd" : "csr_spmmd", {rows, columns, a.base, b.base, layout, ldc, a_layout, b_layout,
                                                       size, word(a.val), word(b.val), word(a.col), word(b.col)});
  if (standin::sparse_settings().driver_status != 0) return standin::sparse_settings().driver_status;
  if (a.val == nullptr || b.val == nullptr) return missing;
  // CSR counts as blocks of size 1, so that the address arithmetic below is the same for both
  // formats.
  const Int block = std::max(size, 1);
  const std::int64_t area = block * block;
  // Layout 101 means C is stored by rows; any other value is treated as storage by columns.
  const bool by_rows = layout == 101;
  const std::int64_t point_rows = std::int64_t{rows} * block;
  const std::int64_t point_columns = std::int64_t{columns} * block;
  // For storage by columns beta is applied to all of C beforehand, because those kernels take no
  // beta. The ones for storage by rows receive it and scale the row themselves.
  if (!by_rows) {
    for (std::int64_t j = 0; j < point_columns; ++j) {
      // With a zero beta C is overwritten instead of multiplied, so NaN or unset values in it do
      // not survive.
      for (std::int64_t i = 0; i < point_rows; ++i) c[i + j * ldc] = is_zero(beta) ? T{} : beta * c[i + j * ldc];
    }
  }
  // As in `spmm`, B's row pointers are shifted by A's base, since A's columns select the rows. A's
  // own arrays are not shifted here; `first` is already zero-based.
  const Int* b_start = b.start - a.base;
  const Int* b_end = b.end - a.base;
  const Int* b_col = b.col - b.base;
  const T* b_val = b.val - b.base * area;
  for (Int i = 0; i < rows; ++i) {
    const Int first = a.start[i] - a.base;
    // This may be 0. The kernel is still called then, because with storage by rows it is the one
    // that is handed beta for this row.
    const Int count = a.end[i] - a.start[i];
    const Int* a_col = a.col + first;
    const T* a_val = a.val + first * area;
    // Start of the current row of C, moved back so that B's stored columns can be used as they
    // are. By rows, with i = 3, block 2, `ldc` 8 and base 1, this is c + 48 - 2, and stored block
    // column 1 leads back to c + 48.
    T* c_row = by_rows ? c + std::int64_t{i} * block * ldc - std::int64_t{b.base} * block
                       : c + std::int64_t{i} * block - std::int64_t{b.base} * block * ldc;
    // Four kernels, by format and by the storage of C. The one for CSR by rows needs no `ldc`, as
    // it writes a single row; a block row spans several, so its kernel gets it.
    if (bsr && by_rows) {
      by_type<T>(
          RYN_LIBRARY(ryn_sparse_s_bsr_ng_n_spmmd_c_ker_i4_avx), RYN_LIBRARY(ryn_sparse_d_bsr_ng_n_spmmd_c_ker_i4_avx),
          RYN_LIBRARY(ryn_sparse_c_bsr_ng_n_spmmd_c_ker_i4_avx), RYN_LIBRARY(ryn_sparse_z_bsr_ng_n_spmmd_c_ker_i4_avx))(
          count, a_col, a_val, columns * block, b.base, b_val, b_start, b_end, b_col, c_row, beta, alpha, a_layout,
          b_layout, block, ldc);
    } else if (bsr) {
      by_type<T>(
          RYN_LIBRARY(ryn_sparse_s_bsr_ng_n_spmmd_f_ker_i4_avx), RYN_LIBRARY(ryn_sparse_d_bsr_ng_n_spmmd_f_ker_i4_avx),
          RYN_LIBRARY(ryn_sparse_c_bsr_ng_n_spmmd_f_ker_i4_avx), RYN_LIBRARY(ryn_sparse_z_bsr_ng_n_spmmd_f_ker_i4_avx))(
          count, a_col, a_val, b_val, b_start, b_end, b_col, c_row, ldc, alpha, a_layout, b_layout, block);
    } else if (by_rows) {
      by_type<T>(RYN_LIBRARY(ryn_sparse_s_csr_ng_n_spmmd_alf_c_ker_i4_avx),
                 RYN_LIBRARY(ryn_sparse_d_csr_ng_n_spmmd_alf_c_ker_i4_avx),
                 RYN_LIBRARY(ryn_sparse_c_csr_ng_n_spmmd_alf_c_ker_i4_avx),
                 RYN_LIBRARY(ryn_sparse_z_csr_ng_n_spmmd_alf_c_ker_i4_avx))(count, a_col, a_val, columns, b.base, b_val,
                                                                            b_start, b_end, b_col, c_row, beta, alpha);
    } else {
      by_type<T>(RYN_LIBRARY(ryn_sparse_s_csr_ng_n_spmmd_alf_f_ker_i4_avx),
                 RYN_LIBRARY(ryn_sparse_d_csr_ng_n_spmmd_alf_f_ker_i4_avx),
                 RYN_LIBRARY(ryn_sparse_c_csr_ng_n_spmmd_alf_f_ker_i4_avx),
                 RYN_LIBRARY(ryn_sparse_z_csr_ng_n_spmmd_alf_f_ker_i4_avx))(count, a_col, a_val, b_val, b_start, b_end,
                                                                            b_col, c_row, ldc, alpha);
    }
  }
  return 0;
}

}  // namespace

// Each pair of braces initialises one `Operand`, in the order of its fields. The macros work only
// where the parameters have exactly these names, which the parameter macros of the entry points
// provide.
#define RYN_OPERANDS_AB \
  {a_base, a_val, a_col, a_row_start, a_row_end}, { b_base, b_val, b_col, b_row_start, b_row_end }
#define RYN_OPERANDS_AT \
  {a_base, a_val, a_col, a_row_start, a_row_end}, { t_base, t_val, t_col, t_row_start, t_row_end }

// The CSR entry points pass 0 for both layouts and for the size, and that zero size is what makes
// `spmm` take the CSR path.
RYN_CORE Int ryn_sparse_s_csr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(float)) {
  return spmm<float>(rows, columns, RYN_OPERANDS_AB, c_base, c_val, c_col, c_row_ptr, request, 0, 0, 0);
}
RYN_CORE Int ryn_sparse_d_csr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(double)) {
  return spmm<double>(rows, columns, RYN_OPERANDS_AB, c_base, c_val, c_col, c_row_ptr, request, 0, 0, 0);
}
RYN_CORE Int ryn_sparse_c_csr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(ComplexF)) {
  return spmm<ComplexF>(rows, columns, RYN_OPERANDS_AB, c_base, c_val, c_col, c_row_ptr, request, 0, 0, 0);
}
RYN_CORE Int ryn_sparse_z_csr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(ComplexD)) {
  return spmm<ComplexD>(rows, columns, RYN_OPERANDS_AB, c_base, c_val, c_col, c_row_ptr, request, 0, 0, 0);
}
// The block size must not be 0 here, as `spmm` would then treat the operands as CSR.
RYN_CORE Int ryn_sparse_s_bsr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(float), Int a_layout, Int b_layout, Int size) {
  return spmm<float>(rows, columns, RYN_OPERANDS_AB, c_base, c_val, c_col, c_row_ptr, request, a_layout, b_layout,
                     size);
}
RYN_CORE Int ryn_sparse_d_bsr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(double), Int a_layout, Int b_layout, Int size) {
  return spmm<double>(rows, columns, RYN_OPERANDS_AB, c_base, c_val, c_col, c_row_ptr, request, a_layout, b_layout,
                      size);
}
RYN_CORE Int ryn_sparse_c_bsr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(ComplexF), Int a_layout, Int b_layout, Int size) {
  return spmm<ComplexF>(rows, columns, RYN_OPERANDS_AB, c_base, c_val, c_col, c_row_ptr, request, a_layout, b_layout,
                        size);
}
RYN_CORE Int ryn_sparse_z_bsr__g_n_spmm_i4(RYN_SPARSE_SPMM_PARAMETERS(ComplexD), Int a_layout, Int b_layout, Int size) {
  return spmm<ComplexD>(rows, columns, RYN_OPERANDS_AB, c_base, c_val, c_col, c_row_ptr, request, a_layout, b_layout,
                        size);
}

// Here the second operand is the transposed matrix, conjugated for complex types, which
// `symmetric_factors` relies on.
RYN_CORE Int ryn_sparse_s_csr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(float)) {
  return syrk<float>(request, op, rows, columns, RYN_OPERANDS_AT, c_base, c_val, c_col, c_row_ptr, 0, 0);
}
RYN_CORE Int ryn_sparse_d_csr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(double)) {
  return syrk<double>(request, op, rows, columns, RYN_OPERANDS_AT, c_base, c_val, c_col, c_row_ptr, 0, 0);
}
RYN_CORE Int ryn_sparse_c_csr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(ComplexF)) {
  return syrk<ComplexF>(request, op, rows, columns, RYN_OPERANDS_AT, c_base, c_val, c_col, c_row_ptr, 0, 0);
}
RYN_CORE Int ryn_sparse_z_csr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(ComplexD)) {
  return syrk<ComplexD>(request, op, rows, columns, RYN_OPERANDS_AT, c_base, c_val, c_col, c_row_ptr, 0, 0);
}
// One layout is enough for the block versions, since both factors stem from the same matrix.
RYN_CORE Int ryn_sparse_s_bsr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(float), Int layout, Int size) {
  return syrk<float>(request, op, rows, columns, RYN_OPERANDS_AT, c_base, c_val, c_col, c_row_ptr, layout, size);
}
RYN_CORE Int ryn_sparse_d_bsr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(double), Int layout, Int size) {
  return syrk<double>(request, op, rows, columns, RYN_OPERANDS_AT, c_base, c_val, c_col, c_row_ptr, layout, size);
}
RYN_CORE Int ryn_sparse_c_bsr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(ComplexF), Int layout, Int size) {
  return syrk<ComplexF>(request, op, rows, columns, RYN_OPERANDS_AT, c_base, c_val, c_col, c_row_ptr, layout, size);
}
RYN_CORE Int ryn_sparse_z_bsr__g_n_syrk_i4(RYN_SPARSE_SYRK_PARAMETERS(ComplexD), Int layout, Int size) {
  return syrk<ComplexD>(request, op, rows, columns, RYN_OPERANDS_AT, c_base, c_val, c_col, c_row_ptr, layout, size);
}

// Forwards the parameters of the entry point in the order `sypr` takes them. Only the layouts and
// the size differ between the CSR and block versions, so they are the macro's arguments.
#define RYN_SYPR_ARGUMENTS(a_layout, b_layout, size)                                                                 \
  request, op, rows, columns, RYN_OPERANDS_AT, b_type, b_fill, b_diag, b, b_base, c_val, c_col, c_row_ptr, a_layout, \
      b_layout, size

RYN_CORE Int ryn_sparse_s_csr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(float)) {
  return sypr<float>(RYN_SYPR_ARGUMENTS(0, 0, 0));
}
RYN_CORE Int ryn_sparse_d_csr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(double)) {
  return sypr<double>(RYN_SYPR_ARGUMENTS(0, 0, 0));
}
RYN_CORE Int ryn_sparse_c_csr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(ComplexF)) {
  return sypr<ComplexF>(RYN_SYPR_ARGUMENTS(0, 0, 0));
}
RYN_CORE Int ryn_sparse_z_csr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(ComplexD)) {
  return sypr<ComplexD>(RYN_SYPR_ARGUMENTS(0, 0, 0));
}
// The layouts of A and B are passed separately, because the kernels exist for every combination of
// the two.
RYN_CORE Int ryn_sparse_s_bsr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(float), Int a_layout, Int b_layout, Int size) {
  return sypr<float>(RYN_SYPR_ARGUMENTS(a_layout, b_layout, size));
}
RYN_CORE Int ryn_sparse_d_bsr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(double), Int a_layout, Int b_layout, Int size) {
  return sypr<double>(RYN_SYPR_ARGUMENTS(a_layout, b_layout, size));
}
RYN_CORE Int ryn_sparse_c_bsr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(ComplexF), Int a_layout, Int b_layout, Int size) {
  return sypr<ComplexF>(RYN_SYPR_ARGUMENTS(a_layout, b_layout, size));
}
RYN_CORE Int ryn_sparse_z_bsr__g_n_sypr_i4(RYN_SPARSE_SYPR_PARAMETERS(ComplexD), Int a_layout, Int b_layout, Int size) {
  return sypr<ComplexD>(RYN_SYPR_ARGUMENTS(a_layout, b_layout, size));
}

// The part of the argument list that CSR and block versions share; each call adds the two layouts
// and the size.
#define RYN_SPMMD_ARGUMENTS rows, columns, RYN_OPERANDS_AB, c, layout, ldc, alpha, beta

RYN_CORE Int ryn_sparse_s_csr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(float)) {
  return spmmd<float>(RYN_SPMMD_ARGUMENTS, 0, 0, 0);
}
RYN_CORE Int ryn_sparse_d_csr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(double)) {
  return spmmd<double>(RYN_SPMMD_ARGUMENTS, 0, 0, 0);
}
RYN_CORE Int ryn_sparse_c_csr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(ComplexF)) {
  return spmmd<ComplexF>(RYN_SPMMD_ARGUMENTS, 0, 0, 0);
}
RYN_CORE Int ryn_sparse_z_csr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(ComplexD)) {
  return spmmd<ComplexD>(RYN_SPMMD_ARGUMENTS, 0, 0, 0);
}
// A nonzero size selects the block kernels, and `rows` and `columns` then count blocks, while
// `ldc` counts points.
RYN_CORE Int ryn_sparse_s_bsr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(float), Int a_layout, Int b_layout,
                                            Int size) {
  return spmmd<float>(RYN_SPMMD_ARGUMENTS, a_layout, b_layout, size);
}
RYN_CORE Int ryn_sparse_d_bsr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(double), Int a_layout, Int b_layout,
                                            Int size) {
  return spmmd<double>(RYN_SPMMD_ARGUMENTS, a_layout, b_layout, size);
}
RYN_CORE Int ryn_sparse_c_bsr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(ComplexF), Int a_layout, Int b_layout,
                                            Int size) {
  return spmmd<ComplexF>(RYN_SPMMD_ARGUMENTS, a_layout, b_layout, size);
}
RYN_CORE Int ryn_sparse_z_bsr_ng_n_spmmd_i4(RYN_SPARSE_SPMMD_DRIVER_PARAMETERS(ComplexD), Int a_layout, Int b_layout,
                                            Int size) {
  return spmmd<ComplexD>(RYN_SPMMD_ARGUMENTS, a_layout, b_layout, size);
}

}  // namespace ryn
