// What tests can ask of the stand-in core's transform services.
#pragma once

#include <string>
#include <vector>

#include "ryn/dft_descriptor.h"
#include "standin/control.h"

namespace ryn::standin {

/// The thread counts of the services table are `settings().threads`.
struct DftSettings {
  bool rules_enabled = true;  ///< Let the library hold small transforms to fewer threads.
  bool force_one_thread = false;
  bool shares_in_turn = false;  ///< Run the shares of a legacy transform one after the other, on the caller's thread.
  bool declines_four_step_children = false;  ///< Leave the children of the four-step method to later nodes.
  Int verbose = 0;
};

RYN_STANDIN_API DftSettings& dft_settings();

/// Fills the services table that `descriptor` points to, as the core does before its first commit.
RYN_STANDIN_API void serve(const dft::Descriptor& descriptor);

/// Chains a record for each further dimension of a descriptor whose values are published, and commits it through one of
/// the library's legacy cores. The first record carries the scales. On failure the descriptor is left released.
RYN_STANDIN_API Int commit_chain(dft::Descriptor& descriptor, Int (*core)(dft::Descriptor*));

/// The double-precision radix-2 table for 2^order points, from the start of its twiddles: stage twiddles up to order
/// 14, indexed ones above. It has no lists for the bit reversal, which this library does not read.
RYN_STANDIN_API std::vector<ComplexD> radix2_table(int order);

/// The last line printed in verbose mode, or empty. Reading clears it.
RYN_STANDIN_API std::string take_verbose_line();

}  // namespace ryn::standin
