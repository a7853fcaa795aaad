// The work memory of a computation: in the routine's own frame while it is small, and otherwise allocated.
#pragma once

#include <cstddef>

#include "common/scratch.h"
#include "dft/core/memory.h"

namespace ryn::dft {

/// 16 KiB of the stack, handed out from page boundaries.
class StackArea {
 public:
  /// Null unless the block ends below the end of the area.
  void* take(CheckedSize bytes) {
    if ((bytes + used_).value() >= capacity) return nullptr;
    std::byte* const block = align_up(storage_, page_alignment) + used_;
    used_ += round_up<std::size_t>(bytes.value(), page_alignment);
    return block;
  }

 private:
  static constexpr std::size_t capacity = 16384;

  std::size_t used_ = 0;
  std::byte storage_[capacity + page_alignment];
};

/// Uninitialised elements for the length of a scope. False if there was no memory; an array of none is null, but true.
///
/// `workspace` is the cursor that the compute routine was given. Threads that run side by side cannot share it and pass
/// none. Without a cursor the block comes from the core's heap, whatever the mode of the memory table.
template <class T>
class WorkArray {
 public:
  explicit WorkArray(CheckedSize count, void* workspace = nullptr) { allocate(count, page_alignment, workspace); }

  /// In `area` if it fits. `alignment` is that of an allocated block.
  WorkArray(StackArea& area, CheckedSize count, void* workspace = nullptr, Int alignment = page_alignment) {
    if (count.value() != 0) data_ = static_cast<T*>(area.take(bytes_of<T>(count)));
    if (data_ == nullptr) allocate(count, alignment, workspace);
  }

  explicit operator bool() const { return !refused_; }
  T* data() const { return data_; }

 private:
  void allocate(CheckedSize count, Int alignment, void* workspace) {
    if (count.value() == 0) return;
    if (workspace != nullptr) {
      from_table_ = work_block<T>(count, alignment, &workspace);
      data_ = from_table_.get();
    } else {
      from_heap_ = Scratch<T>(count, alignment);
      data_ = from_heap_.data();
    }
    refused_ = data_ == nullptr;
  }

  T* data_ = nullptr;
  bool refused_ = false;
  WorkBlock<T> from_table_;
  Scratch<T> from_heap_;
};

}  // namespace ryn::dft
