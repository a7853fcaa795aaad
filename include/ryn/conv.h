// Convolution and correlation tasks of rank 1 to 7.
//
// A task describes one problem: job, method, data domain and precisions, the shapes of x, y and z, and optionally a
// fixed x, a window of the full result and an object of the core. The core creates, edits, copies, executes and
// deletes tasks through the routines below. Every routine returns a status: 0, or one of the negative codes listed
// here.
#pragma once

#include <cstddef>

#include "ryn/types.h"

namespace ryn {

// The statuses of tasks and of the kernels that execute them.
inline constexpr Int conv_status_ok = 0;
inline constexpr Int conv_status_no_memory = -4;  ///< The task record could not be allocated.
inline constexpr Int conv_status_null_pointer = -5;
inline constexpr Int conv_status_bad_precision_mix = -2000;  ///< One dimension, double data computed in single.
inline constexpr Int conv_status_no_work_memory = -2001;
inline constexpr Int conv_status_edit_id_out_of_range = -2211;
inline constexpr Int conv_status_edit_id_not_editable = -2212;
inline constexpr Int conv_status_attachment_copy_failed = -2230;
inline constexpr Int conv_status_attachment_destroy_failed = -2240;
inline constexpr Int conv_status_bad_rank = -2301;
inline constexpr Int conv_status_bad_start = -2302;
inline constexpr Int conv_status_bad_decimation = -2303;  ///< Below 1, or a window that ends beyond the full result.
inline constexpr Int conv_status_bad_xshape = -2311;
inline constexpr Int conv_status_bad_yshape = -2312;
inline constexpr Int conv_status_bad_zshape = -2313;
inline constexpr Int conv_status_bad_zstride = -2323;
inline constexpr Int conv_status_null_x = -2331;
inline constexpr Int conv_status_null_y = -2332;
inline constexpr Int conv_status_null_z = -2333;
inline constexpr Int conv_status_transform_failed = -2800;

/// The most dimensions a task can store.
inline constexpr Int conv_highest_rank = 7;

// What `ryn_conv_avx_edittask` can change; the other ids from 1 to 19 are valid but not editable.
inline constexpr Int conv_edit_method = 3;
inline constexpr Int conv_edit_kept_value = 4;
inline constexpr Int conv_edit_start = 5;
inline constexpr Int conv_edit_decimation = 6;
inline constexpr Int conv_edit_internal_precision = 9;
inline constexpr Int conv_edit_highest_id = 19;

// The values of the task's fields that mean something; every other value means the alternative.
inline constexpr Int conv_job_convolution = 1;   ///< Any other job correlates.
inline constexpr Int conv_job_correlation = 2;   ///< The only other job with a default start of its own.
inline constexpr Int conv_method_direct = 1;     ///< Any other method transforms.
inline constexpr Int conv_domain_complex = 2;    ///< Any other domain is real.
inline constexpr Int conv_precision_single = 1;  ///< Any other precision is double.

struct ConvTask;

/// Releases the core's object hung on a task; 0 on success.
using ConvDestroyCallback = Int (*)(ConvTask* task, void* attachment);

/// Duplicates the core's object for a copy of a task, and stores it at `copy_attachment`; 0 on success.
using ConvCopyCallback = Int (*)(ConvTask* copy, void** copy_attachment, void* attachment);

/// A task, in one block of the core. The core places the attachment and its callbacks by their offsets, so the layout
/// is fixed. The array fields are null or point at the arrays of the same record; `x` belongs to the caller.
struct ConvTask {
  Int reserved_a[2];
  Int status;  ///< 0 while the task is usable; else the status of its failed execution, for good.
  Int reserved_b;
  Int job;
  Int kept_argument;  ///< Stored and copied, not read.
  Int method;
  Int kept_edit_value;  ///< Likewise.
  Int* start;
  Int* decimation;
  Int domain;
  Int data_precision;
  Int internal_precision;
  Int rank;  ///< As created; the arrays hold no more than seven entries of it.
  Int* xshape;
  Int* yshape;
  Int* zshape;
  Int* xstride;
  Int reserved_c[2];
  const void* x;
  Int reserved_d[2];
  Int start_array[conv_highest_rank];
  Int decimation_array[conv_highest_rank];
  Int xshape_array[conv_highest_rank];
  Int yshape_array[conv_highest_rank];
  Int zshape_array[conv_highest_rank];
  Int xstride_array[conv_highest_rank];
  Int reserved_e[14];
  Int executed;  ///< 1 once an execution has passed its status test since creation or the last edit.
  void* attachment;
  ConvDestroyCallback destroy;
  ConvCopyCallback copy;
};

static_assert(sizeof(void*) != 4 ||
              (sizeof(ConvTask) == 332 && offsetof(ConvTask, status) == 8 && offsetof(ConvTask, job) == 16 &&
               offsetof(ConvTask, start) == 32 && offsetof(ConvTask, domain) == 40 && offsetof(ConvTask, rank) == 52 &&
               offsetof(ConvTask, xstride) == 68 && offsetof(ConvTask, x) == 80 &&
               offsetof(ConvTask, start_array) == 92 && offsetof(ConvTask, xstride_array) == 232 &&
               offsetof(ConvTask, executed) == 316 && offsetof(ConvTask, attachment) == 320 &&
               offsetof(ConvTask, copy) == 328));

/// Creates a task with a fixed first operand `x` (may be null) of strides `xstride` (null: dense). The shapes hold
/// `rank` entries each; nothing is checked before execution.
RYN_API Int ryn_conv_avx_newtaskx(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                                  Int rank, const Int* xshape, const Int* yshape, const Int* zshape, const void* x,
                                  const Int* xstride);
/// The same without a fixed operand.
RYN_API Int ryn_conv_avx_newtask(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                                 Int rank, const Int* xshape, const Int* yshape, const Int* zshape);

/// Changes the field that `id` names to the value at `value` (one integer, or `rank` of them for start and decimation).
RYN_API Int ryn_conv_avx_edittask(ConvTask* task, Int id, const Int* value);

/// Stores a copy of `source`, with its own arrays, its own copy of the attachment and the same x, in `*copy`.
RYN_API Int ryn_conv_avx_copytask(ConvTask** copy, const ConvTask* source);

/// Releases the task in `*task` with its attachment, and stores null there.
RYN_API Int ryn_conv_avx_deletetask(ConvTask** task);

/// Computes the task's window of the convolution or correlation of x and y into z. A null stride array means dense
/// storage, dimension 0 fastest. The status is also stored in the task.
RYN_API Int ryn_conv_avx_exec(ConvTask* task, const void* x, const Int* xstride, const void* y, const Int* ystride,
                              void* z, const Int* zstride);
/// The same with the task's own x and x strides.
RYN_API Int ryn_conv_avx_execx(ConvTask* task, const void* y, const Int* ystride, void* z, const Int* zstride);

// The core's task routines of the same names, reached through this library.
RYN_API Int ryn_conv_avx_NewTaskX(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                                  Int rank, const Int* xshape, const Int* yshape, const Int* zshape, const void* x,
                                  const Int* xstride);
RYN_API Int ryn_conv_avx_NewTask(ConvTask** task, Int job, Int kept_argument, Int method, Int domain, Int precision,
                                 Int rank, const Int* xshape, const Int* yshape, const Int* zshape);
RYN_API Int ryn_conv_avx_EditTask(ConvTask* task, Int id, const Int* value);
RYN_API Int ryn_conv_avx_CopyTask(ConvTask** copy, const ConvTask* source);
RYN_API Int ryn_conv_avx_DeleteTask(ConvTask** task);
RYN_API Int ryn_conv_avx_Exec(ConvTask* task, const void* x, const Int* xstride, const void* y, const Int* ystride,
                              void* z, const Int* zstride);
RYN_API Int ryn_conv_avx_ExecX(ConvTask* task, const void* y, const Int* ystride, void* z, const Int* zstride);

}  // namespace ryn
