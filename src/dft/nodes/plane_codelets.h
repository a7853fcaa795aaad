// The plan of the two-dimensional codelet node.
#pragma once

#include "dft/nodes/child.h"

namespace ryn::dft {

struct CodeletAxis {
  Int length;
  QpoContext<float, qpo::Kind::interleaved> context;  ///< None for 8, 16, 32 and 64 points, which have codelets.
};

struct CodeletPlan {
  CodeletAxis row;
  CodeletAxis column;
  Index in_stride;  ///< From row to row.
  Index out_stride;
  std::size_t work_bytes;
};

}  // namespace ryn::dft
