// The routines that create, edit, copy and delete a task, and the core's routines of the same names.
#include <algorithm>

#include "conv/task.h"
#include "frame/core/conv.h"
#include "frame/core/services.h"

namespace ryn::conv {
namespace {

// Manages the life of a convolution task record: a creating routine allocates one and fills it
// field by field, an edit changes one setting, and copy and delete also handle an optional
// attachment through the callbacks stored in the record. Shapes, strides, start and decimation are
// copied into arrays inside the record, so each of those pointer fields either points into its own
// record or is null. A nonzero status in the record makes edit and copy return that status at
// once. The mixed-case entries at the end do no work of their own and forward to the ryn_conv_
// functions.
constexpr Int record_alignment = 4096;

ConvTask* allocate_record() { return static_cast<ConvTask*>(ryn_serv_malloc(sizeof(ConvTask), record_alignment)); }

/// Copies the first entries of `values` into the task's own `array`, and returns the array.
Int* keep(const ConvTask& task, const Int* values, Int* array) {
  // The rank must already be stored, because it decides how many entries are read from the caller.
  // A rank of 9 copies only conv_highest_rank entries and a negative rank copies none, yet the
  // returned pointer is non-null either way.
  std::copy_n(values, stored_entries(task.rank), array);
  return array;
}

/// The same for an array that the task may lack.
Int* keep_if_given(const ConvTask& task, const Int* values, Int* array) {
  // Null is passed on rather than replaced, so the field itself records whether the array was
  // given.
  return values == nullptr ? nullptr : keep(task, values, array);
}

bool is_editable(Int id) {
  return id == conv_edit_method || id == conv_edit_kept_value || id == conv_edit_start || id == conv_edit_decimation ||
         id == conv_edit_internal_precision;
}

Int edit(ConvTask& task, Int id, const Int* value) {
  if (value == nullptr) return conv_status_null_pointer;
  if (id < 1 || id > conv_edit_highest_id) return conv_status_edit_id_out_of_range;
  // An id inside the numeric range but absent from the list gets its own status, distinct from the
  // out-of-range one.
  if (!is_editable(id)) return conv_status_edit_id_not_editable;
  switch (id) {
    case conv_edit_method: task.method = *value; break;
    case conv_edit_kept_value: task.kept_edit_value = *value; break;
    // Here the value is an array with an entry for each stored dimension, whereas the scalar
    // settings read a single Int.
    case conv_edit_start: task.start = keep(task, value, task.start_array); break;
    case conv_edit_decimation: task.decimation = keep(task, value, task.decimation_array); break;
    // Only conv_edit_internal_precision reaches the default, because is_editable has filtered the
    // rest. An id added there without a case here would overwrite the internal precision.
    default: task.internal_precision = *value; break;
  }
  return conv_status_ok;
}

}  // namespace
}  // namespace ryn::conv

namespace ryn {

using namespace conv;

RYN_API Int ryn_conv_avx_newtaskx(ConvTask** task_out, Int job, Int kept_argument, Int method, Int domain,
                                  Int precision, Int rank, const Int* xshape, const Int* yshape, const Int* zshape,
                                  const void* x, const Int* xstride) {
  // Null x and xstride are accepted, which ryn_conv_avx_newtask relies on. On any failure the
  // caller's task pointer stays unchanged.
  if (task_out == nullptr || xshape == nullptr || yshape == nullptr || zshape == nullptr) {
    return conv_status_null_pointer;
  }
  ConvTask* const task = allocate_record();
  if (task == nullptr) return conv_status_no_memory;
  task->job = job;
  task->kept_argument = kept_argument;
  task->method = method;
  task->domain = domain;
  // The rank has to be set before the keep calls below, which read it from the record to size
  // their copies.
  task->rank = rank;
  task->data_precision = precision;
  // Both precisions start equal; only an edit makes the internal one differ.
  task->internal_precision = precision;
  task->kept_edit_value = 0;
  task->start = nullptr;
  task->decimation = nullptr;
  task->xshape = keep(*task, xshape, task->xshape_array);
  task->yshape = keep(*task, yshape, task->yshape_array);
  task->zshape = keep(*task, zshape, task->zshape_array);
  task->xstride = keep_if_given(*task, xstride, task->xstride_array);
  task->executed = 0;
  task->attachment = nullptr;
  task->destroy = nullptr;
  task->copy = nullptr;
  // Only the address of x is stored, unlike the shapes and strides, whose entries are copied.
  task->x = x;
  task->status = conv_status_ok;
  *task_out = task;
  return conv_status_ok;
}

RYN_API Int ryn_conv_avx_newtask(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                                 Int rank, const Int* xshape, const Int* yshape, const Int* zshape) {
  return ryn_conv_avx_newtaskx(task, job, kept_argument, method, domain, precision, rank, xshape, yshape, zshape,
                               nullptr, nullptr);
}

/// A failed edit leaves the task usable; any edit that passes the status test forgets the execution.
RYN_API Int ryn_conv_avx_edittask(ConvTask* task, Int id, const Int* value) {
  if (task == nullptr) return conv_status_null_pointer;
  if (const Int status = conv_task_get_status(*task)) return status;
  const Int status = edit(*task, id, value);
  task->executed = 0;
  return status;
}

/// An attachment that cannot be duplicated, also for want of a copy callback, leaves no copy behind.
RYN_API Int ryn_conv_avx_copytask(ConvTask** copy_out, const ConvTask* source) {
  if (copy_out == nullptr || source == nullptr) return conv_status_null_pointer;
  if (const Int status = conv_task_get_status(*source)) return status;
  ConvTask* const copy = allocate_record();
  if (copy == nullptr) return conv_status_no_memory;
  copy->status = conv_status_ok;
  copy->job = source->job;
  copy->kept_argument = source->kept_argument;
  copy->method = source->method;
  copy->kept_edit_value = source->kept_edit_value;
  copy->domain = source->domain;
  copy->data_precision = source->data_precision;
  copy->internal_precision = source->internal_precision;
  copy->rank = source->rank;
  // Each array is copied into the new record instead of taking over the source's pointer, which
  // would dangle once the source is deleted.
  copy->start = keep_if_given(*copy, source->start, copy->start_array);
  copy->decimation = keep_if_given(*copy, source->decimation, copy->decimation_array);
  copy->xshape = keep_if_given(*copy, source->xshape, copy->xshape_array);
  copy->yshape = keep_if_given(*copy, source->yshape, copy->yshape_array);
  copy->zshape = keep_if_given(*copy, source->zshape, copy->zshape_array);
  copy->xstride = keep_if_given(*copy, source->xstride, copy->xstride_array);
  copy->x = source->x;
  copy->destroy = source->destroy;
  copy->copy = source->copy;
  copy->executed = source->executed;
  copy->attachment = source->attachment;
  // The field first holds the source's attachment, and the callback receives its address so that
  // it can put a duplicate there. Without an attachment no callback is needed; a nonzero result
  // counts as failure.
  if (copy->attachment != nullptr &&
      (copy->copy == nullptr || copy->copy(copy, &copy->attachment, source->attachment) != 0)) {
    // Only the new record is freed here, as the attachment may still be the one the source uses.
    ryn_serv_free(copy);
    return conv_status_attachment_copy_failed;
  }
  *copy_out = copy;
  return conv_status_ok;
}

/// Releases everything even when the attachment's destroy callback fails or is missing, which it reports.
RYN_API Int ryn_conv_avx_deletetask(ConvTask** task_ptr) {
  if (task_ptr == nullptr) return conv_status_null_pointer;
  ConvTask* const task = *task_ptr;
  // Deleting through a pointer that is already null succeeds, so a repeated call with the same
  // variable does nothing.
  if (task == nullptr) return conv_status_ok;
  Int status = conv_status_ok;
  if (task->attachment != nullptr) {
    if (task->destroy == nullptr || task->destroy(task, task->attachment) != 0) {
      status = conv_status_attachment_destroy_failed;
    }
    // The attachment block itself is freed here after the callback, so the callback must not free
    // it, and the block must be one that ryn_serv_free accepts.
    ryn_serv_free(task->attachment);
    task->attachment = nullptr;
  }
  ryn_serv_free(task);
  *task_ptr = nullptr;
  return status;
}

RYN_API Int ryn_conv_avx_NewTaskX(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                                  Int rank, const Int* xshape, const Int* yshape, const Int* zshape, const void* x,
                                  const Int* xstride) {
  return ryn_conv_newtaskx(task, job, kept_argument, method, domain, precision, rank, xshape, yshape, zshape, x,
                           xstride);
}

RYN_API Int ryn_conv_avx_NewTask(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                                 Int rank, const Int* xshape, const Int* yshape, const Int* zshape) {
  return ryn_conv_newtask(task, job, kept_argument, method, domain, precision, rank, xshape, yshape, zshape);
}

RYN_API Int ryn_conv_avx_EditTask(ConvTask* task, Int id, const Int* value) {
  return ryn_conv_edittask(task, id, value);
}

RYN_API Int ryn_conv_avx_CopyTask(ConvTask** copy, const ConvTask* source) { return ryn_conv_copytask(copy, source); }

RYN_API Int ryn_conv_avx_DeleteTask(ConvTask** task) { return ryn_conv_deletetask(task); }

RYN_API Int ryn_conv_avx_Exec(ConvTask* task, const void* x, const Int* xstride, const void* y, const Int* ystride,
                              void* z, const Int* zstride) {
  return ryn_conv_exec(task, x, xstride, y, ystride, z, zstride);
}

RYN_API Int ryn_conv_avx_ExecX(ConvTask* task, const void* y, const Int* ystride, void* z, const Int* zstride) {
  return ryn_conv_execx(task, y, ystride, z, zstride);
}

}  // namespace ryn
