// The transform block: operands zero-padded to lengths the transforms handle well, forward transforms through one
// descriptor, the product of the spectra, and the backward transform scaled by 1 / N.
//
// Real data of rank 2 take real-to-complex transforms out of place, from two real buffers; every other rank, and all
// complex data, take complex transforms in place, real data with zero imaginary parts.
#include "conv/fft/block.h"

#include <array>
#include <bit>
#include <cstdint>

#include "common/scratch.h"
#include "conv/fft/passes.h"
#include "frame/core/dfti.h"
#include "ryn/conv.h"

namespace ryn::conv {
namespace {

constexpr Int buffer_alignment = 128;

/// The transform length for a linear length: a power of two in rank 2, a multiple of 4 in rank 3, an even length in
/// rank 4, the linear length itself above.
std::uint64_t transform_length(Int rank, Int linear) {
  const auto length = static_cast<std::uint64_t>(linear);
  if (rank == 2) return std::bit_ceil(length);
  if (rank == 3) return (length + 3) & ~std::uint64_t{3};
  if (rank == 4) return (length + 1) & ~std::uint64_t{1};
  return length;
}

/// The padded shape of the transforms.
struct Transform {
  std::array<Index, 7> stride{};  ///< Of the buffers, dimension 0 contiguous.
  std::array<Int, 7> lengths{};   ///< For the descriptor, the highest dimension first.
  std::uint64_t size = 1;
  bool fits = true;  ///< Whether the lengths and the size fit the interface's integers.
};

Transform transform_of(Int rank, const Int* L) {
  Transform t;
  for (Int k = 0; k < rank; ++k) {
    const std::uint64_t n = transform_length(rank, L[k]);
    t.stride[k] = static_cast<Index>(t.size);
    t.lengths[rank - 1 - k] = static_cast<Int>(n);
    t.size *= n;
    t.fits = t.fits && n <= INT32_MAX && t.size <= INT32_MAX;
    if (!t.fits) return t;
  }
  return t;
}

/// How x or y lies in memory, read in order or reversed along every dimension.
Axes operand_axes(Int rank, const Int* shape, const Int* stride, bool reverse) {
  Axes axes{};
  for (Int d = 0; d < rank; ++d) {
    const Index last = shape[d] - 1;
    const Index step = stride[d];
    if (step >= 0) {
      axes[d] = reverse ? Axis{last * step, -step} : Axis{0, step};
    } else {
      axes[d] = reverse ? Axis{0, -step} : Axis{last * -step, step};
    }
  }
  return axes;
}

template <class To, class From>
void gather(Int rank, To* buffer, const Transform& t, const From* operand, const Int* shape, const Int* stride,
            bool reverse) {
  BoxCopy<To, From> c{};
  for (Int d = 0; d < rank; ++d) c.count[d] = shape[d];
  c.to = dense_axes(rank, t.stride.data());
  c.from = operand_axes(rank, shape, stride, reverse);
  copy_box(c, rank, buffer, operand);
}

template <class To, class From>
void store(Int rank, To* work, const Index* workstride, const From* buffer, const Transform& t, const Int* L) {
  BoxCopy<To, From> c{};
  for (Int d = 0; d < rank; ++d) c.count[d] = L[d];
  c.to = dense_axes(rank, workstride);
  c.from = dense_axes(rank, t.stride.data());
  copy_box(c, rank, work, buffer);
}

/// The calls of one descriptor, each judged by its status; after the first failure none is made but the release.
template <class R>
class Descriptor {
 public:
  Descriptor(Int rank, dft::Domain domain, const Int* lengths) {
    const auto create = by_precision<R>(DftiCreateDescriptor_s_md, DftiCreateDescriptor_d_md);
    created_ = succeeds(create(&handle_, domain, rank, lengths));
  }

  /// Whether no call has failed yet.
  bool fine() const { return !failed_; }

  bool set(DftiParameter parameter, auto value) { return fine() && succeeds(DftiSetValue(handle_, parameter, value)); }
  bool commit() { return fine() && succeeds(DftiCommitDescriptor(handle_)); }
  bool forward(void* in, void* out) { return fine() && succeeds(DftiComputeForward(handle_, in, out)); }
  bool forward(void* data) { return fine() && succeeds(DftiComputeForward(handle_, data)); }
  bool backward(void* in, void* out) { return fine() && succeeds(DftiComputeBackward(handle_, in, out)); }
  bool backward(void* data) { return fine() && succeeds(DftiComputeBackward(handle_, data)); }

  /// Releases the descriptor, if it was created, and returns whether every call succeeded.
  bool release() {
    if (created_) succeeds(DftiFreeDescriptor(&handle_));
    created_ = false;
    return fine();
  }

 private:
  bool succeeds(Int status) {
    if (DftiErrorClass(status, 0) == 0) failed_ = true;
    return !failed_;
  }

  DftiHandle handle_ = nullptr;
  bool created_ = false;
  bool failed_ = false;
};

/// Transforms both operands, multiplies the spectra into y's and transforms back, through one committed descriptor.
/// `real` names the real buffers of the real-to-complex path, or is null.
template <class R>
bool transform_and_multiply(const Transform& t, Complex<R>* x_spectrum, Complex<R>* y_spectrum, R* x_real, R* y_real,
                            Descriptor<R>& d) {
  const bool real = x_real != nullptr;
  if (real) {
    d.set(DftiParameter::placement, static_cast<Int>(dft::Placement::not_in_place));
    d.set(DftiParameter::packed_format, dfti_complex_format);
    d.set(DftiParameter::conjugate_even_storage, static_cast<Int>(dft::Storage::complex_complex));
  }
  d.set(DftiParameter::backward_scale, 1.0 / static_cast<double>(static_cast<std::uint32_t>(t.size)));
  d.commit();
  if (real ? !(d.forward(x_real, x_spectrum) && d.forward(y_real, y_spectrum))
           : !(d.forward(x_spectrum) && d.forward(y_spectrum))) {
    return false;
  }
  // The whole buffers, since the half spectrum's row pitch is the descriptor's choice.
  conv_fft_nd_multiply_spectra(x_spectrum, y_spectrum, t.size);
  return real ? d.backward(y_spectrum, y_real) : d.backward(y_spectrum);
}

}  // namespace

template <class T, class R>
Int conv_fft_nd_block(Int rank, const T* x, const Int* xshape, const Int* xstride, const T* y, const Int* yshape,
                      const Int* ystride, WorkOf<T, R>* work, const Index* workstride, const Int* L, bool reverse) {
  const Transform t = transform_of(rank, L);
  if (!t.fits) return conv_status_no_work_memory;
  const bool real = !is_complex<T> && rank == 2;
  // Both buffers of a kind are asked for before either is judged.
  const MallocScratch<Complex<R>> x_spectrum(t.size, buffer_alignment);
  const MallocScratch<Complex<R>> y_spectrum(t.size, buffer_alignment);
  if (!x_spectrum || !y_spectrum) return conv_status_no_work_memory;
  MallocScratch<R> x_real;
  MallocScratch<R> y_real;
  if (real) {
    x_real = MallocScratch<R>(t.size, buffer_alignment);
    y_real = MallocScratch<R>(t.size, buffer_alignment);
    if (!x_real || !y_real) return conv_status_no_work_memory;
    conv_fft_nd_zero_fill(x_real.data(), t.size);
    conv_fft_nd_zero_fill(y_real.data(), t.size);
    gather(rank, x_real.data(), t, x, xshape, xstride, reverse);
    gather(rank, y_real.data(), t, y, yshape, ystride, false);
  } else {
    conv_fft_nd_zero_fill(x_spectrum.data(), t.size);
    conv_fft_nd_zero_fill(y_spectrum.data(), t.size);
    gather(rank, x_spectrum.data(), t, x, xshape, xstride, reverse);
    gather(rank, y_spectrum.data(), t, y, yshape, ystride, false);
  }

  Descriptor<R> d(rank, real ? dft::Domain::real : dft::Domain::complex, t.lengths.data());
  if (d.fine() && transform_and_multiply(t, x_spectrum.data(), y_spectrum.data(), x_real.data(), y_real.data(), d)) {
    if (real) {
      store(rank, work, workstride, y_real.data(), t, L);
    } else {
      store(rank, work, workstride, y_spectrum.data(), t, L);
    }
  }
  return d.release() ? conv_status_ok : conv_status_transform_failed;
}

template Int conv_fft_nd_block<double, double>(Int, const double*, const Int*, const Int*, const double*, const Int*,
                                               const Int*, double*, const Index*, const Int*, bool);
template Int conv_fft_nd_block<float, double>(Int, const float*, const Int*, const Int*, const float*, const Int*,
                                              const Int*, double*, const Index*, const Int*, bool);
template Int conv_fft_nd_block<float, float>(Int, const float*, const Int*, const Int*, const float*, const Int*,
                                             const Int*, float*, const Index*, const Int*, bool);
template Int conv_fft_nd_block<ComplexD, double>(Int, const ComplexD*, const Int*, const Int*, const ComplexD*,
                                                 const Int*, const Int*, ComplexD*, const Index*, const Int*, bool);
template Int conv_fft_nd_block<ComplexF, double>(Int, const ComplexF*, const Int*, const Int*, const ComplexF*,
                                                 const Int*, const Int*, ComplexD*, const Index*, const Int*, bool);
template Int conv_fft_nd_block<ComplexF, float>(Int, const ComplexF*, const Int*, const Int*, const ComplexF*,
                                                const Int*, const Int*, ComplexF*, const Index*, const Int*, bool);

}  // namespace ryn::conv
