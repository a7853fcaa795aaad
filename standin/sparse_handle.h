// What tests can ask of the stand-in's routines behind the sparse matrix handle, and tell them.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "standin/control.h"

namespace ryn::standin {

/// How the routines answer. Change it only while no routine of the library is running.
struct SparseSettings {
  Int analysis_status = 0;      ///< What the analysis routines return.
  Int accept = 1;               ///< What they set the accepted flag of a hint to.
  Int transpose_status = 0;     ///< Nonzero: the transposition builds nothing and returns this.
  Int block_change = -1;        ///< What the change of block size answers; on 0 it hands out a copy of its source.
  Int driver_status = 0;        ///< Nonzero: the product drivers return this and hand back nothing.
  bool no_row_pointer = false;  ///< The spmm drivers hand back no row pointer, and succeed.
};

RYN_STANDIN_API SparseSettings& sparse_settings();

/// A call of one of these routines: its name without the type letter and the suffix, and its integer and pointer
/// arguments in order, pointers as integers. The drivers record the dimensions, the bases, layouts and the request.
struct SparseCall {
  std::string routine;
  std::vector<std::int64_t> arguments;
};

/// The calls since the last time.
RYN_STANDIN_API std::vector<SparseCall> take_sparse_calls();

}  // namespace ryn::standin
