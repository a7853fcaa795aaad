// What tests can ask of the stand-in core's transform services.
#pragma once

#include <string>

#include "ryn/dft_descriptor.h"
#include "standin/control.h"

namespace ryn::standin {

/// The thread counts of the services table are `settings().threads`.
struct DftSettings {
  bool rules_enabled = true;  ///< Let the library hold small transforms to fewer threads.
  bool force_one_thread = false;
  Int verbose = 0;
};

RYN_STANDIN_API DftSettings& dft_settings();

/// Fills the services table that `descriptor` points to, as the core does before its first commit.
RYN_STANDIN_API void serve(const dft::Descriptor& descriptor);

/// The last line printed in verbose mode, or empty. Reading clears it.
RYN_STANDIN_API std::string take_verbose_line();

}  // namespace ryn::standin
