// The pieces from which the core's threads build a long complex transform of n = 2^m points, in place.
//
// Between its first stage and its last, the data are in the working layout: groups of 32 bytes, each holding the real
// parts of four (c) or two (z) points and then their imaginary parts. A forward transform takes its points in natural
// order and leaves them bit-reversed; a backward one does the reverse. `table` is the start of the twiddles, which is
// the first multiple of 4096 bytes after the start of their block. Nothing needs to be aligned, and arguments without a
// name are not read.
#pragma once

#include "ryn/dft_descriptor.h"

namespace ryn::dft {

/// Builds the single-precision table for the record's length in its `r2_table_c`. Returns 0, 9 for a length beyond the
/// limit, or 1 after releasing the descriptor. The core builds the double-precision tables.
RYN_API Int ryn_dft_avx_c_fft_init(Descriptor* record, Descriptor* descriptor);

/// Moves each interleaved point to its bit-reversed position.
template <class T>
using BitReversal = void(T* data, const Int* n, const Int*, const void* table);

RYN_API BitReversal<ComplexF> ryn_dft_avx_cbitrevh, ryn_dft_avx_cbitrevn;
RYN_API BitReversal<ComplexD> ryn_dft_avx_zbitrevh, ryn_dft_avx_zbitrevn;

/// Beyond 16 points it follows a list of floats 8n bytes into the table: an unused one, their number, and then pairs of
/// offsets, counted in floats, of the points to exchange.
RYN_API BitReversal<ComplexF> ryn_dft_avx_cbitrevs;

// With indexed twiddles, each block of a stage has one twiddle, chosen by its number. The tables have this form from
// order 15 on.

/// The first stages of a forward transform of `size` points, or the backward stages that join parts of `size` points.
template <class T>
using IndexedPasses = void(T* data, const Int* size, const void* group_twiddles, const Int*, const Int* stages);

/// The same from or to interleaved data, times a scale.
template <class Real>
using ScaledIndexedPasses = void(Complex<Real>* data, const Int* size, const void* group_twiddles, const Int*,
                                 const Int* stages, const Real* scale);

/// All the stages within chunk `index` of the 2^chunk_order chunks of a transform of 2^order points. The bit-reversed
/// side is interleaved.
template <class T>
using IndexedChunk = void(T* chunk, const Int*, const Int*, const void* table, const Int* chunk_order, const Int* order,
                          const Int* index);

// Forward, then backward.
RYN_API IndexedPasses<ComplexF> ryn_dft_avx_cr22b0h, ryn_dft_avx_cr22ib0f;
RYN_API IndexedPasses<ComplexD> ryn_dft_avx_zr22b0h, ryn_dft_avx_zr22ib0f;
RYN_API ScaledIndexedPasses<float> ryn_dft_avx_cr22b0sh, ryn_dft_avx_cr22ibff;
RYN_API ScaledIndexedPasses<double> ryn_dft_avx_zr22b0sh, ryn_dft_avx_zr22ibff;
RYN_API IndexedChunk<ComplexF> ryn_dft_avx_c1d_parh, ryn_dft_avx_c1d_parfh;
RYN_API IndexedChunk<ComplexD> ryn_dft_avx_z1d_parh, ryn_dft_avx_z1d_parfh;

// With stage twiddles, each position in a block has its own. The table holds a quarter circle for each stage, the
// largest first, in the working layout; it has this form for the orders 13 and 14.

/// The first stages of a forward transform of `points` interleaved points, from point `first` on.
template <class T>
using FirstStages = void(T* data, const Int* first, const Int* points, const Int* stages, const void* table, const Int*,
                         const Int*, const Int*, const Int*);

/// The last stages of a backward transform, which join parts of `span` points and leave them interleaved.
template <class T>
using LastStages = void(T* data, const Int* span, const Int*, const void* table, const Int*, const Int* stages);

/// All the stages within a chunk of at least 16 points, times a scale. The bit-reversed side is interleaved.
template <class Real>
using ForwardChunk = void(Complex<Real>* chunk, const Int*, const Int*, const void* table, const Int* chunk_order,
                          const Int* order, const Real* scale);
template <class Real>
using BackwardChunk = void(Complex<Real>* chunk, const Int*, const Int*, const void* table, const Int* chunk_order,
                           const Real* scale, const Int* order);

RYN_API FirstStages<ComplexF> ryn_dft_avx_crad2bs;
RYN_API FirstStages<ComplexD> ryn_dft_avx_zrad2bs;
RYN_API LastStages<ComplexF> ryn_dft_avx_cr2ibrev;
RYN_API LastStages<ComplexD> ryn_dft_avx_zr2ibrev;
RYN_API ForwardChunk<float> ryn_dft_avx_c1d_par;
RYN_API ForwardChunk<double> ryn_dft_avx_z1d_par;
RYN_API BackwardChunk<float> ryn_dft_avx_c1d_parf_dft;
RYN_API BackwardChunk<double> ryn_dft_avx_z1d_parf_dft;

}  // namespace ryn::dft
