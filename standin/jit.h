// What tests can ask of the stand-in's generator of gemm kernels and its cache, and tell them.
#pragma once

#include <string>

#include "frame/core/jit.h"
#include "standin/control.h"

namespace ryn::standin {

struct JitSettings {
  Int status = jit_generated;     ///< What the generator answers. With any other, the kernel is the fallback itself.
  bool object_on_failure = true;  ///< Whether it hands out an object even then.
  Int foreign_kernels = 0;        ///< Added to the count of cached kernels.
  Int foreign_kernels_per_generation = 0;  ///< As if other threads cached that many while the generator runs.
  bool trace = false;                      ///< Record the calls; for one thread only.
};

RYN_STANDIN_API JitSettings& jit_settings();

/// The calls recorded since the last time, as words with a space after each.
RYN_STANDIN_API std::string take_jit_trace();

RYN_STANDIN_API Int live_jitters();

/// The object that the generator made last.
RYN_STANDIN_API Jitter* last_jitter();

/// Releases the nodes of the cache and their jitters. A test that has filled it calls this before it ends.
RYN_STANDIN_API void discard_jit_cache();

}  // namespace ryn::standin
