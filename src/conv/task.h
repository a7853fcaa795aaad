// What the task routines and the execution share of the task record.
#pragma once

#include <algorithm>
#include <utility>

#include "ryn/conv.h"

namespace ryn::conv {

inline Int conv_task_get_status(const ConvTask& task) { return task.status; }

/// Stores `status` and returns the one before.
inline Int conv_task_set_status(ConvTask& task, Int status) { return std::exchange(task.status, status); }

/// Returns the status, and marks a usable task as executed.
inline Int conv_task_mark_executed(ConvTask& task) {
  if (task.status == conv_status_ok) task.executed = 1;
  return task.status;
}

/// How many entries of each array belong to the task. A rank beyond the arrays is kept as given, for the kernel
/// entries to refuse; its arrays are filled no further than they reach.
inline Int stored_entries(Int rank) { return std::clamp(rank, 0, conv_highest_rank); }

}  // namespace ryn::conv
