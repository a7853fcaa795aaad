// The six integers that steer a format converter. ryn/spblas/convert.h says what each converter makes of them.
#pragma once

#include "ryn/types.h"

namespace ryn::classic {

/// A view, so that an entry that a converter does not need is not read.
struct Job {
  const Int* entries;

  Int direction() const { return entries[0]; }
  bool from_csr() const { return direction() == 0; }
  Int csr_base() const { return entries[1]; }
  Int other_base() const { return entries[2]; }
  Int selection() const { return entries[3]; }
  Int capacity() const { return entries[4]; }
  Int output() const { return entries[5]; }
};

/// The status of a converter whose result exceeds the capacity.
inline constexpr Int no_room = 1;

}  // namespace ryn::classic
