// The nodes of the four real classes, for the backend lists. docs/transform-nodes.md tells what each one takes.
#pragma once

#include "ryn/dft_descriptor.h"

namespace ryn::dft {

// One dimension.
extern const BackendNode dft_node_qpo_sr1d;
extern const BackendNode dft_node_qpo_dr1d;
extern const BackendNode dft_node_half_complex_sr1d;
extern const BackendNode dft_node_half_complex_dr1d;
extern const BackendNode dft_node_interleaved_sr1d;
extern const BackendNode dft_node_interleaved_dr1d;
extern const BackendNode dft_node_bluestein_sr1d;
extern const BackendNode dft_node_bluestein_dr1d;

// Two and three dimensions.
extern const BackendNode dft_node_small_square_srmd;
extern const BackendNode dft_node_small_square_drmd;
extern const BackendNode dft_node_small_cube_srmd;
extern const BackendNode dft_node_small_cube_drmd;
extern const BackendNode dft_node_2d_srmd;
extern const BackendNode dft_node_2d_drmd;
extern const BackendNode dft_node_2d_interleaved_srmd;
extern const BackendNode dft_node_2d_interleaved_drmd;
extern const BackendNode dft_node_3d_srmd;
extern const BackendNode dft_node_3d_drmd;

}  // namespace ryn::dft
