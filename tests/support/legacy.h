// Committing along the legacy path, whatever the nodes on the descriptor's list would take.
#pragma once

#include <utility>

#include "support/descriptor.h"

namespace ryn::test {

template <class T>
constexpr auto legacy_core_1d = by_type<T>(dft::ryn_dft_avx_commit_descriptor_core_s_r2c_1d,
                                           dft::ryn_dft_avx_commit_descriptor_core_d_r2c_1d,
                                           dft::ryn_dft_avx_commit_descriptor_core_s_c2c_1d,
                                           dft::ryn_dft_avx_commit_descriptor_core_d_c2c_1d);

template <class T>
constexpr auto legacy_core_md = by_type<T>(dft::ryn_dft_avx_commit_descriptor_core_s_r2c_md,
                                           dft::ryn_dft_avx_commit_descriptor_core_d_r2c_md,
                                           dft::ryn_dft_avx_commit_descriptor_core_s_c2c_md,
                                           dft::ryn_dft_avx_commit_descriptor_core_d_c2c_md);

/// A commit without a list only publishes the descriptor's values.
inline Int commit_through(dft::Descriptor& d, Int (*core)(dft::Descriptor*)) {
  d.backend_list = nullptr;
  const Int status = commit(d);
  return status != dft::status_ok ? status : standin::commit_chain(d, core);
}

/// For signals of type T.
template <class T>
Int commit_legacy(dft::Descriptor& d) {
  return commit_through(d, d.rank == 1 ? legacy_core_1d<T> : legacy_core_md<T>);
}

inline Int forward(dft::Descriptor& d, void* in, void* out = nullptr) {
  return d.compute_forward(&d, in, out, nullptr, nullptr, nullptr);
}
inline Int backward(dft::Descriptor& d, void* in, void* out = nullptr) {
  return d.compute_backward(&d, in, out, nullptr, nullptr, nullptr);
}

}  // namespace ryn::test
