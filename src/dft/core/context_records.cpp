// The record routines that run on contexts of the signal-processing layer, and the life of those contexts.
#include <cstring>

#include "dft/core/legacy.h"
#include "dft/core/vectors.h"
#include "qpo/dft/dft.h"

namespace ryn::dft {
namespace {

using qpo::Kind;

// Ties records to contexts of the signal-processing layer. ContextRecords::set_up measures or
// creates a context for a record's first length, install_routines and choose_format put in the
// routines that run on it, and the free functions at the end drop it again. A record has one
// pointer word for each kind and precision, and context_word picks it for storing, lookup and
// release alike. The contexts are made without a scale, so the compute routines apply the
// committed one after a successful transform.
template <class R>
constexpr void* Descriptor::*context_word(Kind kind) {
  if (kind == Kind::interleaved) return by_precision<R>(&Descriptor::qpo_ctx_c, &Descriptor::qpo_ctx_z);
  if (kind == Kind::split) return by_precision<R>(&Descriptor::qpo_split_ctx_s, &Descriptor::qpo_split_ctx_d);
  // Real is the fallthrough: a further kind needs its own line here, or it would share the real
  // words.
  return by_precision<R>(&Descriptor::qpo_real_ctx_s, &Descriptor::qpo_real_ctx_d);
}

// The words are untyped, so `kind` and R must be those under which the context was stored.
template <class R>
const qpo::DftContext<R>* context_of(const Descriptor* record, Kind kind) {
  return static_cast<const qpo::DftContext<R>*>(record->*context_word<R>(kind));
}

template <class R>
void free_context(Descriptor& record, Kind kind) {
  // The word is emptied before the context is freed, so a repeated release finds nothing to do.
  void* const context = std::exchange(record.*context_word<R>(kind), nullptr);
  if (context != nullptr) qpo::qpo_dft_free(kind, static_cast<qpo::DftContext<R>*>(context));
}

// Creates no context and leaves the context word alone. Each of the three sizes is counted in its
// own arena: the context, the memory for its set-up, and the work area.
template <class R>
qpo::Status dft_measure_qpo(Kind kind, Descriptor& record, const AllocationContext& arenas) {
  Int context_bytes = 0;
  Int init_bytes = 0;
  Int work_bytes = 0;
  const qpo::Status status = qpo::qpo_dft_get_size<R>(kind, record.first_length, qpo::qpo_scale_none, record.qpo_hint,
                                                      &context_bytes, &init_bytes, &work_bytes);
  if (status != qpo::qpo_status_ok) return status;
  reserve(context_bytes, 0, arenas.service_arg);
  reserve(init_bytes, 0, arenas.init_arg);
  reserve(work_bytes, 0, arenas.work_arg);
  // dft_create_qpo fills the same field, so it holds the work size in either mode.
  record.dim_work_bytes = work_bytes;
  return status;
}

template <class R>
qpo::Status dft_create_qpo(Kind kind, Descriptor& record) {
  qpo::DftContext<R>* context = nullptr;
  qpo::Status status = qpo::qpo_dft_create(kind, &context, record.first_length, qpo::qpo_scale_none, 0);
  if (status != qpo::qpo_status_ok) return status;
  // Stored before the next call, so that if the size query fails, the context is already where
  // free_context finds it.
  record.*context_word<R>(kind) = context;
  Int work_bytes = 0;
  status = qpo::qpo_dft_get_bufsize(kind, context, &work_bytes);
  record.dim_work_bytes = work_bytes;
  return status;
}

constexpr qpo::Direction qpo_direction(Direction direction) {
  return direction == Direction::forward ? qpo::Direction::forward : qpo::Direction::inverse;
}

template <class R, Direction D>
Int dft_qpo(const void* src, void* dst, const Descriptor* record, void* work) {
  auto* const result = static_cast<Complex<R>*>(dst);
  const Int status = qpo::qpo_dft<R>(qpo_direction(D), static_cast<const Complex<R>*>(src), result,
                                     context_of<R>(record, Kind::interleaved), work);
  // On failure the output stays unscaled, and the caller gets a status of this layer.
  if (status != qpo::qpo_status_ok) return dft_status_from_qpo(status);
  apply_scale(record->first_length, commit_scale<R>(*record, D), result);
  return status_ok;
}

template <class R, Direction D>
Int dft_qpo_split(const void* src, void* dst, const Descriptor* record, void* work) {
  // Neither argument points at numbers here: each points at a pair of array pointers, real part
  // first. Even `dst` is only read.
  const auto [from_re, from_im] = *static_cast<const SplitPair<R>*>(src);
  const auto [re, im] = *static_cast<const SplitPair<R>*>(dst);
  const Int status =
      qpo::qpo_dft_split<R>(qpo_direction(D), {from_re, from_im}, {re, im}, context_of<R>(record, Kind::split), work);
  if (status != qpo::qpo_status_ok) return dft_status_from_qpo(status);
  // The scale is real, so each part can be scaled alone as an array of n reals.
  for (R* const part : {re, im}) apply_scale(record->first_length, commit_scale<R>(*record, D), part);
  return status_ok;
}

/// A real transform of the signal-processing layer in the form that a record holds.
template <class R, auto Transform>
Int on_context(const R* src, R* dst, const void* context, void* work) {
  return Transform(src, dst, static_cast<const qpo::DftContext<R>*>(context), work);
}

/// That layer has no inverse for the Pack order, which differs from Perm only in the place of the middle frequency.
template <class R>
qpo::Status dft_inv_real_pack(const R* src, R* dst, const qpo::DftContext<R>* context, void* work) {
  // The routine gets no record, so it takes n from the context, whose fields begin at the first
  // aligned address at or after the pointer.
  const Int n = align_up(context, qpo::block_alignment)->length;
  // Read before any write: with `src` equal to `dst` and n even, the move below overwrites this
  // element.
  const R last = src[n - 1];
  dst[0] = src[0];
  // For n = 6, R0 R1 I1 R2 I2 R3 becomes R0 R3 R1 I1 R2 I2: four values move up by one, and the
  // last goes to index 1. For odd n there is no middle frequency, and the n - 1 values keep their
  // places. In place the ranges overlap, hence memmove.
  std::memmove(dst + 2 - n % 2, src + 1, (n - 2 + n % 2) * sizeof(R));
  if (n % 2 == 0) dst[1] = last;
  return qpo::qpo_dft_inv_real_nyq_second<R>(dst, dst, context, work);
}

bool has_complex_order(const Descriptor& record) {
  return has_complex_spectrum(record) || record.packed_format == PackedFormat::ccs;
}

template <class R>
Int dft_qpo_real_forward(const void* src, void* dst, const Descriptor* record, void* work) {
  R* const result = static_cast<R*>(dst);
  const auto transform = record->*qpo_real_routine<R>.forward;
  const Int status = transform(static_cast<const R*>(src), result, context_of<R>(record, Kind::real), work);
  if (status != qpo::qpo_status_ok) return dft_status_from_qpo(status);
  // A complex line of even n has n + 2 reals, but the last is the imaginary part of the middle
  // frequency, which is zero and needs no scaling: for n = 8, indices 0 to 8 of 0 to 9 are scaled.
  // For odd n, n + 1 is the whole line.
  apply_scale(record->first_length + (has_complex_order(*record) ? 1 : 0), commit_scale<R>(*record, Direction::forward),
              result);
  return status_ok;
}

/// With more than one dimension and not in place, the drivers have no room for a line longer than n, and hand over the
/// Perm order. In place, CCS leaves a zero behind the line.
template <class R>
Int dft_qpo_real_backward(const void* src, void* dst, const Descriptor* record, void* work) {
  R* const result = static_cast<R*>(dst);
  const bool perm =
      record->norm_rank >= 2 && record->placement == Placement::not_in_place && has_complex_order(*record);
  // The installed backward routine expects n / 2 + 1 complex values here, so it is bypassed for
  // the Perm order.
  const auto transform =
      perm ? on_context<R, qpo::qpo_dft_inv_real_nyq_second<R>> : record->*qpo_real_routine<R>.backward;
  const Int status = transform(static_cast<const R*>(src), result, context_of<R>(record, Kind::real), work);
  // This is index n, one past the results, and it is written even if the transform failed. In
  // place there is room, since the spectrum took at least n + 1 reals.
  if (record->packed_format == PackedFormat::ccs && is_in_place(*record)) result[record->first_length] = 0;
  if (status != qpo::qpo_status_ok) return dft_status_from_qpo(status);
  apply_scale(record->first_length, commit_scale<R>(*record, Direction::backward), result);
  return status_ok;
}

// Fills the pair that the two real compute routines call through. The constant result lets
// choose_format return the call directly.
template <class R, auto Forward, auto Backward>
bool install_format(Descriptor& record) {
  install(record, qpo_real_routine<R>, {on_context<R, Forward>, on_context<R, Backward>});
  return true;
}

}  // namespace

// A length beyond the limit is refused before the layer is asked, when there is nothing to undo. A
// failure of the layer goes through abandon with its status translated.
template <class R>
Int ContextRecords<R>::set_up(Kind kind, Descriptor& record, Descriptor& descriptor) {
  if (is_too_long<R>(record.first_length)) return status_too_long;
  const Int status = is_measuring(descriptor.alloc_ctx) ? dft_measure_qpo<R>(kind, record, *descriptor.alloc_ctx)
                                                        : dft_create_qpo<R>(kind, record);
  return status == qpo::qpo_status_ok ? status_ok : abandon(record, descriptor, dft_status_from_qpo(status));
}

// The real routines look up their format's pair at each call, so that pair must be installed, as
// choose_format does, before one runs.
template <class R>
void ContextRecords<R>::install_routines(Kind kind, Descriptor& record) {
  using enum Direction;
  switch (kind) {
    case Kind::interleaved: return install(record, complex_routine<R>, {dft_qpo<R, forward>, dft_qpo<R, backward>});
    case Kind::split:
      return install(record, complex_routine<R>, {dft_qpo_split<R, forward>, dft_qpo_split<R, backward>});
    case Kind::real: return install(record, real_routine<R>, {dft_qpo_real_forward<R>, dft_qpo_real_backward<R>});
  }
}

template <class R>
bool ContextRecords<R>::choose_format(Descriptor& record) {
  using namespace qpo;
  // Complex storage of the spectrum overrides the packed format: a record set to Pack with complex
  // storage still gets the CCS pair. Any value outside the three cases installs nothing and gives
  // false.
  switch (has_complex_order(record) ? PackedFormat::ccs : record.packed_format) {
    case PackedFormat::ccs:
      return install_format<R, qpo_dft_fwd_real_cplx_half<R>, qpo_dft_inv_real_cplx_half<R>>(record);
    case PackedFormat::pack: return install_format<R, qpo_dft_fwd_real_nyq_last<R>, dft_inv_real_pack<R>>(record);
    case PackedFormat::perm:
      return install_format<R, qpo_dft_fwd_real_nyq_second<R>, qpo_dft_inv_real_nyq_second<R>>(record);
  }
  return false;
}

template struct ContextRecords<float>;
template struct ContextRecords<double>;

// Both precisions are tried without asking which one the record uses, since empty words are
// skipped. A descriptor that was never committed can therefore be released too.
void free_complex_contexts(Descriptor& record) {
  for (const Kind kind : {Kind::interleaved, Kind::split}) {
    free_context<double>(record, kind);
    free_context<float>(record, kind);
  }
}

void free_real_contexts(Descriptor& record) {
  free_context<double>(record, Kind::real);
  free_context<float>(record, Kind::real);
}

}  // namespace ryn::dft
