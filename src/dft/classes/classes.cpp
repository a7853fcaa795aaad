// The eight classes of descriptors, each with the nodes that a commit asks, in order.
#include "dft/core/descriptor.h"
#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/real_nodes.h"
#include "frame/core/dft.h"

namespace ryn::dft {
namespace {

/// Hands the descriptor to a threaded node of the core, which expects it in the place of the node as well.
template <auto CoreNode>
Int dft_core_omp_commit(const BackendNode*, Descriptor* descriptor) {
  return CoreNode(descriptor, descriptor);
}

constexpr BackendNode dft_node_core_omp_dc1d{dft_core_omp_commit<ryn_dft_commit_node_d_c2c_1d_omp>, nullptr};
constexpr BackendNode dft_node_core_omp_dcmd{dft_core_omp_commit<ryn_dft_commit_node_d_c2c_md_omp>, nullptr};
constexpr BackendNode dft_node_core_omp_dr1d{dft_core_omp_commit<ryn_dft_commit_node_d_r2c_1d_omp>, nullptr};
constexpr BackendNode dft_node_core_omp_drmd{dft_core_omp_commit<ryn_dft_commit_node_d_r2c_md_omp>, nullptr};
constexpr BackendNode dft_node_core_omp_sc1d{dft_core_omp_commit<ryn_dft_commit_node_s_c2c_1d_omp>, nullptr};
constexpr BackendNode dft_node_core_omp_scmd{dft_core_omp_commit<ryn_dft_commit_node_s_c2c_md_omp>, nullptr};
constexpr BackendNode dft_node_core_omp_sr1d{dft_core_omp_commit<ryn_dft_commit_node_s_r2c_1d_omp>, nullptr};
constexpr BackendNode dft_node_core_omp_srmd{dft_core_omp_commit<ryn_dft_commit_node_s_r2c_md_omp>, nullptr};

constexpr const BackendNode* dc1d_list[] = {
    &dft_node_mixed_radix_dc1d, &dft_node_len96_dc1d,     &dft_node_len168_dc1d,
    &dft_node_batch_peel,       &dft_node_split_dc1d,     &dft_node_qpo_dc1d,
    &dft_node_core_omp_dc1d,    &dft_node_bluestein_dc1d, nullptr,
};

constexpr const BackendNode* dcmd_list[] = {
    &dft_node_small_cube_dcmd, &dft_node_small_square_dcmd,
    &dft_node_2d_dcmd,         &dft_node_3d_dcmd,
    &dft_node_4d_dcmd,         &dft_node_split_md,
    &dft_node_batch_peel,      &dft_node_split_dc1d,
    &dft_node_core_omp_dcmd,   nullptr,
};

constexpr const BackendNode* dr1d_list[] = {
    &dft_node_qpo_dr1d,      &dft_node_half_complex_dr1d, &dft_node_interleaved_dr1d,
    &dft_node_core_omp_dr1d, &dft_node_bluestein_dr1d,    nullptr,
};

constexpr const BackendNode* drmd_list[] = {
    &dft_node_small_cube_drmd,     &dft_node_small_square_drmd, &dft_node_3d_drmd, &dft_node_2d_drmd,
    &dft_node_2d_interleaved_drmd, &dft_node_core_omp_drmd,     nullptr,
};

constexpr const BackendNode* sc1d_list[] = {
    &dft_node_mixed_radix_sc1d, &dft_node_len96_sc1d,     &dft_node_len168_sc1d,
    &dft_node_batch_peel,       &dft_node_split_sc1d,     &dft_node_qpo_sc1d,
    &dft_node_core_omp_sc1d,    &dft_node_bluestein_sc1d, nullptr,
};

constexpr const BackendNode* scmd_list[] = {
    &dft_node_small_cube_scmd,
    &dft_node_small_square_scmd,
    &dft_node_2d_scmd,
    &dft_node_2d_codelet_scmd,
    &dft_node_3d_scmd,
    &dft_node_4d_scmd,
    &dft_node_split_md,
    &dft_node_batch_peel,
    &dft_node_split_sc1d,
    &dft_node_core_omp_scmd,
    nullptr,
};

constexpr const BackendNode* sr1d_list[] = {
    &dft_node_qpo_sr1d,      &dft_node_half_complex_sr1d, &dft_node_interleaved_sr1d,
    &dft_node_core_omp_sr1d, &dft_node_bluestein_sr1d,    nullptr,
};

constexpr const BackendNode* srmd_list[] = {
    &dft_node_small_square_srmd,   &dft_node_small_cube_srmd, &dft_node_3d_srmd, &dft_node_2d_srmd,
    &dft_node_2d_interleaved_srmd, &dft_node_core_omp_srmd,   nullptr,
};

Int create(const BackendNode* const* list, Descriptor** out, Precision precision, Domain domain, Int rank,
           const Int* lengths, AllocationContext* context) {
  const Int status = ryn_dft_avx_dfti_create_node(out, precision, domain, rank, lengths, context);
  if (status == status_ok) (*out)->backend_list = list;
  return status;
}

}  // namespace

// A class creates a descriptor of its precision and domain that offers its commit to the class's own list.

#define RYN_ENTRY_1D(name, list, precision, domain)                                      \
  RYN_API Int name(Descriptor** out, Int length, AllocationContext* context) {           \
    return create(list, out, Precision::precision, Domain::domain, 1, &length, context); \
  }
RYN_ENTRY_1D(ryn_dft_avx_dfti_create_dc1d, dc1d_list, binary64, complex)
RYN_ENTRY_1D(ryn_dft_avx_dfti_create_dr1d, dr1d_list, binary64, real)
RYN_ENTRY_1D(ryn_dft_avx_dfti_create_sc1d, sc1d_list, binary32, complex)
RYN_ENTRY_1D(ryn_dft_avx_dfti_create_sr1d, sr1d_list, binary32, real)
#undef RYN_ENTRY_1D

#define RYN_ENTRY_MD(name, list, precision, domain)                                              \
  RYN_API Int name(Descriptor** out, Int rank, const Int* lengths, AllocationContext* context) { \
    return create(list, out, Precision::precision, Domain::domain, rank, lengths, context);      \
  }
RYN_ENTRY_MD(ryn_dft_avx_dfti_create_dcmd, dcmd_list, binary64, complex)
RYN_ENTRY_MD(ryn_dft_avx_dfti_create_drmd, drmd_list, binary64, real)
RYN_ENTRY_MD(ryn_dft_avx_dfti_create_scmd, scmd_list, binary32, complex)
RYN_ENTRY_MD(ryn_dft_avx_dfti_create_srmd, srmd_list, binary32, real)
#undef RYN_ENTRY_MD

RYN_API void ryn_dft_avx_dfti_set_bkdlist_dc1d(Descriptor** descriptor) { (*descriptor)->backend_list = dc1d_list; }
RYN_API void ryn_dft_avx_dfti_set_bkdlist_dcmd(Descriptor** descriptor) { (*descriptor)->backend_list = dcmd_list; }
RYN_API void ryn_dft_avx_dfti_set_bkdlist_dr1d(Descriptor** descriptor) { (*descriptor)->backend_list = dr1d_list; }
RYN_API void ryn_dft_avx_dfti_set_bkdlist_drmd(Descriptor** descriptor) { (*descriptor)->backend_list = drmd_list; }
RYN_API void ryn_dft_avx_dfti_set_bkdlist_sc1d(Descriptor** descriptor) { (*descriptor)->backend_list = sc1d_list; }
RYN_API void ryn_dft_avx_dfti_set_bkdlist_scmd(Descriptor** descriptor) { (*descriptor)->backend_list = scmd_list; }
RYN_API void ryn_dft_avx_dfti_set_bkdlist_sr1d(Descriptor** descriptor) { (*descriptor)->backend_list = sr1d_list; }
RYN_API void ryn_dft_avx_dfti_set_bkdlist_srmd(Descriptor** descriptor) { (*descriptor)->backend_list = srmd_list; }

}  // namespace ryn::dft
