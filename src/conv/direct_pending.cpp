// The entries of the direct method, until it is in the tree: each refuses its task as if it had no work memory.
#include "conv/entries.h"

#pragma GCC diagnostic ignored "-Wunused-parameter"

namespace ryn::conv {

// The arguments are neither tested nor read, so a null x or a zero shape gets this same status,
// and z keeps what it held. T is the element type of the data alone; the type of the sums does not
// show in the signature.
#define RYN_CONV_PENDING_1D(name, T) \
  Int name(RYN_CONV_1D_PARAMETERS(T)) { return conv_status_no_work_memory; }
// A rank of 0 or 9 is not told apart from a valid one, and the per-dimension arrays are not
// indexed.
#define RYN_CONV_PENDING_ND(name, T) \
  Int name(RYN_CONV_ND_PARAMETERS(T)) { return conv_status_no_work_memory; }

// The suffix must separate sd from s and cz from c: each pair takes the same element type, so
// overloading could not.
RYN_CONV_PENDING_1D(conv_direct_1d_correlate_d, double)
RYN_CONV_PENDING_1D(conv_direct_1d_convolve_d, double)
RYN_CONV_PENDING_1D(conv_direct_1d_correlate_sd, float)
RYN_CONV_PENDING_1D(conv_direct_1d_convolve_sd, float)
RYN_CONV_PENDING_1D(conv_direct_1d_correlate_s, float)
RYN_CONV_PENDING_1D(conv_direct_1d_convolve_s, float)
RYN_CONV_PENDING_1D(conv_direct_1d_correlate_z, ComplexD)
RYN_CONV_PENDING_1D(conv_direct_1d_convolve_z, ComplexD)
RYN_CONV_PENDING_1D(conv_direct_1d_correlate_cz, ComplexF)
RYN_CONV_PENDING_1D(conv_direct_1d_convolve_cz, ComplexF)
RYN_CONV_PENDING_1D(conv_direct_1d_correlate_c, ComplexF)
RYN_CONV_PENDING_1D(conv_direct_1d_convolve_c, ComplexF)
RYN_CONV_PENDING_ND(conv_direct_nd_correlate_d, double)
RYN_CONV_PENDING_ND(conv_direct_nd_convolve_d, double)
RYN_CONV_PENDING_ND(conv_direct_nd_correlate_sd, float)
RYN_CONV_PENDING_ND(conv_direct_nd_convolve_sd, float)
RYN_CONV_PENDING_ND(conv_direct_nd_correlate_s, float)
RYN_CONV_PENDING_ND(conv_direct_nd_convolve_s, float)
RYN_CONV_PENDING_ND(conv_direct_nd_correlate_z, ComplexD)
RYN_CONV_PENDING_ND(conv_direct_nd_convolve_z, ComplexD)
RYN_CONV_PENDING_ND(conv_direct_nd_correlate_cz, ComplexF)
RYN_CONV_PENDING_ND(conv_direct_nd_convolve_cz, ComplexF)
RYN_CONV_PENDING_ND(conv_direct_nd_correlate_c, ComplexF)
RYN_CONV_PENDING_ND(conv_direct_nd_convolve_c, ComplexF)

Int conv_direct_1d_correlate_nodecimation_s(RYN_CONV_1D_NO_DECIMATION_PARAMETERS(float)) {
  // Reached from `dispatch` when a direct task of rank 1, single in data and sums, has a null
  // decimation; `ryn_conv_avx_exec` then stores the status in the task and returns it.
  return conv_status_no_work_memory;
}
Int conv_direct_1d_convolve_nodecimation_s(RYN_CONV_1D_NO_DECIMATION_PARAMETERS(float)) {
  // `execute` selects this one for conv_job_convolution alone; other job values go to the
  // correlation.
  return conv_status_no_work_memory;
}

}  // namespace ryn::conv
