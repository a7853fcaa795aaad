// Element-wise arithmetic on vectors.
#include "qpo/util/vectors.h"

#include "common/sweep.h"
#include "qpo/util/memory.h"

namespace ryn::qpo {
namespace {

/// Whether two arrays of n elements share memory without being the same array.
template <class T>
bool partly_overlap(const T* a, const T* b, Int n) {
  const auto first = reinterpret_cast<std::uintptr_t>(a);
  const auto second = reinterpret_cast<std::uintptr_t>(b);
  // Takes n as positive, so callers check it first. Four elements of 8 bytes overlap at a distance
  // of 24 bytes but not at 32.
  return first != second && std::max(first, second) - std::min(first, second) < n * sizeof(T);
}

// The arrays may be identical or disjoint. Under a partial overlap, a wide load could read an
// element before an earlier product is stored there.
template <class T>
RYN_FLATTEN void qpo_mul_kernel(const T* a, const T* b, T* destination, Index n) {
  sweep_aligned<2>(destination, n,
                   [=](Index i, auto width) { store(destination + i, load(a + i, width) * load(b + i, width)); });
}

}  // namespace

template <class R>
RYN_FLATTEN Status qpo_scale_inplace(R factor, R* data, Int n) {
  const Status status = check_vectors(n, data);
  if (status != qpo_status_ok || factor == 1) return status;
  // Multiplying by zero would keep NaNs, turn infinities into NaNs and leave negative zeros. A
  // factor of -0 also compares equal to 0 and comes here.
  if (factor == 0) return qpo_zero(data, n);
  sweep_aligned<4>(data, n, [=](Index i, auto width) { store(data + i, load(data + i, width) * factor); });
  return qpo_status_ok;
}

template <class R>
Status qpo_mul(const Complex<R>* a, const Complex<R>* b, Complex<R>* destination, Int n) {
  if (const Status status = check_vectors(n, a, b, destination)) return status;
  if (partly_overlap(a, destination, n) || partly_overlap(b, destination, n)) {
    // One element at a time, so that with destination = a + 1 each product feeds the next, as in
    // the plain loop.
    for (Index i = 0; i < n; ++i) store(destination + i, load(a + i, Width<1>{}) * load(b + i, Width<1>{}));
  } else {
    qpo_mul_kernel(a, b, destination, n);
  }
  return qpo_status_ok;
}

// The source may be the destination itself, but must not overlap it partly, as nothing here tests
// for that.
template <class R>
RYN_FLATTEN Status qpo_conj(const Complex<R>* source, Complex<R>* destination, Int n) {
  if (const Status status = check_vectors(n, source, destination)) return status;
  sweep_aligned<2>(destination, n, [=](Index i, auto width) { store(destination + i, conj(load(source + i, width))); });
  return qpo_status_ok;
}

template <class R>
Status qpo_mul_packed_inplace(const R* source, R* data, Int length) {
  if (const Status status = check_vectors(length, source, data)) return status;
  // Bin 0 is real, and so is the last bin of an even length; these come first and are multiplied
  // as reals. Length 8 gives two reals and three complex bins, length 7 one real and three, and
  // length 1 a single real.
  const Int real_bins = 2 - length % 2;
  for (Int k = 0; k < real_bins; ++k) data[k] *= source[k];
  Complex<R>* bins = as_complex(data + real_bins);
  qpo_mul_kernel(as_complex(source + real_bins), bins, bins, (length - real_bins) / 2);
  return qpo_status_ok;
}

// The bodies are not in the header, so a type links only if it is listed here. Complex and split
// data are scaled as reals and need no entry.
template Status qpo_scale_inplace(float, float*, Int);
template Status qpo_scale_inplace(double, double*, Int);
template Status qpo_mul(const ComplexF*, const ComplexF*, ComplexF*, Int);
template Status qpo_mul(const ComplexD*, const ComplexD*, ComplexD*, Int);
template Status qpo_conj(const ComplexF*, ComplexF*, Int);
template Status qpo_conj(const ComplexD*, ComplexD*, Int);
template Status qpo_mul_packed_inplace(const float*, float*, Int);
template Status qpo_mul_packed_inplace(const double*, double*, Int);

}  // namespace ryn::qpo
