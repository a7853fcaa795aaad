// The head of every transform: the checks of its arguments, and its work buffer.
#pragma once

#include "common/sizes.h"
#include "qpo/util/memory.h"

namespace ryn::qpo {

inline bool is_null(const void* data) { return data == nullptr; }

template <class R>
bool is_null(Split<R> data) {
  return data.re == nullptr || data.im == nullptr;
}

/// Checks the arguments of a transform, then returns run(work) with the caller's work buffer or with one of its own,
/// as an aligned array of `Work`.
template <class Work, class From, class To, class Context, class Run>
Status checked_transform(Int kind, From source, To destination, const Context* context, void* work, Run run) {
  if (context == nullptr) return qpo_status_null_pointer;
  if (context->kind != kind) return qpo_status_wrong_context;
  if (is_null(source) || is_null(destination)) return qpo_status_null_pointer;
  OwnedBlock<> own;
  if (work == nullptr && context->work_bytes > 0) {
    own.reset(qpo_malloc<std::byte>(context->work_bytes));
    if (!own) return qpo_status_no_memory;
    work = own.get();
  }
  return run(static_cast<Work*>(align_up(work, block_alignment)));
}

}  // namespace ryn::qpo
