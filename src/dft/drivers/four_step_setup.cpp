// Choosing the split of the four-step method, and building its twiddle table and its two children.
#include <array>
#include <cmath>

#include "dft/core/legacy.h"
#include "dft/drivers/four_step.h"
#include "frame/core/libm.h"

namespace ryn::dft {
namespace {

/// The smaller of two factors of n near its square root, 1 for a prime: the prime factors are dealt out, largest first.
Int shorter_factor(Int n) {
  // A positive n below 2^31 has at most 30 prime factors counted with repetition, so the array
  // cannot overflow.
  std::array<Int, 31> primes;
  int count = 0;
  Int rest = n;
  // Comparing p with rest / p avoids overflow in p * p. Composite p never divide, since their
  // prime factors have already been removed.
  for (Int p = 2; p <= rest / p; p += p == 2 ? 1 : 2) {
    for (; rest % p == 0; rest /= p) primes[count++] = p;
  }
  // What is left is a prime no smaller than those found, so the list stays in ascending order.
  if (rest > 1) primes[count++] = rest;

  // The root is rounded up and caps f. For n = 60 it is 8: 5 goes to f, then 3 and 2 to g, and the
  // last 2 also to g because 10 exceeds 8. That leaves 5 and 12, and 5 is returned.
  const double root = std::ceil(std::sqrt(n));
  Int f = 1;
  Int g = 1;
  while (count > 0) {
    const Int p = primes[--count];
    (g >= f && f * p <= root ? f : g) *= p;
  }
  return std::min(f, g);
}

template <class T>
T* allocate(CheckedSize count, Int alignment) {
  // An overflowing size gives null just as a failed allocation does, so callers need one test.
  const CheckedSize bytes = bytes_of<T>(count);
  return bytes.overflowed() ? nullptr : static_cast<T*>(dft_memory.allocate(bytes.value(), alignment, nullptr));
}

/// T(m) = exp(-pi i m^2 / 2n). Since 4rc = (c + r)^2 - (c - r)^2, any twiddle is T(c + r) * conj(T(c - r)).
template <class R>
Complex<R>* dft_four_step_twiddles(Int n1, Int n2) {
  constexpr Int mirrored = four_step_granule<R>;
  // Columns c < n2 and rows r < n1 reach at most entry n1 + n2 - 2, which fits.
  auto* const block = allocate<Complex<R>>(CheckedSize(n1) + n2 + mirrored, record_alignment);
  if (block == nullptr) return nullptr;
  Complex<R>* const table = block + mirrored;
  // The angle repeats when m^2 grows by 4n, so the square is reduced exactly in 64-bit integers
  // before any rounding. For 2 by 8 the period is 64, and m = 9 gives 81 % 64 = 17, an angle of
  // -17/32 pi.
  const std::int64_t period = std::int64_t{4} * n1 * n2;
  const double step = -2.0 / static_cast<double>(period);
  for (Int m = 0; m < n1 + n2; ++m) {
    const auto square = static_cast<double>(std::int64_t{m} * m % period);
    by_precision<R>(ryn_serv_libm_sincospif, ryn_serv_libm_sincospi)(static_cast<R>(step * square), &table[m].im,
                                                                     &table[m].re);
    // T is even in m, so the entries before 0 are copies; m = 0 just copies itself.
    if (m <= mirrored) table[-m] = table[m];
  }
  // The caller gets the start of the block, not entry 0. It must free this pointer and add the
  // granule before indexing.
  return block;
}

// Copes with a partly built record, whose children may be null. Taking the pointer out of the
// descriptor first makes a second call do nothing. Equal factors share one child, which must be
// destroyed once only.
void dft_four_step_release(Descriptor* d) {
  auto* const data = static_cast<FourStepRecord*>(std::exchange(d->cleanup_armed, nullptr));
  if (data == nullptr) return;
  if (data->child1 != nullptr) data->child1->destroy(data->child1);
  if (data->child2 != nullptr && data->n1 != data->n2) data->child2->destroy(data->child2);
  dft_memory.free(data->table);
  dft_memory.free(data->work_matrix);
  dft_memory.free(data);
}

/// A child is called through its record routines, which not every node that may take it fills.
template <class R>
Int commit_child(Descriptor*& child, Int length) {
  constexpr auto create = by_precision<R>(ryn_dft_avx_dfti_create_sc1d, ryn_dft_avx_dfti_create_dc1d);
  if (const Int status = create(&child, length, nullptr)) return status;
  child->flags |= flag_four_step_child;
  child->thread_limit = 1;
  if (const Int status = child->methods->commit(child)) return status;
  // One child serves both directions, so lacking either routine makes it unusable.
  const bool usable = child->*complex_routine<R>.forward != nullptr && child->*complex_routine<R>.backward != nullptr;
  return usable ? status_ok : status_failed;
}

template <class R>
Int commit_children(FourStepRecord& data) {
  if (const Int status = commit_child<R>(data.child1, data.n1)) return status;
  if (data.n1 == data.n2) {
    data.child2 = data.child1;
  } else if (const Int status = commit_child<R>(data.child2, data.n2)) {
    return status;
  }
  // A child that is itself four-step is switched to the work-matrix path, away from the one that
  // transposes in place.
  for (const Descriptor* child : {data.child1, data.child2}) {
    if (child->cleanup_armed != nullptr) static_cast<FourStepRecord*>(child->cleanup_armed)->avoid_workspace = 0;
  }
  return status_ok;
}

template <class R>
Int set_up(Descriptor& record, Descriptor& descriptor) {
  const Int n = record.first_length;
  const Int order = record.length_order;
  // The range test comes first so that the shift stays defined.
  const bool power_of_two = order >= 0 && order < 31 && n == 1 << order;
  // The halved order rounds down: order 11 gives 32 by 64, so n1 never exceeds n2.
  const Int n1 = power_of_two ? 1 << order / 2 : shorter_factor(n);
  // A prime has no split, and this returns before the record is changed. Length 2 is let through
  // as 1 by 2.
  if (n1 == 1 && !power_of_two) return status_no_split;
  const Int n2 = n / n1;

  auto* const data = allocate<FourStepRecord>(1, record_alignment);
  if (data == nullptr) return abandon(record, descriptor, status_no_memory);
  // In single precision the granule is eight: 64 becomes 72, while 40 is already an odd multiple
  // and stays.
  const auto padded = [](Int length) { return round_up(length, four_step_granule<R>) | four_step_granule<R>; };
  *data = {.n1 = n1,
           .n2 = n2,
           .ld1 = padded(n1),
           .ld2 = padded(n2),
           .avoid_workspace = record.workspace == Allowance::avoid};
  data->work_matrix = allocate<Complex<R>>(CheckedSize(n1) * data->ld2, page_alignment);
  // From here the record owns the data, so whatever a later failure leaves behind can be released
  // through cleanup.
  record.cleanup_armed = data;
  record.cleanup = dft_four_step_release;

  data->table = dft_four_step_twiddles<R>(n1, n2);
  if (data->table == nullptr) return abandon(record, descriptor, status_no_memory);
  return commit_children<R>(*data);
}

}  // namespace

RYN_API Int ryn_dft_avx_xc_init_data_1d_via_2d(Descriptor* record, Descriptor* descriptor) {
  return set_up<float>(*record, *descriptor);
}

RYN_API Int ryn_dft_avx_xz_init_data_1d_via_2d(Descriptor* record, Descriptor* descriptor) {
  return set_up<double>(*record, *descriptor);
}

}  // namespace ryn::dft
