// The core's threaded nodes. They take no descriptor yet.
#include "frame/core/dft.h"

namespace ryn::dft {

RYN_CORE Int ryn_dft_commit_node_d_c2c_1d_omp(Descriptor*, Descriptor*) { return status_declined; }
RYN_CORE Int ryn_dft_commit_node_d_c2c_md_omp(Descriptor*, Descriptor*) { return status_declined; }
RYN_CORE Int ryn_dft_commit_node_d_r2c_1d_omp(Descriptor*, Descriptor*) { return status_declined; }
RYN_CORE Int ryn_dft_commit_node_d_r2c_md_omp(Descriptor*, Descriptor*) { return status_declined; }
RYN_CORE Int ryn_dft_commit_node_s_c2c_1d_omp(Descriptor*, Descriptor*) { return status_declined; }
RYN_CORE Int ryn_dft_commit_node_s_c2c_md_omp(Descriptor*, Descriptor*) { return status_declined; }
RYN_CORE Int ryn_dft_commit_node_s_r2c_1d_omp(Descriptor*, Descriptor*) { return status_declined; }
RYN_CORE Int ryn_dft_commit_node_s_r2c_md_omp(Descriptor*, Descriptor*) { return status_declined; }

}  // namespace ryn::dft
