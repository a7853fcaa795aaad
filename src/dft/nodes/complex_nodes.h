// The nodes of the four complex classes, for the backend lists. docs/transform-nodes.md tells what each one takes.
#pragma once

#include "ryn/dft_descriptor.h"

namespace ryn::dft {

// One dimension.
extern const BackendNode dft_node_mixed_radix_sc1d;
extern const BackendNode dft_node_mixed_radix_dc1d;
extern const BackendNode dft_node_len96_sc1d;
extern const BackendNode dft_node_len96_dc1d;
extern const BackendNode dft_node_len168_sc1d;
extern const BackendNode dft_node_len168_dc1d;
extern const BackendNode dft_node_qpo_sc1d;
extern const BackendNode dft_node_qpo_dc1d;
extern const BackendNode dft_node_bluestein_sc1d;
extern const BackendNode dft_node_bluestein_dc1d;

// Split storage.
extern const BackendNode dft_node_split_sc1d;
extern const BackendNode dft_node_split_dc1d;
extern const BackendNode dft_node_batch_peel;
extern const BackendNode dft_node_split_md;

// Two to four dimensions.
extern const BackendNode dft_node_small_square_scmd;
extern const BackendNode dft_node_small_square_dcmd;
extern const BackendNode dft_node_small_cube_scmd;
extern const BackendNode dft_node_small_cube_dcmd;
extern const BackendNode dft_node_2d_codelet_scmd;
extern const BackendNode dft_node_2d_scmd;
extern const BackendNode dft_node_2d_dcmd;
extern const BackendNode dft_node_3d_scmd;
extern const BackendNode dft_node_3d_dcmd;
extern const BackendNode dft_node_4d_scmd;
extern const BackendNode dft_node_4d_dcmd;

}  // namespace ryn::dft
