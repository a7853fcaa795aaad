// The parameters of the floating-point formats, as the core reports them.
#pragma once

#include <string_view>

#include "common/scalar.h"
#include "frame/core/lapack.h"

namespace ryn::lapack {

/// Asks the core for the parameter that `option` names, in the precision of T.
template <class T>
RealOf<T> lamch(std::string_view option) {
  if constexpr (is_single<T>) {
    return ryn_lapack_slamch(option.data(), option.size());
  } else {
    return ryn_lapack_dlamch(option.data(), option.size());
  }
}

}  // namespace ryn::lapack
