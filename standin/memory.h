// The heap behind every allocator of the stand-in.
#pragma once

#include <cstddef>

#include "ryn/types.h"

namespace ryn::standin {

/// The pairs of allocation and release routines, whose blocks must not be mixed.
enum class Allocator { allocate, malloc, qpo };

/// Returns an aligned block, or null if there is no memory or a test has asked for a refusal.
void* allocate(Allocator allocator, std::size_t bytes, Int alignment);

void release(Allocator allocator, void* block);

}  // namespace ryn::standin
