// One thread's share of each step of a real two-dimensional transform.
#include "dft/core/legacy.h"
#include "dft/drivers/pairs.h"
#include "ryn/dft_drivers.h"

namespace ryn::dft {
namespace {

/// Which side of a line may be longer than its n reals.
enum class Packed { output, input, neither };

template <class R>
Int lines_in_place(Plane<R> data, Index count, Packed packed, LineTransform transform) {
  const Descriptor& record = *transform.record;
  const auto length = [&](Packed side) { return side == packed ? packed_length(record) : transform.length(); };
  const CheckedSize room = packed == Packed::neither ? transform.length() : packed_room(record);
  return transform_lines_with_scratch<R>(data.stride1 != 1, room * 2, data.along_first(length(Packed::input)),
                                         data.along_first(length(Packed::output)), count, transform);
}

template <class R>
Int lines_to_spectrum(ConstPlane<R> in, Plane<Complex<R>> out, Index count, LineTransform transform) {
  const Index n = transform.length();
  return transform_lines_with_scratch<Complex<R>>(out.stride1 != 1, half_length(n), in.along_first(n),
                                                  out.along_first(half_length(n)), count, transform);
}

template <class In, class R>
Int pairs(Plane<const In> in, Plane<R> out, Index count, RecordRoutine routine, const Descriptor& first, void* work) {
  const LineTransform transform{routine, first.next_dimension, work};
  const Index width = pair_block_width<R>(in.stride1, out.stride1);
  const Index padding = std::is_same_v<In, ComplexD> && width == 1 ? scratch_alignment() : 0;
  const auto buffer = work_block<Complex<R>>(CheckedSize(width) * transform.length() + padding);
  if (!buffer) return status_no_memory;
  return first.first_length < 3 ? status_ok : transform_into_pairs(in, out, count, buffer.get(), transform);
}

template <class In, class R>
Int pairs_out_of_place(const In* in, R* out, Index count, RecordRoutine routine, const Descriptor& first, void* work) {
  const Descriptor& second = *first.next_dimension;
  return pairs<In, R>({in, first.first_in_stride, second.first_in_stride},
                      {out, first.first_out_stride, second.first_out_stride}, count, routine, first, work);
}

}  // namespace

RYN_API void ryn_dft_avx_sc2_c_dft(float* data, const Int* stride1, const Int* stride2, const Int* count,
                                   RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  *status = lines_in_place<float>({data, *stride1, *stride2}, *count, Packed::output, {routine, record, work});
}

RYN_API void ryn_dft_avx_dz2_c_dft(double* data, const Int* stride1, const Int* stride2, const Int* count,
                                   RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  *status = lines_in_place<double>({data, *stride1, *stride2}, *count, Packed::output, {routine, record, work});
}

RYN_API void ryn_dft_avx_cs2_c_dft(float* data, const Int* stride1, const Int* stride2, const Int* count,
                                   RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  *status = lines_in_place<float>({data, *stride1, *stride2}, *count, Packed::input, {routine, record, work});
}

RYN_API void ryn_dft_avx_zd2_c_dft(double* data, const Int* stride1, const Int* stride2, const Int* count,
                                   RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  *status = lines_in_place<double>({data, *stride1, *stride2}, *count, Packed::input, {routine, record, work});
}

RYN_API void ryn_dft_avx_ccs2_c_dft(float* data, const Int* stride1, const Int* stride2, const Int* count,
                                    RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  *status = lines_in_place<float>({data, *stride1, *stride2}, *count, Packed::neither, {routine, record, work});
}

RYN_API void ryn_dft_avx_zzd2_c_dft(double* data, const Int* stride1, const Int* stride2, const Int* count,
                                    RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  *status = lines_in_place<double>({data, *stride1, *stride2}, *count, Packed::neither, {routine, record, work});
}

RYN_API void ryn_dft_avx_ssc2_c_out_dft(const float* in, ComplexF* out, const Int* in_stride, const Int* in_distance,
                                        const Int* out_stride, const Int* out_distance, const Int* count,
                                        RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  *status = lines_to_spectrum<float>({in, *in_stride, *in_distance}, {out, *out_stride, *out_distance}, *count,
                                     {routine, record, work});
}

RYN_API void ryn_dft_avx_ddz2_c_out_dft(const double* in, ComplexD* out, const Int* in_stride, const Int* in_distance,
                                        const Int* out_stride, const Int* out_distance, const Int* count,
                                        RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  *status = lines_to_spectrum<double>({in, *in_stride, *in_distance}, {out, *out_stride, *out_distance}, *count,
                                      {routine, record, work});
}

RYN_API void ryn_dft_avx_sc2_r_dft(float* data, const Int* stride1, const Int* stride2, const Int* count,
                                   RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  *status = pairs<float, float>({data, *stride1, *stride2}, {data, *stride1, *stride2}, *count, routine, *record, work);
}

RYN_API void ryn_dft_avx_dz2_r_dft(double* data, const Int* stride1, const Int* stride2, const Int* count,
                                   RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  *status =
      pairs<double, double>({data, *stride1, *stride2}, {data, *stride1, *stride2}, *count, routine, *record, work);
}

RYN_API void ryn_dft_avx_cs2_r_dft(float* data, const Int* stride1, const Int* stride2, const Int* count,
                                   RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  ryn_dft_avx_sc2_r_dft(data, stride1, stride2, count, routine, record, status, work);
}

RYN_API void ryn_dft_avx_zd2_r_dft(double* data, const Int* stride1, const Int* stride2, const Int* count,
                                   RecordRoutine routine, const Descriptor* record, Int* status, void* work) {
  ryn_dft_avx_dz2_r_dft(data, stride1, stride2, count, routine, record, status, work);
}

RYN_API void ryn_dft_avx_cs2_r_out_dft(const float* in, float* out, const Int* count, RecordRoutine routine,
                                       const Descriptor* descriptor, Int* status, void* work) {
  *status = pairs_out_of_place(in, out, *count, routine, *descriptor, work);
}

RYN_API void ryn_dft_avx_zd2_r_out_dft(const double* in, double* out, const Int* count, RecordRoutine routine,
                                       const Descriptor* descriptor, Int* status, void* work) {
  *status = pairs_out_of_place(in, out, *count, routine, *descriptor, work);
}

RYN_API void ryn_dft_avx_ccs2_r_out_dft(const ComplexF* in, float* out, const Int* count, RecordRoutine routine,
                                        const Descriptor* descriptor, Int* status, void* work) {
  *status = pairs_out_of_place(in, out, *count, routine, *descriptor, work);
}

RYN_API void ryn_dft_avx_zzd2_r_out_dft(const ComplexD* in, double* out, const Int* count, RecordRoutine routine,
                                        const Descriptor* descriptor, Int* status, void* work) {
  *status = pairs_out_of_place(in, out, *count, routine, *descriptor, work);
}

}  // namespace ryn::dft
