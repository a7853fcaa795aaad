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

// Both directions over pairs are one pass: the routine holds the direction.
RYN_API void ryn_dft_avx_sc2_r_dft(RYN_SHARE_PASS_PARAMETERS(float)) {
  *status = pairs<float, float>({data, *stride1, *stride2}, {data, *stride1, *stride2}, *count, routine, *record, work);
}

RYN_API void ryn_dft_avx_dz2_r_dft(RYN_SHARE_PASS_PARAMETERS(double)) {
  *status =
      pairs<double, double>({data, *stride1, *stride2}, {data, *stride1, *stride2}, *count, routine, *record, work);
}

RYN_API void ryn_dft_avx_cs2_r_dft(RYN_SHARE_PASS_PARAMETERS(float)) {
  ryn_dft_avx_sc2_r_dft(data, stride1, stride2, count, routine, record, status, work);
}

RYN_API void ryn_dft_avx_zd2_r_dft(RYN_SHARE_PASS_PARAMETERS(double)) {
  ryn_dft_avx_dz2_r_dft(data, stride1, stride2, count, routine, record, status, work);
}

// Real lines into packed ones, the reverse, and n reals into n reals: the packing tells which.
#define RYN_ENTRY(name, R, packing)                                                                            \
  RYN_API void name(RYN_SHARE_PASS_PARAMETERS(R)) {                                                            \
    *status = lines_in_place<R>({data, *stride1, *stride2}, *count, Packed::packing, {routine, record, work}); \
  }
#define RYN_ENTRIES(single_precision, double_precision, packing) \
  RYN_ENTRY(single_precision, float, packing) RYN_ENTRY(double_precision, double, packing)
RYN_ENTRIES(ryn_dft_avx_sc2_c_dft, ryn_dft_avx_dz2_c_dft, output)
RYN_ENTRIES(ryn_dft_avx_cs2_c_dft, ryn_dft_avx_zd2_c_dft, input)
RYN_ENTRIES(ryn_dft_avx_ccs2_c_dft, ryn_dft_avx_zzd2_c_dft, neither)
#undef RYN_ENTRIES
#undef RYN_ENTRY

RYN_SHARE_PASS_OUT_ENTRY(ryn_dft_avx_ssc2_c_out_dft, float, ComplexF, lines_to_spectrum<float>)
RYN_SHARE_PASS_OUT_ENTRY(ryn_dft_avx_ddz2_c_out_dft, double, ComplexD, lines_to_spectrum<double>)

#define RYN_ENTRY(name, In, Out)                                               \
  RYN_API void name(RYN_SHARE_ROWS_OUT_PARAMETERS(In, Out)) {                  \
    *status = pairs_out_of_place(in, out, *count, routine, *descriptor, work); \
  }
RYN_ENTRY(ryn_dft_avx_cs2_r_out_dft, float, float)
RYN_ENTRY(ryn_dft_avx_zd2_r_out_dft, double, double)
RYN_ENTRY(ryn_dft_avx_ccs2_r_out_dft, ComplexF, float)
RYN_ENTRY(ryn_dft_avx_zzd2_r_out_dft, ComplexD, double)
#undef RYN_ENTRY

}  // namespace ryn::dft
