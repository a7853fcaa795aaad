// The compute routines of the legacy path. Each hands its transform to the cheapest executor that can do it: the
// record's routine, the two-dimensional pass, the serial driver, or the core's threads.
#include <array>

#include "dft/drivers/shape.h"
#include "dft/legacy/compute.h"
#include "frame/core/dft.h"
#include "ryn/dft_drivers.h"

namespace ryn::dft {
namespace {

using enum Direction;
using enum Placement;

// Builds the routines that commit installs in a descriptor, one for each precision, direction and
// placement. A call first obtains one work buffer of the size found at commit, then moves the
// caller's pointers by the descriptor's offsets, and then picks an executor. The direct flags are
// tried first; a single complex line may next go to its parallel routine; what remains goes to a
// serial driver or to the core's threads. The flags, record routines and work size are read from
// the descriptor and not checked again, so commit must have finished before a call.
constexpr std::size_t stack_work_bytes = 16384;

/// The stack area has a frame of its own, which a call that needs no buffer never enters.
template <class Compute>
[[gnu::noinline]] Int with_stack_area(Compute& compute) {
  // The area lasts only as long as this call, so compute must not keep its address.
  alignas(page_alignment) std::byte area[stack_work_bytes];
  return compute(static_cast<void*>(area));
}

/// Runs compute(work) with a buffer that serves every record: none, one on the stack, or one from the heap.
template <class Compute>
Int with_work_buffer(const Descriptor& d, Compute compute) {
  // No work size gives a null pointer, 1 to 16383 bytes use the stack, and 16384 or more use the
  // heap, because the test below is strict.
  if (d.max_work_bytes == 0) return compute(nullptr);
  if (d.max_work_bytes < stack_work_bytes) return with_stack_area(compute);
  // The block is held in a named variable so that it outlives the call to compute.
  const WorkBlock<std::byte> block = work_block<std::byte>(d.max_work_bytes);
  if (!block) return status_no_memory;
  return compute(static_cast<void*>(block.get()));
}

/// A serial driver, and the core's threaded routine for the same data.
template <class Serial, class Threaded>
struct Executors {
  Serial* serial;
  Threaded* threaded;

  template <class... Arrays>
  Int operator()(Descriptor* d, bool alone, void* work, Arrays*... arrays) const {
    // The two signatures differ: the serial driver takes the descriptor, the batch size and the
    // buffer, whereas the threaded routine takes the address of the descriptor pointer and no
    // batch size. That address is of the local parameter, so it is valid only until the routine
    // returns.
    return alone ? serial(d, arrays..., d->howmany, work) : threaded(&d, arrays..., work);
  }
};

// Lets the tables below be written from pairs of function names, with both signatures deduced.
template <class Serial, class Threaded>
Executors(Serial*, Threaded*) -> Executors<Serial, Threaded>;

// Left undefined, so that a precision without a table fails to compile.
template <class R>
struct ExecutorsOf;

template <>
struct ExecutorsOf<float> {
  static constexpr Executors complex_forward{ryn_dft_avx_xcforward, ryn_dft_compute_forward_c_par};
  static constexpr Executors complex_backward{ryn_dft_avx_xcbackward, ryn_dft_compute_backward_c_par};
  static constexpr Executors complex_forward_out{ryn_dft_avx_xcforward_out, ryn_dft_compute_forward_c_out_par};
  static constexpr Executors complex_backward_out{ryn_dft_avx_xcbackward_out, ryn_dft_compute_backward_c_out_par};
  // The packed entries in place take one real array, as both sides have the same element type.
  static constexpr Executors to_packed{ryn_dft_avx_xsforward, ryn_dft_compute_forward_s_par};
  static constexpr Executors from_packed{ryn_dft_avx_xsbackward, ryn_dft_compute_backward_s_par};
  static constexpr Executors to_packed_out{ryn_dft_avx_xsforward_out, ryn_dft_compute_forward_s_out_par};
  static constexpr Executors from_packed_out{ryn_dft_avx_xsbackward_out, ryn_dft_compute_backward_s_out_par};
  // The spectrum entries take two pointers even in place, one typed for the reals and one for the
  // complex values.
  static constexpr Executors to_spectrum{ryn_dft_avx_xscforward, ryn_dft_compute_forward_sc_par};
  static constexpr Executors from_spectrum{ryn_dft_avx_xcsbackward, ryn_dft_compute_backward_cs_par};
  static constexpr Executors to_spectrum_out{ryn_dft_avx_xscforward_out, ryn_dft_compute_forward_sc_out_par};
  static constexpr Executors from_spectrum_out{ryn_dft_avx_xcsbackward_out, ryn_dft_compute_backward_cs_out_par};
};

template <>
struct ExecutorsOf<double> {
  static constexpr Executors complex_forward{ryn_dft_avx_xzforward, ryn_dft_compute_forward_z_par};
  static constexpr Executors complex_backward{ryn_dft_avx_xzbackward, ryn_dft_compute_backward_z_par};
  static constexpr Executors complex_forward_out{ryn_dft_avx_xzforward_out, ryn_dft_compute_forward_z_out_par};
  static constexpr Executors complex_backward_out{ryn_dft_avx_xzbackward_out, ryn_dft_compute_backward_z_out_par};
  static constexpr Executors to_packed{ryn_dft_avx_xdforward, ryn_dft_compute_forward_d_par};
  static constexpr Executors from_packed{ryn_dft_avx_xdbackward, ryn_dft_compute_backward_d_par};
  static constexpr Executors to_packed_out{ryn_dft_avx_xdforward_out, ryn_dft_compute_forward_d_out_par};
  static constexpr Executors from_packed_out{ryn_dft_avx_xdbackward_out, ryn_dft_compute_backward_d_out_par};
  static constexpr Executors to_spectrum{ryn_dft_avx_xdzforward, ryn_dft_compute_forward_dz_par};
  static constexpr Executors from_spectrum{ryn_dft_avx_xzdbackward, ryn_dft_compute_backward_zd_par};
  static constexpr Executors to_spectrum_out{ryn_dft_avx_xdzforward_out, ryn_dft_compute_forward_dz_out_par};
  static constexpr Executors from_spectrum_out{ryn_dft_avx_xzdbackward_out, ryn_dft_compute_backward_zd_out_par};
};

bool has_flag(const Descriptor& d, std::uint32_t flag) { return (d.flags & flag) != 0; }

template <class R>
Int direct_complex_2d(const Descriptor& d, Direction direction, Placement placement, void* in, void* out, void* work) {
  // The direct flag for two dimensions must be set only on a chain of at least two records, since
  // the second is dereferenced unchecked.
  const Descriptor& second = *d.next_dimension;
  const auto routine = complex_routine<R>[direction];
  // Commit fills in only the driver for the descriptor's own placement, so the placement passed
  // here must agree with it.
  const Driver2d driver = d.*driver_2d<R>;
  if (placement == in_place) {
    // One set of strides serves both sides in place; the output strides are not looked at.
    return driver.in_place(in, &d.first_in_stride, &second.first_in_stride, d.*routine, second.*routine, &d, work);
  }
  return driver.out_of_place(in, out, &d.first_in_stride, &second.first_in_stride, &d.first_out_stride,
                             &second.first_out_stride, d.*routine, second.*routine, &d, work);
}

template <class R>
Int execute_complex(Descriptor& d, Direction direction, Placement placement, Family family, void* in, void* out,
                    void* work) {
  using E = ExecutorsOf<R>;
  // A direct record is run before threads are considered, and for split data too, in which case
  // the pointers lead to pairs of arrays.
  if (has_flag(d, flag_direct_1d)) return complex_transform<R>(d, direction, work)(in, out);
  if (has_flag(d, flag_direct_2d) && !is_split(d)) return direct_complex_2d<R>(d, direction, placement, in, out, work);

  // Split data go to the serial driver whatever the number of threads.
  const bool alone = d.threads_used == 1 || is_split(d);
  const RecordRoutine parallel = d.*parallel_routine<R>[direction];
  // Commit clears the parallel routine of the records it sets up, but skips that setup for a
  // single line with several threads. A routine found here is therefore one that was installed
  // before.
  if (!alone && family == Family::one_dimension && d.howmany == 1 && parallel != nullptr) {
    // Without an armed cleanup the call fails before any data are touched.
    return d.cleanup_armed != nullptr ? parallel(in, out, &d, work) : status_failed;
  }
  if (placement == in_place)
    return (direction == forward ? E::complex_forward : E::complex_backward)(&d, alone, work, in);
  return (direction == forward ? E::complex_forward_out : E::complex_backward_out)(&d, alone, work, in, out);
}

template <class T>
T* past(void* data, Int offset) {
  // The offset counts elements of T, not bytes: 3 moves a pointer to double-precision complex
  // values by 48 bytes.
  return static_cast<T*>(data) + offset;
}

template <class R>
Int compute_complex(Descriptor& d, Direction direction, Placement placement, Family family, std::array<void*, 4> data) {
  return with_work_buffer(d, [&](void* work) {
    const auto execute = [&](void* in, void* out) {
      return execute_complex<R>(d, direction, placement, family, in, out, work);
    };
    if (!is_split(d)) {
      auto* const in = past<Complex<R>>(data[0], d.in_offset);
      // In place the second array and the output offset are ignored, and both arguments are the
      // same address.
      return execute(in, placement == in_place ? in : past<Complex<R>>(data[1], d.out_offset));
    }
    // Split data are passed as the address of a pair of pointers, which the executor reads through
    // its untyped argument. The pairs are locals and must stay alive until it returns. The input
    // offset applies to both arrays.
    SplitPair<R> in{past<R>(data[0], d.in_offset), past<R>(data[1], d.in_offset)};
    if (placement == in_place) return execute(&in, &in);
    // The third and fourth arrays are read only after the in-place case has returned, as they are
    // null there.
    SplitPair<R> out{past<R>(data[2], d.out_offset), past<R>(data[3], d.out_offset)};
    return execute(&in, &out);
  });
}

/// `output_stride` names the strides of the output, which in place may be those of the input.
template <class R>
Int direct_real(const Descriptor& d, Direction direction, void* in, void* out, Int Descriptor::*output_stride,
                void* work) {
  // A single record needs no strides from here; the pass over two dimensions below is handed those
  // of both records.
  if (has_flag(d, flag_direct_1d)) return real_transform<R>(d, direction, work)(in, out);
  const Descriptor& second = *d.next_dimension;
  // The same member is taken from both records, so one choice by the caller switches both output
  // strides together.
  return (d.*real_pass_2d<R>[direction])(in, out, &d.first_in_stride, &second.first_in_stride, &(d.*output_stride),
                                         &(second.*output_stride), &d, work);
}

template <class R>
Int execute_packed(Descriptor& d, Direction direction, Placement placement, void* input, void* output, void* work) {
  using E = ExecutorsOf<R>;
  const bool direct = has_flag(d, flag_direct_1d | flag_direct_2d);
  const bool alone = d.threads_used == 1;
  R* const in = past<R>(input, d.in_offset);
  if (placement == in_place) {
    // The output follows the input's strides and offset here; the descriptor's output layout plays
    // no part.
    if (direct) return direct_real<R>(d, direction, in, in, &Descriptor::first_in_stride, work);
    return (direction == forward ? E::to_packed : E::from_packed)(&d, alone, work, in);
  }
  R* const out = past<R>(output, d.out_offset);
  if (direct) return direct_real<R>(d, direction, in, out, &Descriptor::first_out_stride, work);
  return (direction == forward ? E::to_packed_out : E::from_packed_out)(&d, alone, work, in, out);
}

/// In place, the forward pass over a plane would overwrite lines it has yet to read, unless each keeps to its own.
template <class R>
Int execute_to_spectrum(Descriptor& d, Placement placement, R* in, Complex<R>* out, void* work) {
  const auto pass_is_safe = [&](const Shape& shape) { return lines_coincide(shape.input(in), shape.output(out)); };
  if (has_flag(d, flag_direct_1d) ||
      (has_flag(d, flag_direct_2d) && (placement != in_place || pass_is_safe(Shape(d))))) {
    return direct_real<R>(d, forward, in, out, &Descriptor::first_out_stride, work);
  }
  using E = ExecutorsOf<R>;
  // A plane that fails the test comes here. The serial in-place driver compares the footprints
  // itself and buffers or copies the input where needed.
  return (placement == in_place ? E::to_spectrum : E::to_spectrum_out)(&d, d.threads_used == 1, work, in, out);
}

template <class R>
Int execute_from_spectrum(Descriptor& d, Placement placement, Complex<R>* in, R* out, void* work) {
  using E = ExecutorsOf<R>;
  // The output's own strides are used even in place, unlike for packed data, because the two sides
  // count in different units: complex values going in, reals coming out.
  if (has_flag(d, flag_direct_1d | flag_direct_2d))
    return direct_real<R>(d, backward, in, out, &Descriptor::first_out_stride, work);
  return (placement == in_place ? E::from_spectrum : E::from_spectrum_out)(&d, d.threads_used == 1, work, in, out);
}

template <class R>
Int compute_real(Descriptor& d, Direction direction, Placement placement, void* in, void* out) {
  using C = Complex<R>;
  return with_work_buffer(d, [&](void* work) {
    // Packed data are passed with their original pointers, since that routine adds the offsets
    // itself. The spectrum routines below expect them already added.
    if (!has_complex_spectrum(d)) return execute_packed<R>(d, direction, placement, in, out, work);
    // Each offset is counted in the elements of its own side, so the real and complex types change
    // places with the direction.
    return direction == forward
               ? execute_to_spectrum(d, placement, past<R>(in, d.in_offset), past<C>(out, d.out_offset), work)
               : execute_from_spectrum(d, placement, past<C>(in, d.in_offset), past<R>(out, d.out_offset), work);
  });
}

// A caller passes only as many arrays as the descriptor's `array_count`, so no other argument may be looked at.

template <class R, Direction D, Placement P, Family F>
Int dft_compute_complex(Descriptor* d, void* data1, void* data2, void* data3, void* data4, void* /*workspace*/) {
  // This is the only case with four arrays: two parts in and two parts out.
  if (is_split(*d) && P != in_place) return compute_complex<R>(*d, D, P, F, {data1, data2, data3, data4});
  // Split data in place bring two arrays, as do interleaved data out of place. Interleaved data in
  // place bring one, so null stands in for the argument that may not be read.
  return compute_complex<R>(*d, D, P, F, {data1, is_split(*d) || P != in_place ? data2 : nullptr});
}

template <class R, Direction D, Placement P>
Int dft_compute_real(Descriptor* d, void* data1, void* data2, void*, void*, void* /*workspace*/) {
  // In place the first array is given for both sides, which leaves the second argument unread.
  return compute_real<R>(*d, D, P, data1, P == in_place ? data1 : data2);
}

// The placement is fixed in the routine's type and not read from the descriptor at the call.
// Changing a descriptor's placement therefore has no effect here until a new commit installs the
// other pair.
template <class R, Placement P, Family F>
constexpr ByDirection<ComputeRoutine> complex_pair = {dft_compute_complex<R, forward, P, F>,
                                                      dft_compute_complex<R, backward, P, F>};

template <class R, Placement P>
constexpr ByDirection<ComputeRoutine> real_pair = {dft_compute_real<R, forward, P>, dft_compute_real<R, backward, P>};

}  // namespace

// The family matters only to the parallel route for a single line. Commit passes one_dimension for
// every descriptor of rank 1, even when the entry for many dimensions was called.
template <class R>
ByDirection<ComputeRoutine> complex_compute_routines(Placement placement, Family family) {
  using enum Family;
  if (family == one_dimension) {
    return placement == in_place ? complex_pair<R, in_place, one_dimension>
                                 : complex_pair<R, not_in_place, one_dimension>;
  }
  return placement == in_place ? complex_pair<R, in_place, many_dimensions>
                               : complex_pair<R, not_in_place, many_dimensions>;
}

template <class R>
ByDirection<ComputeRoutine> real_compute_routines(Placement placement) {
  return placement == in_place ? real_pair<R, in_place> : real_pair<R, not_in_place>;
}

// The definitions are in this source file, so other sources can link only to the precisions
// instantiated here.
template ByDirection<ComputeRoutine> complex_compute_routines<float>(Placement, Family);
template ByDirection<ComputeRoutine> real_compute_routines<float>(Placement);

template ByDirection<ComputeRoutine> complex_compute_routines<double>(Placement, Family);
template ByDirection<ComputeRoutine> real_compute_routines<double>(Placement);

}  // namespace ryn::dft
