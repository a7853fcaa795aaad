// The drivers of the legacy path, which run the routines of a chain of records over whole arrays. They move data and
// neither compute nor scale. Their addresses are already past the descriptor's offsets, and `work` goes to the routines
// as it is. A status is 0, 1 for want of memory, 6 for a rank or storage that is not served, or that of a routine.
//
// The letters name the data: c, z complex; s, d real with a packed spectrum; sc, dz and cs, zd the two directions of a
// real transform; ssc, ddz and ccs, zzd the same with a spectrum stored as complex values.
#pragma once

#include "ryn/dft_descriptor.h"

namespace ryn::dft {

// Whole batches, on the caller's thread.

template <class T>
using InPlaceDriver = Int(const Descriptor* descriptor, T* data, Int howmany, void* work);
template <class In, class Out>
using Driver = Int(const Descriptor* descriptor, In* in, Out* out, Int howmany, void* work);

// Complex data of rank 1 to 7. Split data have rank 1, and come as the address of a SplitPair.
RYN_API InPlaceDriver<void> ryn_dft_avx_xcforward;
RYN_API InPlaceDriver<void> ryn_dft_avx_xzforward;
RYN_API InPlaceDriver<void> ryn_dft_avx_xcbackward;
RYN_API InPlaceDriver<void> ryn_dft_avx_xzbackward;
RYN_API Driver<void, void> ryn_dft_avx_xcforward_out;
RYN_API Driver<void, void> ryn_dft_avx_xzforward_out;
RYN_API Driver<void, void> ryn_dft_avx_xcbackward_out;
RYN_API Driver<void, void> ryn_dft_avx_xzbackward_out;

// Real data of rank 1 or 2 with a packed spectrum.
RYN_API InPlaceDriver<float> ryn_dft_avx_xsforward;
RYN_API InPlaceDriver<double> ryn_dft_avx_xdforward;
RYN_API InPlaceDriver<float> ryn_dft_avx_xsbackward;
RYN_API InPlaceDriver<double> ryn_dft_avx_xdbackward;
RYN_API Driver<float, float> ryn_dft_avx_xsforward_out;
RYN_API Driver<double, double> ryn_dft_avx_xdforward_out;
RYN_API Driver<float, float> ryn_dft_avx_xsbackward_out;
RYN_API Driver<double, double> ryn_dft_avx_xdbackward_out;

// Real data of rank 1 to 7 with a complex spectrum. In place, the two addresses lie in one array.
RYN_API Driver<float, ComplexF> ryn_dft_avx_xscforward;
RYN_API Driver<double, ComplexD> ryn_dft_avx_xdzforward;
RYN_API Driver<ComplexF, float> ryn_dft_avx_xcsbackward;
RYN_API Driver<ComplexD, double> ryn_dft_avx_xzdbackward;
RYN_API Driver<float, ComplexF> ryn_dft_avx_xscforward_out;
RYN_API Driver<double, ComplexD> ryn_dft_avx_xdzforward_out;
RYN_API Driver<ComplexF, float> ryn_dft_avx_xcsbackward_out;
RYN_API Driver<ComplexD, double> ryn_dft_avx_xzdbackward_out;

// One two-dimensional transform: complex in place; real with a packed spectrum; real with a complex spectrum.

RYN_API std::remove_pointer_t<InPlaceDriver2d> ryn_dft_avx_xcdft2d, ryn_dft_avx_xzdft2d;
RYN_API std::remove_pointer_t<RealPass2d> ryn_dft_avx_xscdft2d, ryn_dft_avx_xdzdft2d;
RYN_API std::remove_pointer_t<RealPass2d> ryn_dft_avx_xcsdft2d, ryn_dft_avx_xzddft2d;
RYN_API std::remove_pointer_t<RealPass2d> ryn_dft_avx_xsccdft2d, ryn_dft_avx_xdzzdft2d;
RYN_API std::remove_pointer_t<RealPass2d> ryn_dft_avx_xccsdft2d, ryn_dft_avx_xzzddft2d;

// One thread's share of a pass over a plane. The core completes each pass on all threads before it starts the next.

/// A `_c_` pass transforms `count` lines along `stride1` with `record` itself. An `_r_` pass transforms them along
/// `stride2` with the record that follows `record`; on real data, each of its lines is a pair of neighbouring ones.
#define RYN_SHARE_PASS_PARAMETERS(T)                                                                                  \
  T *data, const Int *stride1, const Int *stride2, const Int *count, RecordRoutine routine, const Descriptor *record, \
      Int *status, void *work
template <class T>
using SharePass = void(RYN_SHARE_PASS_PARAMETERS(T));

#define RYN_SHARE_PASS_OUT_PARAMETERS(In, Out)                                                                 \
  const In *in, Out *out, const Int *in_stride, const Int *in_distance, const Int *out_stride,                 \
      const Int *out_distance, const Int *count, RecordRoutine routine, const Descriptor *record, Int *status, \
      void *work
template <class In, class Out>
using SharePassOut = void(RYN_SHARE_PASS_OUT_PARAMETERS(In, Out));

/// Takes its strides from the first two records.
#define RYN_SHARE_ROWS_OUT_PARAMETERS(In, Out) \
  const In *in, Out *out, const Int *count, RecordRoutine routine, const Descriptor *descriptor, Int *status, void *work
template <class In, class Out>
using ShareRowsOut = void(RYN_SHARE_ROWS_OUT_PARAMETERS(In, Out));

RYN_API SharePass<ComplexF> ryn_dft_avx_c2_c_dft, ryn_dft_avx_c2_r_dft;
RYN_API SharePass<ComplexD> ryn_dft_avx_z2_c_dft, ryn_dft_avx_z2_r_dft;
RYN_API SharePassOut<ComplexF, ComplexF> ryn_dft_avx_c2_c_out_dft;
RYN_API SharePassOut<ComplexD, ComplexD> ryn_dft_avx_z2_c_out_dft;

// Real lines into packed ones; the reverse; and n reals into n reals, whatever the format.
RYN_API SharePass<float> ryn_dft_avx_sc2_c_dft, ryn_dft_avx_cs2_c_dft, ryn_dft_avx_ccs2_c_dft;
RYN_API SharePass<double> ryn_dft_avx_dz2_c_dft, ryn_dft_avx_zd2_c_dft, ryn_dft_avx_zzd2_c_dft;
RYN_API SharePassOut<float, ComplexF> ryn_dft_avx_ssc2_c_out_dft;
RYN_API SharePassOut<double, ComplexD> ryn_dft_avx_ddz2_c_out_dft;

// The direction of a pass over pairs lies in its routine alone.
RYN_API SharePass<float> ryn_dft_avx_sc2_r_dft, ryn_dft_avx_cs2_r_dft;
RYN_API SharePass<double> ryn_dft_avx_dz2_r_dft, ryn_dft_avx_zd2_r_dft;
RYN_API ShareRowsOut<float, float> ryn_dft_avx_cs2_r_out_dft;
RYN_API ShareRowsOut<double, double> ryn_dft_avx_zd2_r_out_dft;
RYN_API ShareRowsOut<ComplexF, float> ryn_dft_avx_ccs2_r_out_dft;
RYN_API ShareRowsOut<ComplexD, double> ryn_dft_avx_zzd2_r_out_dft;

// One thread's share of a transform of rank 3 or more: `count` indices of the last dimension, or of the one before it
// while the last is transformed. The `2_nd` routines transform the planes of the first two dimensions, the `1_nd`
// routines the dimension `axis`, counted from 0.

template <class T>
using SharePlanes = Int(T* data, const Int* count, RecordRoutine routine1, RecordRoutine routine2,
                        const Descriptor* descriptor, void* work);

/// On real data the two routines are not read.
template <class In, class Out>
using SharePlanesOut = Int(const In* in, Out* out, const Int* count, RecordRoutine routine1, RecordRoutine routine2,
                           const Descriptor* descriptor, void* work);

/// In place; the `_out` forms work on the output, with its strides.
template <class T>
using ShareAxis = Int(T* data, const Int* count, const Int* axis, const Descriptor* descriptor, RecordRoutine routine,
                      const Descriptor* record, void* work);

RYN_API SharePlanes<ComplexF> ryn_dft_avx_c2_nd_par;
RYN_API SharePlanes<ComplexD> ryn_dft_avx_z2_nd_par;
RYN_API SharePlanesOut<ComplexF, ComplexF> ryn_dft_avx_c2_nd_out_par;
RYN_API SharePlanesOut<ComplexD, ComplexD> ryn_dft_avx_z2_nd_out_par;
RYN_API SharePlanesOut<float, ComplexF> ryn_dft_avx_ssc2_nd_out_par;
RYN_API SharePlanesOut<double, ComplexD> ryn_dft_avx_ddz2_nd_out_par;
RYN_API ShareAxis<ComplexF> ryn_dft_avx_c1_nd_par, ryn_dft_avx_c1_nd_out_par, ryn_dft_avx_ssc1_nd_out_par;
RYN_API ShareAxis<ComplexD> ryn_dft_avx_z1_nd_par, ryn_dft_avx_z1_nd_out_par, ryn_dft_avx_ddz1_nd_out_par;

// Backward to real data, the axes go from the input into an intermediate array, and the planes from there to the
// output. The intermediate is dense, unless the descriptor is in place with every real line inside its spectrum: then
// it has the input strides.

template <class T>
using ShareAxisBackward = Int(const T* in, T* intermediate, const Int* count, const Int* axis, RecordRoutine routine,
                              const Descriptor* descriptor, const Descriptor* record, void* work);

template <class Real>
using SharePlanesBackward = Int(const Complex<Real>* intermediate, Real* out, const Int* count,
                                const Descriptor* descriptor, const Descriptor* unused, void* work);

RYN_API ShareAxisBackward<ComplexF> ryn_dft_avx_ccs1_nd_out_par;
RYN_API ShareAxisBackward<ComplexD> ryn_dft_avx_zzd1_nd_out_par;
RYN_API SharePlanesBackward<float> ryn_dft_avx_ccs2_nd_out_par;
RYN_API SharePlanesBackward<double> ryn_dft_avx_zzd2_nd_out_par;

// The four-step method takes n = n1 * n2 points as n1 rows of n2: it transforms the columns, multiplies element (r, c)
// by exp(-+2 pi i rc / n), transforms the rows, and stores them transposed.

/// Hangs on a record's `cleanup_armed`.
struct FourStepRecord {
  Int n1;
  Int n2;   ///< At least n1.
  Int ld1;  ///< n1 and n2, padded to odd multiples of 64 bytes.
  Int ld2;
  Descriptor* child1;
  Descriptor* child2;   ///< child1 itself if the lengths are equal.
  void* table;          ///< exp(-pi i m^2 / 2n) up to m = n1 + n2 - 1, from 64 bytes before m = 0.
  Int avoid_workspace;  ///< 1: work in the output, and not in a work matrix.
  Int lock;
  Int busy;           ///< 1 while a computation holds `work_matrix`.
  void* work_matrix;  ///< n1 rows, ld2 apart; may be null.
};
static_assert(sizeof(FourStepRecord) == 44 || sizeof(void*) != 4);

/// Splits the record's length and builds its FourStepRecord. Returns 102 for a prime; 1, having released the
/// descriptor, for want of memory; or the status of a child that failed, with all that was built still attached.
RYN_API Int ryn_dft_avx_xc_init_data_1d_via_2d(Descriptor* record, Descriptor* descriptor);
RYN_API Int ryn_dft_avx_xz_init_data_1d_via_2d(Descriptor* record, Descriptor* descriptor);

/// Transforms and twiddles `count` columns, the first being number `first`; direction 1 is forward. They go to the work
/// matrix as columns; or, if workspace is avoided, to the output as rows of n1. In place, they must be such rows
/// already.
template <class T>
using FourStepColumns = Int(const Descriptor* descriptor, Int n1, Int source_stride, T* source, T* destination,
                            RecordRoutine routine, Int count, void* work, const FourStepRecord* record, Int first,
                            Int direction);

/// Transforms and scales `count` adjacent lines in place.
template <class Real>
using FourStepRows = Int(Complex<Real>* base, Int stride, Int length, Int buffer_distance, RecordRoutine routine,
                         Int count, const Descriptor* child, void* work, Real scale);

RYN_API FourStepColumns<ComplexF> ryn_dft_avx_xc_4step_1_2;
RYN_API FourStepColumns<ComplexD> ryn_dft_avx_xz_4step_1_2;
RYN_API FourStepRows<float> ryn_dft_avx_xc_4step_3;
RYN_API FourStepRows<double> ryn_dft_avx_xz_4step_3;

}  // namespace ryn::dft
