// What tests can see of the core's part in the Poisson solver, and of its screen and files.
#pragma once

#include <functional>
#include <string>

#include "frame/core/pde.h"
#include "standin/control.h"

namespace ryn::standin {

/// Runs in place of every pass, with the kernel's name after "ryn_pdepl_", until the next `reset`.
RYN_STANDIN_API void replace_passes(std::function<void(const std::string& name, pde::StageBlock& block)> pass);

/// What was shown since the last call. A catalog entry reads as its number, followed by its values.
RYN_STANDIN_API std::string take_screen();

/// Has files opened in this folder, not in the current one, until the next `reset`.
RYN_STANDIN_API void set_file_folder(const std::string& folder);

}  // namespace ryn::standin
