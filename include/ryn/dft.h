// Descriptors of discrete Fourier transforms: their creation and their report, and helpers on whole vectors.
//
// A class is named for its precision (s, d), its forward domain (c, r) and its shape (1d, md). It decides nothing but
// the backend list.
#pragma once

#include "ryn/dft_descriptor.h"

namespace ryn::dft {

/// Builds a descriptor without a backend list: in place, unscaled, one transform, dense strides. Returns 0, or 1 with
/// `*out` unwritten. The first creation in the process decides whether all memory comes from the core's heap (no
/// context) or from arenas. In measure mode, a descriptor in `*out` is used again if the arena yields none.
RYN_API Int ryn_dft_avx_dfti_create_node(Descriptor** out, Precision precision, Domain forward_domain, Int rank,
                                         const Int* lengths, AllocationContext* context);

// The same, with the backend list of a class.
RYN_API Int ryn_dft_avx_dfti_create_dc1d(Descriptor** out, Int length, AllocationContext* context);
RYN_API Int ryn_dft_avx_dfti_create_dcmd(Descriptor** out, Int rank, const Int* lengths, AllocationContext* context);
RYN_API Int ryn_dft_avx_dfti_create_dr1d(Descriptor** out, Int length, AllocationContext* context);
RYN_API Int ryn_dft_avx_dfti_create_drmd(Descriptor** out, Int rank, const Int* lengths, AllocationContext* context);
RYN_API Int ryn_dft_avx_dfti_create_sc1d(Descriptor** out, Int length, AllocationContext* context);
RYN_API Int ryn_dft_avx_dfti_create_scmd(Descriptor** out, Int rank, const Int* lengths, AllocationContext* context);
RYN_API Int ryn_dft_avx_dfti_create_sr1d(Descriptor** out, Int length, AllocationContext* context);
RYN_API Int ryn_dft_avx_dfti_create_srmd(Descriptor** out, Int rank, const Int* lengths, AllocationContext* context);

// Give a descriptor the backend list of a class.
RYN_API void ryn_dft_avx_dfti_set_bkdlist_dc1d(Descriptor** descriptor);
RYN_API void ryn_dft_avx_dfti_set_bkdlist_dcmd(Descriptor** descriptor);
RYN_API void ryn_dft_avx_dfti_set_bkdlist_dr1d(Descriptor** descriptor);
RYN_API void ryn_dft_avx_dfti_set_bkdlist_drmd(Descriptor** descriptor);
RYN_API void ryn_dft_avx_dfti_set_bkdlist_sc1d(Descriptor** descriptor);
RYN_API void ryn_dft_avx_dfti_set_bkdlist_scmd(Descriptor** descriptor);
RYN_API void ryn_dft_avx_dfti_set_bkdlist_sr1d(Descriptor** descriptor);
RYN_API void ryn_dft_avx_dfti_set_bkdlist_srmd(Descriptor** descriptor);

// The legacy path. The core has published the descriptor's values and chained a record for each further dimension,
// with its length, order, strides, rank and scales. Besides 0, 1, 3 and 7 these answer 6 for a format or rank that is
// not served and 9 for a length beyond the limit. Most failures release the descriptor with the chain up to the record
// that failed; the records behind it stay with the core.
RYN_API Int ryn_dft_avx_commit_descriptor_core_s_c2c_1d(Descriptor* descriptor);
RYN_API Int ryn_dft_avx_commit_descriptor_core_s_c2c_md(Descriptor* descriptor);
RYN_API Int ryn_dft_avx_commit_descriptor_core_s_r2c_1d(Descriptor* descriptor);
RYN_API Int ryn_dft_avx_commit_descriptor_core_s_r2c_md(Descriptor* descriptor);
RYN_API Int ryn_dft_avx_commit_descriptor_core_d_c2c_1d(Descriptor* descriptor);
RYN_API Int ryn_dft_avx_commit_descriptor_core_d_c2c_md(Descriptor* descriptor);
RYN_API Int ryn_dft_avx_commit_descriptor_core_d_r2c_1d(Descriptor* descriptor);
RYN_API Int ryn_dft_avx_commit_descriptor_core_d_r2c_md(Descriptor* descriptor);

/// While the core is verbose, has it print a line on a descriptor of rank 1 to 7.
RYN_API void ryn_dft_avx_dfti_verbose(const Descriptor* descriptor);

/// Copies at most `length` characters of the core's version, with no terminator. Returns 0.
RYN_API Int ryn_dft_avx_dfti_get_version_string(char* destination, Int length);

// y[i * incy] = x[i * incx] for rising i, whatever the signs of the increments. Nothing happens if either is zero.
RYN_API void ryn_dft_avx_dft_scopy(const Int* n, const float* x, const Int* incx, float* y, const Int* incy);
RYN_API void ryn_dft_avx_dft_dcopy(const Int* n, const double* x, const Int* incx, double* y, const Int* incy);
RYN_API void ryn_dft_avx_dft_ccopy(const Int* n, const ComplexF* x, const Int* incx, ComplexF* y, const Int* incy);
RYN_API void ryn_dft_avx_dft_zcopy(const Int* n, const ComplexD* x, const Int* incx, ComplexD* y, const Int* incy);

// x[i * incx] *= scale for rising i.
RYN_API void ryn_dft_avx_dft_csscal(const Int* n, const float* scale, ComplexF* x, const Int* incx);
RYN_API void ryn_dft_avx_dft_zdscal(const Int* n, const double* scale, ComplexD* x, const Int* incx);

}  // namespace ryn::dft
