// The core's threaded transforms, and the text services of the verbose line.
#pragma once

#include <cstdarg>
#include <cstddef>

#include "frame/core/import.h"
#include "ryn/dft_descriptor.h"

namespace ryn::dft {

// The core's node of each class. Both arguments are the descriptor.
RYN_CORE Int ryn_dft_commit_node_d_c2c_1d_omp(Descriptor* node, Descriptor* descriptor);
RYN_CORE Int ryn_dft_commit_node_d_c2c_md_omp(Descriptor* node, Descriptor* descriptor);
RYN_CORE Int ryn_dft_commit_node_d_r2c_1d_omp(Descriptor* node, Descriptor* descriptor);
RYN_CORE Int ryn_dft_commit_node_d_r2c_md_omp(Descriptor* node, Descriptor* descriptor);
RYN_CORE Int ryn_dft_commit_node_s_c2c_1d_omp(Descriptor* node, Descriptor* descriptor);
RYN_CORE Int ryn_dft_commit_node_s_c2c_md_omp(Descriptor* node, Descriptor* descriptor);
RYN_CORE Int ryn_dft_commit_node_s_r2c_1d_omp(Descriptor* node, Descriptor* descriptor);
RYN_CORE Int ryn_dft_commit_node_s_r2c_md_omp(Descriptor* node, Descriptor* descriptor);

// A whole batch on the core's threads, for a descriptor of the legacy path. The addresses are past their offsets.
RYN_CORE Int ryn_dft_compute_forward_c_par(Descriptor** handle, void* data, void* work);
RYN_CORE Int ryn_dft_compute_forward_c_out_par(Descriptor** handle, void* in, void* out, void* work);
RYN_CORE Int ryn_dft_compute_backward_c_par(Descriptor** handle, void* data, void* work);
RYN_CORE Int ryn_dft_compute_backward_c_out_par(Descriptor** handle, void* in, void* out, void* work);
RYN_CORE Int ryn_dft_compute_forward_s_par(Descriptor** handle, float* data, void* work);
RYN_CORE Int ryn_dft_compute_forward_s_out_par(Descriptor** handle, float* in, float* out, void* work);
RYN_CORE Int ryn_dft_compute_backward_s_par(Descriptor** handle, float* data, void* work);
RYN_CORE Int ryn_dft_compute_backward_s_out_par(Descriptor** handle, float* in, float* out, void* work);
RYN_CORE Int ryn_dft_compute_forward_sc_par(Descriptor** handle, float* in, ComplexF* out, void* work);
RYN_CORE Int ryn_dft_compute_forward_sc_out_par(Descriptor** handle, float* in, ComplexF* out, void* work);
RYN_CORE Int ryn_dft_compute_backward_cs_par(Descriptor** handle, ComplexF* in, float* out, void* work);
RYN_CORE Int ryn_dft_compute_backward_cs_out_par(Descriptor** handle, ComplexF* in, float* out, void* work);

RYN_CORE Int ryn_dft_compute_forward_z_par(Descriptor** handle, void* data, void* work);
RYN_CORE Int ryn_dft_compute_forward_z_out_par(Descriptor** handle, void* in, void* out, void* work);
RYN_CORE Int ryn_dft_compute_backward_z_par(Descriptor** handle, void* data, void* work);
RYN_CORE Int ryn_dft_compute_backward_z_out_par(Descriptor** handle, void* in, void* out, void* work);
RYN_CORE Int ryn_dft_compute_forward_d_par(Descriptor** handle, double* data, void* work);
RYN_CORE Int ryn_dft_compute_forward_d_out_par(Descriptor** handle, double* in, double* out, void* work);
RYN_CORE Int ryn_dft_compute_backward_d_par(Descriptor** handle, double* data, void* work);
RYN_CORE Int ryn_dft_compute_backward_d_out_par(Descriptor** handle, double* in, double* out, void* work);
RYN_CORE Int ryn_dft_compute_forward_dz_par(Descriptor** handle, double* in, ComplexD* out, void* work);
RYN_CORE Int ryn_dft_compute_forward_dz_out_par(Descriptor** handle, double* in, ComplexD* out, void* work);
RYN_CORE Int ryn_dft_compute_backward_zd_par(Descriptor** handle, ComplexD* in, double* out, void* work);
RYN_CORE Int ryn_dft_compute_backward_zd_out_par(Descriptor** handle, ComplexD* in, double* out, void* work);

/// The address of the verbose switch.
RYN_CORE const Int* ryn_serv_verbose_mode();

/// Formats at most `most` characters into `room` bytes, and returns how many, or a negative number. "%Ii" stands for a
/// signed integer as wide as an address.
RYN_CORE Int ryn_serv_vsnprintf_s(char* text, std::size_t room, std::size_t most, const char* format,
                                  std::va_list arguments);

RYN_CORE void ryn_serv_print_verbose_info(Int kind, const char* line, double seconds);
RYN_CORE void ryn_serv_get_version_string_c(char* text, Int room);

}  // namespace ryn::dft
