// Real two-dimensional transforms. Of the spectrum along the first dimension, frequency 0 and the middle one of an even
// length are real, and get a real transform along the second dimension; the others get a complex one.
//
// A backward transform that is not in place has only n1 x n2 reals to work in. So it keeps its lines in Perm order,
// which is what the real routines of such a descriptor read.
#include "dft/drivers/pairs.h"
#include "dft/drivers/planes.h"
#include "ryn/dft_drivers.h"

namespace ryn::dft {
namespace {

using enum Direction;

/// Where a packed line keeps its real middle frequency and its first complex one.
struct Positions {
  Index middle;
  Index pairs;
};

Positions positions_of(PackedFormat format, Index n) {
  if (format == PackedFormat::ccs) return {n, 2};
  if (format == PackedFormat::pack) return {n - 1, 1};
  return {1, 2 - n % 2};
}

/// Copies the spectrum of n reals, as complex values or in CCS order, to n reals in Perm order.
template <class T, class R>
void gather_perm(Strided<const T> spectrum, Index n, R* perm) {
  constexpr Index step = is_complex<T> ? 1 : 2;
  perm[0] = real_part(spectrum[0]);
  if (n % 2 == 0) perm[1] = real_part(spectrum[n / 2 * step]);
  if (n < 3) return;
  gather(Lines<const T>{&spectrum[step], (n - 1) / 2 * step, spectrum.step}, 0, 1, Matrix(perm + 2 - n % 2, 0));
}

/// What the steps of one transform share.
template <class R>
struct RealPlane {
  using C = Complex<R>;

  RealPlane(const Descriptor& record, void* work_area)
      : first(record), second(*record.next_dimension), work(work_area) {}

  /// Obtains scratch for a line with `spare` more values, and for a block of `width` complex lines.
  bool reserve(Index spare, Index width) {
    const CheckedSize line = CheckedSize(std::max(n1, n2)) + spare;
    scratch = work_block<C>(std::max(line.value(), (CheckedSize(width) * n2).value()));
    return scratch != nullptr;
  }

  R* line() const { return as_reals(scratch.get()); }

  template <class In>
  Int transform_pairs(Plane<const In> in, Plane<R> out, Direction direction) const {
    return transform_into_pairs(in, out, (n1 - 1) / 2, scratch.get(), complex_transform<R>(second, direction, work));
  }

  /// The real transform of one line, through the scratch.
  template <class In>
  Int transform_line(const Descriptor& record, Direction direction, Lines<In> in, Lines<R> out) const {
    return transform_blocks(in, out, 1, Matrix(line(), 0), one_by_one, real_transform<R>(record, direction, work));
  }

  /// The backward transform of one line that the routine wants in Perm order, made in `staging`.
  template <class In>
  Int transform_as_perm(const Descriptor& record, Lines<const In> in, Lines<R> out, R* staging) const {
    gather_perm(Strided(in.data, in.stride), out.length, staging);
    const Int status = real_transform<R>(record, backward, work)(staging);
    if (status == status_ok && staging != out.data) scatter(Matrix(staging, 0), out, 0, 1);
    return status;
  }

  R* staging_for(Lines<R> out) const { return out.contiguous() ? out.data : line(); }

  /// The real transforms along the first dimension. The scratch serves only strided output.
  template <class In, class Out>
  Int transform_first(Direction direction, Lines<In> in, Lines<Out> out) const {
    return transform_lines(in, out, n2, out.contiguous() ? nullptr : line(), real_transform<R>(first, direction, work));
  }

  const Descriptor& first;
  const Descriptor& second;
  void* work;
  Index n1 = first.first_length;
  Index n2 = second.first_length;
  WorkBlock<C> scratch = nullptr;
};

/// The steps along the second dimension of a backward transform from a complex spectrum, into `lines`.
template <class R>
Int second_dimension_from_spectrum(const RealPlane<R>& p, ConstPlane<Complex<R>> in, Plane<R> lines) {
  const bool perm = !is_in_place(p.first);
  const Positions at = positions_of(perm ? PackedFormat::perm : PackedFormat::ccs, p.n1);
  const auto real_line = [&](Index frequency, Index position) {
    const auto from = in.from(frequency).along_second(p.n2);
    const auto to = lines.from(position).along_second(p.n2);
    return perm ? p.transform_as_perm(p.second, from, to, p.line()) : p.transform_line(p.second, backward, from, to);
  };
  const auto pairs = [&] {
    return p.n1 < 3 ? status_ok : p.transform_pairs(in.from(1), lines.from(at.pairs), backward);
  };

  Int status = is_single<R> ? pairs() : real_line(0, 0);
  if (status == status_ok) status = is_single<R> ? real_line(0, 0) : pairs();
  return status != status_ok || p.n1 % 2 != 0 ? status : real_line(p.n1 / 2, at.middle);
}

/// In place, where the real lines do not lie inside their spectra. All input is read before any output is written, and
/// the routine, which writes beyond its line, never works in the output.
template <class R>
Int from_spectrum_by_temporary(const RealPlane<R>& p, ConstPlane<Complex<R>> in, Plane<R> out) {
  const Index h = half_length(p.n1);
  const auto temporary = work_block<Complex<R>>(CheckedSize(h) * p.n2);
  if (!temporary) return status_no_memory;
  if (p.n2 == 1) return p.transform_line(p.first, backward, in.along_first(h), out.along_first(p.n1));

  std::fill_n(temporary.get(), h * p.n2, Complex<R>{});
  const Plane<R> lines{as_reals(temporary.get()), 1, 2 * h};
  if (const Int status = second_dimension_from_spectrum(p, in, lines)) return status;
  return transform_blocks(lines.along_first(2 * h), out.along_first(p.n1), p.n2, Matrix(p.line(), 0), one_by_one,
                          real_transform<R>(p.first, backward, p.work));
}

template <class In, class Out, class Transform>
Int run(Transform transform, void* in, void* out, Int in_stride1, Int in_stride2, Int out_stride1, Int out_stride2,
        const Descriptor* descriptor, void* work) {
  return transform({static_cast<const In*>(in), in_stride1, in_stride2},
                   {static_cast<Out*>(out), out_stride1, out_stride2}, *descriptor, work);
}

}  // namespace

template <class R>
Int plane_to_packed(ConstPlane<R> in, Plane<R> out, const Descriptor& record, void* work) {
  RealPlane<R> p(record, work);
  if (!p.reserve(is_ccs(record) ? 2 : 0, block_width<R>)) return status_no_memory;
  const Int status = p.transform_first(forward, in.along_first(p.n1), out.along_first(packed_length(record)));
  if (status != status_ok || p.n2 <= 1) return status;

  const Positions at = positions_of(record.packed_format, p.n1);
  const auto real_line = [&](Plane<R> line) {
    return p.transform_line(p.second, forward, line.along_second(p.n2), line.along_second(packed_length(p.second)));
  };
  if (const Int failure = real_line(out)) return failure;
  if (const Int failure = p.n1 % 2 == 0 ? real_line(out.from(at.middle)) : status_ok) return failure;
  return p.n1 < 3 ? status_ok : p.template transform_pairs<R>(out.from(at.pairs), out.from(at.pairs), forward);
}

template <class R>
Int plane_from_packed(ConstPlane<R> in, Plane<R> out, const Descriptor& record, void* work) {
  RealPlane<R> p(record, work);
  if (!p.reserve(is_ccs(record) ? 2 : 0, block_width<R>)) return status_no_memory;
  const bool to_perm = is_ccs(record) && in.data != out.data;
  const Lines<R> result = out.along_first(p.n1);
  if (p.n2 <= 1) {
    const auto line = in.along_first(packed_length(record));
    return to_perm ? p.transform_as_perm(record, line, result, p.staging_for(result))
                   : p.transform_first(backward, line, result);
  }

  const Positions from = positions_of(record.packed_format, p.n1);
  const Positions to = to_perm ? positions_of(PackedFormat::perm, p.n1) : from;
  const auto real_line = [&](Index source, Index target) {
    const auto packed = in.from(source).along_second(packed_length(p.second));
    const auto real = out.from(target).along_second(p.n2);
    return to_perm ? p.transform_as_perm(p.second, packed, real, p.line())
                   : p.transform_line(p.second, backward, packed, real);
  };
  Int status = p.n1 < 3 ? status_ok : p.transform_pairs(in.from(from.pairs), out.from(to.pairs), backward);
  if (status == status_ok) status = real_line(0, 0);
  if (status == status_ok && p.n1 % 2 == 0) status = real_line(from.middle, to.middle);
  if (status != status_ok) return status;
  return p.transform_first(backward, out.along_first(to_perm ? p.n1 : packed_length(record)), result);
}

template <class R>
Int plane_to_spectrum(ConstPlane<R> in, Plane<Complex<R>> out, const Descriptor& record, void* work) {
  RealPlane<R> p(record, work);
  if (!p.reserve(2, block_width<R>)) return status_no_memory;
  const Index h = half_length(p.n1);
  const Int status = p.transform_first(forward, in.along_first(p.n1), out.along_first(h));
  if (status != status_ok || p.n2 <= 1) return status;

  const auto columns = out.along_second(p.n2);
  const Blocking blocking{out.stride1 == 1 ? block_width<R> : 1, Tail::halving};
  return transform_blocks(columns, columns, h, Matrix(p.scratch.get(), p.n2), blocking,
                          complex_transform<R>(p.second, forward, work));
}

template <class R>
Int plane_from_spectrum(ConstPlane<Complex<R>> in, Plane<R> out, const Descriptor& record, void* work) {
  RealPlane<R> p(record, work);
  if (!p.reserve(2, std::min(p.n1, block_width<R>))) return status_no_memory;
  const bool lines_coincide = as_reals(in.data) == out.data && in.stride1 == 1 && out.stride1 == 1 &&
                              out.stride2 == 2 * std::int64_t{in.stride2};
  if (is_in_place(record) && !lines_coincide) return from_spectrum_by_temporary(p, in, out);

  const Lines<R> result = out.along_first(p.n1);
  if (p.n2 > 1) {
    if (const Int status = second_dimension_from_spectrum(p, in, out)) return status;
  } else if (!is_in_place(record)) {
    return p.transform_as_perm(record, in.along_first(half_length(p.n1)), result, p.staging_for(result));
  }
  return p.transform_first(backward, result, result);
}

template Int plane_to_packed(ConstPlane<float>, Plane<float>, const Descriptor&, void*);
template Int plane_from_packed(ConstPlane<float>, Plane<float>, const Descriptor&, void*);
template Int plane_to_spectrum(ConstPlane<float>, Plane<ComplexF>, const Descriptor&, void*);
template Int plane_from_spectrum(ConstPlane<ComplexF>, Plane<float>, const Descriptor&, void*);

template Int plane_to_packed(ConstPlane<double>, Plane<double>, const Descriptor&, void*);
template Int plane_from_packed(ConstPlane<double>, Plane<double>, const Descriptor&, void*);
template Int plane_to_spectrum(ConstPlane<double>, Plane<ComplexD>, const Descriptor&, void*);
template Int plane_from_spectrum(ConstPlane<ComplexD>, Plane<double>, const Descriptor&, void*);

// Each exported pass reads its strides and runs `pass` over one plane of `In` into one of `Out`.
#define RYN_ENTRY(name, pass, In, Out)                                                                  \
  RYN_API Int name(void* in, void* out, const Int* is1, const Int* is2, const Int* os1, const Int* os2, \
                   const Descriptor* descriptor, void* work) {                                          \
    return run<In, Out>(pass, in, out, *is1, *is2, *os1, *os2, descriptor, work);                       \
  }
RYN_ENTRY(ryn_dft_avx_xscdft2d, plane_to_packed<float>, float, float)
RYN_ENTRY(ryn_dft_avx_xdzdft2d, plane_to_packed<double>, double, double)
RYN_ENTRY(ryn_dft_avx_xcsdft2d, plane_from_packed<float>, float, float)
RYN_ENTRY(ryn_dft_avx_xzddft2d, plane_from_packed<double>, double, double)
RYN_ENTRY(ryn_dft_avx_xsccdft2d, plane_to_spectrum<float>, float, ComplexF)
RYN_ENTRY(ryn_dft_avx_xdzzdft2d, plane_to_spectrum<double>, double, ComplexD)
RYN_ENTRY(ryn_dft_avx_xccsdft2d, plane_from_spectrum<float>, ComplexF, float)
RYN_ENTRY(ryn_dft_avx_xzzddft2d, plane_from_spectrum<double>, ComplexD, double)
#undef RYN_ENTRY

}  // namespace ryn::dft
