// The core's threaded nodes, which commit a descriptor along the legacy path.
#include <bit>

#include "frame/core/dft.h"
#include "ryn/dft.h"
#include "standin/dft.h"
#include "standin/library.h"

namespace ryn::dft {
namespace {

// Turns a descriptor into a linked chain of one-dimensional records and hands it to a library
// commit core chosen by precision, domain and rank. The exported nodes go through commit_node,
// which declines unsuitable descriptors before anything is changed. commit_chain then releases
// earlier state, has build_chain describe the first dimension in the descriptor itself and create
// records for the others, and runs the core. Success makes core_node the owner; failure releases
// the descriptor and destroys the further records.
constexpr Int highest_rank = 7;

/// The owner of what the core commits. The library's release hook frees all of it.
constexpr BackendNode core_node{};

// Flattens dimension `index` of d into the first_* fields of a record, which may be d itself.
// Dimension 0 of a real transform keeps the non-redundant half of its spectrum, 5 values for
// length 8. length_order is the base-two logarithm rounded down: 3 for both 8 and 12.
void describe_dimension(Descriptor& record, const Descriptor& d, Int index) {
  const Dimension& dimension = d.norm_dims[index];
  const bool halved = index == 0 && d.forward_domain == Domain::real;
  record.norm_rank = d.norm_rank;
  record.first_length = dimension.length;
  record.first_in_stride = dimension.in_stride;
  record.first_out_stride = dimension.out_stride;
  record.conjugate_even_length = halved ? dimension.length / 2 + 1 : dimension.length;
  record.length_order = static_cast<Int>(std::bit_width(static_cast<std::uint32_t>(dimension.length))) - 1;
}

// A record enters `further` as soon as it is linked, so after a failure midway the caller still
// holds those already made. Real lengths 8, 4 and 3 give 96 total points and 5 * 4 * 3 = 60
// conjugate-even points.
Int build_chain(Descriptor& d, std::vector<Descriptor*>& further) {
  describe_dimension(d, d, 0);
  std::uint32_t later_points = 1;
  for (Int k = 1; k < d.norm_rank; ++k) {
    Descriptor* record = nullptr;
    const auto create = RYN_LIBRARY(ryn_dft_avx_dfti_create_node);
    if (const Int status = create(&record, d.precision, d.forward_domain, 1, &d.norm_dims[k].length, d.alloc_ctx))
      return status;
    describe_dimension(*record, d, k);
    // The descriptor alone keeps the caller's scales; a factor here would multiply the result once
    // more per dimension.
    record->commit_forward_scale = record->commit_backward_scale = 1;
    record->commit_forward_scale_f = record->commit_backward_scale_f = 1;
    record->previous_dimension = further.empty() ? &d : further.back();
    record->previous_dimension->next_dimension = record;
    further.push_back(record);
    later_points *= record->first_length;
  }
  d.total_points = static_cast<Int>(later_points * d.first_length);
  d.conjugate_even_points = static_cast<Int>(later_points * d.conjugate_even_length);
  return status_ok;
}

/// A contiguous line whose length is no power of two goes to the Bluestein node, if one follows on the list. A child of
/// the four-step method does not, since it needs record routines.
bool is_for_bluestein(const Descriptor& d) {
  const BackendNode* const* last = d.backend_list;
  while (last != nullptr && last[1] != nullptr) ++last;
  const Storage storage = d.forward_domain == Domain::complex ? d.complex_storage : d.conjugate_even_storage;
  // The last entry of the null-terminated list counts as the Bluestein node if it has a free hook.
  // The bit test is zero for powers of two: 16 & 15 is 0, but 12 & 11 is 8.
  return last != nullptr && (*last)->free != nullptr && storage == Storage::complex_complex && d.norm_rank == 1 &&
         d.first_in_stride == 1 && d.first_out_stride == 1 && (d.first_length & (d.first_length - 1)) != 0 &&
         (d.flags & flag_four_step_child) == 0;
}

Int commit_node(Descriptor& d, Int (*core)(Descriptor*)) {
  const bool split = d.forward_domain == Domain::complex && d.complex_storage == Storage::real_real;
  // Split complex data are accepted in one dimension only. These tests come before commit_chain,
  // whose release would already alter the descriptor.
  if (d.norm_rank > (split ? 1 : highest_rank) || d.norm_batch.record_count > 1 || is_for_bluestein(d))
    return status_declined;
  if ((d.flags & flag_four_step_child) != 0 && standin::dft_settings().declines_four_step_children)
    return status_declined;
  return standin::commit_chain(d, core);
}

}  // namespace

RYN_CORE Int ryn_dft_commit_node_s_c2c_1d_omp(Descriptor*, Descriptor* descriptor) {
  return commit_node(*descriptor, RYN_LIBRARY(ryn_dft_avx_commit_descriptor_core_s_c2c_1d));
}

RYN_CORE Int ryn_dft_commit_node_d_c2c_1d_omp(Descriptor*, Descriptor* descriptor) {
  return commit_node(*descriptor, RYN_LIBRARY(ryn_dft_avx_commit_descriptor_core_d_c2c_1d));
}

RYN_CORE Int ryn_dft_commit_node_s_c2c_md_omp(Descriptor*, Descriptor* descriptor) {
  return commit_node(*descriptor, RYN_LIBRARY(ryn_dft_avx_commit_descriptor_core_s_c2c_md));
}

RYN_CORE Int ryn_dft_commit_node_d_c2c_md_omp(Descriptor*, Descriptor* descriptor) {
  return commit_node(*descriptor, RYN_LIBRARY(ryn_dft_avx_commit_descriptor_core_d_c2c_md));
}

RYN_CORE Int ryn_dft_commit_node_s_r2c_1d_omp(Descriptor*, Descriptor* descriptor) {
  return commit_node(*descriptor, RYN_LIBRARY(ryn_dft_avx_commit_descriptor_core_s_r2c_1d));
}

RYN_CORE Int ryn_dft_commit_node_d_r2c_1d_omp(Descriptor*, Descriptor* descriptor) {
  return commit_node(*descriptor, RYN_LIBRARY(ryn_dft_avx_commit_descriptor_core_d_r2c_1d));
}

RYN_CORE Int ryn_dft_commit_node_s_r2c_md_omp(Descriptor*, Descriptor* descriptor) {
  return commit_node(*descriptor, RYN_LIBRARY(ryn_dft_avx_commit_descriptor_core_s_r2c_md));
}

RYN_CORE Int ryn_dft_commit_node_d_r2c_md_omp(Descriptor*, Descriptor* descriptor) {
  return commit_node(*descriptor, RYN_LIBRARY(ryn_dft_avx_commit_descriptor_core_d_r2c_md));
}

}  // namespace ryn::dft

namespace ryn::standin {

/// A commit that fails destroys only part of the chain, so until it has succeeded the records ignore that.
Int commit_chain(dft::Descriptor& d, Int (*core)(dft::Descriptor*)) {
  using dft::Descriptor;
  // State from an earlier commit has to go before build_chain overwrites the links and sizes it
  // was built with.
  d.release(&d);
  std::vector<Descriptor*> further;
  Int status = dft::build_chain(d, further);
  for (Descriptor* record : further) record->destroy = [](Descriptor*) { return dft::status_ok; };
  if (status == dft::status_ok) status = core(&d);

  if (status == dft::status_ok) {
    for (Descriptor* record : further) record->destroy = record->methods->destroy;
    d.owner = &dft::core_node;
  } else {
    d.release(&d);
    // The records' own destroy hooks are still the harmless ones, so this loop goes through the
    // method table. It follows the release, during which the descriptor may still reach the
    // records through its links.
    for (Descriptor* record : further) record->methods->destroy(record);
  }
  return status;
}

}  // namespace ryn::standin
