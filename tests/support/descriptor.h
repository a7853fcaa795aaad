// Descriptors for tests: created through their class, served by the stand-in core, and destroyed at the end of a scope.
#pragma once

#include <memory>
#include <vector>

#include "common/scalar.h"
#include "ryn/dft.h"
#include "standin/dft.h"

namespace ryn::test {

struct DestroyDescriptor {
  void operator()(dft::Descriptor* descriptor) const { descriptor->destroy(descriptor); }
};

using OwnedDescriptor = std::unique_ptr<dft::Descriptor, DestroyDescriptor>;

/// A descriptor of the class for signals of type T, or null. The lengths start with the innermost.
template <class T>
OwnedDescriptor create_descriptor(const std::vector<Int>& lengths, dft::AllocationContext* context = nullptr) {
  using namespace dft;
  constexpr auto create_1d = by_type<T>(ryn_dft_avx_dfti_create_sr1d, ryn_dft_avx_dfti_create_dr1d,
                                        ryn_dft_avx_dfti_create_sc1d, ryn_dft_avx_dfti_create_dc1d);
  constexpr auto create_md = by_type<T>(ryn_dft_avx_dfti_create_srmd, ryn_dft_avx_dfti_create_drmd,
                                        ryn_dft_avx_dfti_create_scmd, ryn_dft_avx_dfti_create_dcmd);
  const auto rank = static_cast<Int>(lengths.size());
  Descriptor* descriptor = nullptr;
  const Int status =
      rank == 1 ? create_1d(&descriptor, lengths[0], context) : create_md(&descriptor, rank, lengths.data(), context);
  if (status == status_ok) standin::serve(*descriptor);
  return OwnedDescriptor(descriptor);
}

/// Each array of strides starts with the offset.
inline void set_strides(dft::Descriptor& d, const std::vector<Int>& input, const std::vector<Int>& output) {
  d.methods->set_input_strides(&d, input.data());
  d.methods->set_output_strides(&d, output.data());
}

inline void set_batch(dft::Descriptor& d, Int count, Int input_distance, Int output_distance) {
  d.methods->set_howmany(&d, count);
  d.methods->set_input_distance(&d, input_distance);
  d.methods->set_output_distance(&d, output_distance);
}

inline Int commit(dft::Descriptor& d) { return d.methods->commit(&d); }

/// Whether addresses are 32 bits wide: then a commit refuses data of 2^32 bytes or more, which no caller can pass.
inline constexpr bool narrow_addresses = sizeof(void*) == 4;

}  // namespace ryn::test
