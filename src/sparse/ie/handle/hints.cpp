// Hints announce the operations a matrix will be used for; optimize lets the core analyse the matrix for each of them
// once, after making the copies and transposed stores that the memory hint allows.
#include <initializer_list>

#include "frame/core/sparse_handle.h"
#include "ryn/sparse_handle.h"
#include "sparse/ie/handle/lifecycle.h"

namespace ryn::sparse {
namespace {

/// The analysis of each kind, for CSR and for BSR handles; COO and CSC handles have none.
struct Analyses {
  AnalysisRoutine csr;
  AnalysisRoutine bsr;
};

// Rows are indexed by the numeric value of HintKind, so their order must follow that enum. A null
// entry marks a kind that has no analysis for that format, and add_hint turns it into
// not_supported.
constexpr Analyses analyses[hint_kinds] = {
    {ryn_sparse_optimize_csr_trsv_i4, ryn_sparse_optimize_bsr_trsv_i4},
    {nullptr, ryn_sparse_optimize_bsr_trsm_i4},
    {ryn_sparse_optimize_csr_mv_i4, ryn_sparse_optimize_bsr_mv_i4},
    {ryn_sparse_optimize_csr_dotmv_i4, nullptr},
    {ryn_sparse_optimize_csr_mm_i4, ryn_sparse_optimize_bsr_mm_i4},
    {ryn_sparse_optimize_csr_symgs_i4, nullptr},
    {ryn_sparse_optimize_csr_lu_smoother_i4, ryn_sparse_optimize_bsr_lu_smoother_i4},
};

// Picks the row by kind and the column by format. Any format other than CSR and BSR yields null,
// just like an empty table entry, so the caller needs a single test.
AnalysisRoutine analysis_of(HintKind kind, const Handle* handle) {
  const auto& routines = analyses[static_cast<int>(kind)];
  if (handle->format == static_cast<Int>(Format::csr)) return routines.csr;
  if (handle->format == static_cast<Int>(Format::bsr)) return routines.bsr;
  return nullptr;
}

/// What a new hint records, besides its routine.
struct HintArguments {
  Int op;
  Int type;
  Int fill;
  Int diag;
  Int expected_calls;
  Int dense_layout = 0;
  Int dense_columns = 0;
};

/// Whether an analysed hint makes a new one redundant. Layout and dense columns are not compared.
bool same_hint(const OperationHint& old, const HintArguments& hint) {
  // A different operation or matrix type needs its own analysis. After that, only the descriptor
  // fields listed for the type count: two general hints match even if their fill and diag differ,
  // while two triangular ones must agree on both.
  if (old.operation != hint.op || old.type != hint.type) return false;
  switch (MatrixType{hint.type}) {
    case MatrixType::diagonal: return old.diag == hint.diag;
    case MatrixType::block_triangular: return old.fill == hint.fill;
    case MatrixType::symmetric:
    case MatrixType::hermitian:
    case MatrixType::triangular: return old.fill == hint.fill && old.diag == hint.diag;
    default: return true;
  }
}

// Walks the list of one kind that analyse_pending fills. Hints that are still pending are not on
// it, so two identical calls before optimize queue two records, while a repeat after a successful
// analysis queues none.
bool analysed_already(const Handle* handle, HintKind kind, const HintArguments& hint) {
  for (const OperationHint* old = handle->analysed[static_cast<int>(kind)]; old != nullptr; old = old->analysed_link) {
    if (same_hint(*old, hint)) return true;
  }
  return false;
}

/// The last steps of every setter: the duplicate search, the routine, and the new pending hint.
Status add_hint(Handle* handle, HintKind kind, const HintArguments& hint) {
  const AnalysisRoutine routine = analysis_of(kind, handle);
  // A repeated hint is a success without a new record, and this also drops its expected_calls,
  // which same_hint does not compare.
  if (analysed_already(handle, kind, hint)) return Status::success;
  if (routine == nullptr) return Status::not_supported;
  auto* record = new_record<OperationHint>();
  if (record == nullptr) return Status::allocation_failed;
  record->operation = hint.op;
  record->type = hint.type;
  record->fill = hint.fill;
  record->diag = hint.diag;
  record->expected_calls = hint.expected_calls;
  record->dense_layout = hint.dense_layout;
  record->dense_columns = hint.dense_columns;
  record->routine = routine;
  // The record remembers the address of the list head for its kind, so analyse_pending can file it
  // without knowing the kind. That address lies inside the handle, which must therefore stay where
  // it is while hints exist.
  record->list_head = &handle->analysed[static_cast<int>(kind)];
  // New hints go to the front, so handle->pending is the newest one. prepare_copies relies on this
  // when it reads the type of the head.
  record->pending_link = handle->pending;
  handle->pending = record;
  return Status::success;
}

/// Whether the primary store is square; a missing store is reported first.
Status check_square(const Handle* handle) {
  if (handle->primary == nullptr) return Status::internal_error;
  // COO keeps its dimensions in a store of another type, so the format has to be tested before
  // either accessor is used.
  const bool coo = handle->format == static_cast<Int>(Format::coo);
  const Int rows = coo ? handle->coo()->rows : handle->store()->rows;
  const Int columns = coo ? handle->coo()->columns : handle->store()->columns;
  return rows == columns ? Status::success : Status::invalid_value;
}

bool has_dense_operand(HintKind kind) { return kind == HintKind::mm || kind == HintKind::sm; }
bool is_solve(HintKind kind) { return kind == HintKind::sv || kind == HintKind::sm; }

// Shared path of the setters except the LU smoother one. Argument errors are reported before
// unsupported combinations: a solve hint of type general with expected_calls 0 gets invalid_value,
// not not_supported.
Int set_hint(HintKind kind, Handle* handle, const HintArguments& hint) {
  if (handle == nullptr) return code_of(Status::null_pointer);
  if (!valid_operation(hint.op) || !valid_descriptor(hint.type, hint.fill, hint.diag)) {
    return code_of(Status::invalid_value);
  }
  // Layout and column count are checked for mm and sm alone; the setters of the other kinds leave
  // both at 0, which this test would refuse for the column count.
  if (has_dense_operand(kind)) {
    const bool layout_valid =
        hint.dense_layout == code_of(Layout::row_major) || hint.dense_layout == code_of(Layout::column_major);
    if (!layout_valid || hint.dense_columns <= 0) return code_of(Status::invalid_value);
  }
  if (hint.expected_calls <= 0) return code_of(Status::invalid_value);
  if (is_solve(kind)) {
    if (hint.type == code_of(MatrixType::general)) return code_of(Status::not_supported);
    // Only the solves look at the primary store here. For the other kinds a missing store goes
    // unnoticed until optimize returns internal_error.
    if (const Status status = check_square(handle); status != Status::success) return code_of(status);
  }
  return code_of(add_hint(handle, kind, hint));
}

Int set_lu_smoother_hint(Handle* handle, const HintArguments& hint) {
  if (handle == nullptr) return code_of(Status::null_pointer);
  // The data type is tested before the arguments, so a complex handle gets not_supported even when
  // the operation or the call count is invalid too.
  if (handle->data_type == static_cast<Int>(DataType::z) || handle->data_type == static_cast<Int>(DataType::c)) {
    return code_of(Status::not_supported);
  }
  if (!valid_operation(hint.op) || !valid_descriptor(hint.type, hint.fill, hint.diag) || hint.expected_calls <= 0) {
    return code_of(Status::invalid_value);
  }
  // Valid but unsupported values end here. What passes has one fixed operation and type, so
  // same_hint makes any later call redundant once one such hint has been analysed.
  if (hint.op != code_of(Operation::none) || hint.type != code_of(MatrixType::general)) {
    return code_of(Status::not_supported);
  }
  return code_of(add_hint(handle, HintKind::lu_smoother, hint));
}

// A range test: it relies on the formats numbered from csr to bsr being the ones held in a
// MatrixStore. Code that touches MatrixStore fields of the primary store must ask this first.
bool has_matrix_store(const Handle* handle) {
  return handle->format >= static_cast<Int>(Format::csr) && handle->format <= static_cast<Int>(Format::bsr);
}

/// Gives a store a zeroed optimisation record when it has none.
Status attach_optimisation_record(MatrixStore* store) {
  // A null store counts as success because optimize also passes the transposed store, which may
  // not exist. An existing record is kept, so a second optimize does not discard earlier analyses.
  if (store == nullptr || store->optimisation != nullptr) return Status::success;
  store->optimisation = new_record<OptimisationRecord>();
  return store->optimisation == nullptr ? Status::allocation_failed : Status::success;
}

/// With copies allowed: a copy of the caller's arrays, then the transposed stores the pending hints will need. The
/// statuses of the core are not read.
void prepare_copies(Handle* handle) {
  const MatrixStore* store = handle->store();
  if (has_matrix_store(handle) && store->owns_arrays == 0) {
    // Arrays with separate row starts and ends are copied in any case. Three-array storage is
    // copied only if some hint uses the matrix untransposed; when all hints are transposed, the
    // stores made below serve them instead.
    bool copy = store->three_arrays == 0;
    for (const OperationHint* hint = handle->pending; hint != nullptr; hint = hint->pending_link) {
      copy = copy || hint->operation == code_of(Operation::none);
    }
    if (copy) ryn_sparse_copy_sparse_matrix_i4(handle);
  }
  if (handle->memory_hint != code_of(MemoryHint::copies)) return;
  // Reads the head without a null test, so the pending list must not be empty; optimize checks
  // that before calling.
  const Int newest_type = handle->pending->type;
  if (newest_type == code_of(MatrixType::symmetric) || newest_type == code_of(MatrixType::hermitian)) return;
  // Covers the whole list, including hints analysed by an earlier optimize, because these stay
  // linked in it.
  for (const OperationHint* hint = handle->pending; hint != nullptr; hint = hint->pending_link) {
    if (hint->operation != code_of(Operation::none)) ryn_sparse_transposeMatrix_i4(handle, hint->operation);
  }
}

/// Runs the analysis of every hint not yet analysed, newest first, and files those the core accepted.
void analyse_pending(Handle* handle, InspectorWork* work) {
  for (OperationHint* hint = handle->pending; hint != nullptr; hint = hint->pending_link) {
    // Analysed hints remain in the pending list, so this flag is what keeps a second optimize from
    // running them again.
    if (hint->done != 0) continue;
    // Both a zero return and the accepted flag are required. A hint that fails either test stays
    // off the analysed list but is still marked done, so later calls do not retry it.
    if (hint->routine(handle, hint, work) == 0 && hint->accepted != 0) {
      // Pushing to the front reverses the order. Hints h1, h2, h3 of one kind are pending as h3,
      // h2, h1 and end up filed as h1, h2, h3. The two lists use separate links, so one record can
      // be on both.
      hint->analysed_link = *hint->list_head;
      *hint->list_head = hint;
    }
    hint->done = 1;
  }
}

// Accepts a partly built work record, as optimize passes one when the second allocation fails. The
// inner arrays go first because their addresses are stored in the record freed after them.
void free_work(InspectorWork* work) {
  if (work == nullptr) return;
  if (work->arrays != nullptr) {
    for (auto& array : work->arrays->arrays) free_and_clear(array);
    ryn_serv_free(work->arrays);
  }
  ryn_serv_free(work);
}

Status optimize(Handle* handle) {
  if (handle == nullptr) return Status::null_pointer;
  if (handle->primary == nullptr) return Status::internal_error;
  auto* work = new_record<InspectorWork>();
  if (work != nullptr) work->arrays = new_record<InspectorArrays>();
  if (work == nullptr || work->arrays == nullptr) {
    free_work(work);
    return Status::allocation_failed;
  }
  handle->state = optimized_state;
  // A COO store has no word for an optimisation record.
  if (has_matrix_store(handle)) {
    // The records are attached before any routine runs, so the analyses find one on the primary
    // store and on a transposed store that already exists.
    for (MatrixStore* store : {handle->store(), handle->transposed}) {
      if (attach_optimisation_record(store) != Status::success) {
        free_work(work);
        return Status::allocation_failed;
      }
    }
  }
  // Copies and transposed stores must be in place before the analysis, which works on the handle's
  // stores. The test for pending hints protects the read of the list head in prepare_copies.
  if (handle->memory_hint == code_of(MemoryHint::copies) && handle->pending != nullptr) prepare_copies(handle);
  // Rejected hints do not show in the result: optimize returns success once its own allocations
  // have worked.
  analyse_pending(handle, work);
  free_work(work);
  return Status::success;
}

Status set_qr_hint(Handle* handle, Int hint) {
  if (handle == nullptr) return Status::null_pointer;
  // The record is made on the first call and reused afterwards, so repeated hints do not lose the
  // state it holds.
  if (handle->qr == nullptr) {
    handle->qr = new_record<QrState>();
    if (handle->qr == nullptr) return Status::allocation_failed;
  }
  // Zero sets the flag. Any other value is accepted and leaves the flag as it was.
  if (hint == 0) handle->qr->no_pivoting = 1;
  return Status::success;
}

}  // namespace
}  // namespace ryn::sparse

using namespace ryn;
using namespace ryn::sparse;

RYN_API Int ryn_sparse_set_mv_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int expected_calls) {
  return set_hint(HintKind::mv, handle, {op, type, fill, diag, expected_calls});
}
RYN_API Int ryn_sparse_set_dotmv_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int expected_calls) {
  return set_hint(HintKind::dotmv, handle, {op, type, fill, diag, expected_calls});
}
RYN_API Int ryn_sparse_set_mm_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int dense_layout, Int dense_columns,
                                          Int expected_calls) {
  // The braces follow the field order of HintArguments, where expected_calls precedes the dense
  // fields, unlike the parameter list. All are Int, so a swap would compile unnoticed.
  return set_hint(HintKind::mm, handle, {op, type, fill, diag, expected_calls, dense_layout, dense_columns});
}
RYN_API Int ryn_sparse_set_sv_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int expected_calls) {
  return set_hint(HintKind::sv, handle, {op, type, fill, diag, expected_calls});
}
RYN_API Int ryn_sparse_set_sm_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int dense_layout, Int dense_columns,
                                          Int expected_calls) {
  return set_hint(HintKind::sm, handle, {op, type, fill, diag, expected_calls, dense_layout, dense_columns});
}
RYN_API Int ryn_sparse_set_symgs_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int expected_calls) {
  return set_hint(HintKind::symgs, handle, {op, type, fill, diag, expected_calls});
}
RYN_API Int ryn_sparse_set_lu_smoother_hint_i4_avx(RYN_SPARSE_HINT_PARAMETERS, Int expected_calls) {
  return set_lu_smoother_hint(handle, {op, type, fill, diag, expected_calls});
}

RYN_API Int ryn_sparse_set_memory_hint_i4_avx(Handle* handle, Int hint) {
  if (handle == nullptr) return code_of(Status::null_pointer);
  if (hint != code_of(MemoryHint::copies) && hint != code_of(MemoryHint::no_copies)) {
    return code_of(Status::invalid_value);
  }
  // Only stored here; it takes effect at the next optimize. A refused value leaves the earlier
  // setting in place.
  handle->memory_hint = hint;
  return code_of(Status::success);
}

RYN_API Int ryn_sparse_set_qr_hint_i4_avx(Handle* handle, Int hint) { return code_of(set_qr_hint(handle, hint)); }

RYN_API Int ryn_sparse_optimize_i4_avx(Handle* handle) { return code_of(optimize(handle)); }
