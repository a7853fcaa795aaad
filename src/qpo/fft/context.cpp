// Sizing, initialising and freeing FFT contexts.
#include <new>

#include "qpo/codelets/codelets.h"
#include "qpo/fft/fft.h"
#include "qpo/fft/large_plan.h"
#include "qpo/util/memory.h"
#include "qpo/util/twiddles.h"

namespace ryn::qpo {
namespace {

/// Orders above this are refused before the other arguments are looked at.
constexpr Int highest_conceivable_order = 30;

/// What a context with tables is granted for its record and for rounding up.
constexpr Int record_allowance = 192;

// A real order is compared with the direct limit, not with the codelets' one, so a real order of 5
// has tables even if its half-length transform needs none.
constexpr bool has_tables(Kind kind, Int order) {
  return order > (kind == Kind::real ? highest_direct_real_order : highest_codelet_order(kind));
}

constexpr Int complex_order(Kind kind, Int order) { return kind == Kind::real ? order - 1 : order; }

// Rounding a caller's pointer up skips some bytes at the front, which the margin replaces. Zero
// stays zero, so that a caller can tell that no buffer is needed.
constexpr Int with_margin(Int bytes) { return bytes > 0 ? bytes + block_alignment : 0; }

struct Sizes {
  Int context;
  Int init;
  Int work;
};

// Has to follow the branches of `build_tables`: whatever is written there must be counted here, or
// the tables run past the caller's memory.
template <class R>
Sizes sizes_of(Kind kind, Int order) {
  if (!has_tables(kind, order)) return {with_margin(sizeof(FftContext<R>)), 0, 0};

  // Up to 63 bytes go to aligning the record, 96 to a double-precision record and 32 to aligning
  // the table behind it: 191 of the 192.
  Sizes sizes = {record_allowance, 0, 0};
  const Int engine_order = complex_order(kind, order);
  if (engine_order > highest_in_cache_order<R>) {
    const LargePlan plan = qpo_fft_large_plan<R>(engine_order);
    sizes.context += plan.table_bytes;
    sizes.work = with_margin(plan.work_bytes);
  } else if (has_tables(Kind::interleaved, engine_order)) {
    const Int n = Int{1} << engine_order;
    sizes.context += qpo_twiddle_table_bytes<R>(n + 1) + padded((n / 4 + 1) * sizeof(Int));
    sizes.work = with_margin(n * sizeof(Complex<R>));
  }
  if (kind == Kind::real) sizes.context += 2 * recombination_table_bytes<R>(order);
  // Counted for the full order, not the engine's, since a real transform's recombination tables
  // come from the same sines.
  if (order > static_sine_order) sizes.init = with_margin(padded(((1 << order) / 4 + 1) * sizeof(R)));
  return sizes;
}

// At order 10, the sqrt flag sets both directions and a factor of 1 / 32. A real context divides
// by its count of reals, not of complex points.
template <class R>
void set_scaling(FftContext<R>& context, Int flag) {
  context.forward_scaled = flag == qpo_scale_fwd || flag == qpo_scale_sqrt;
  context.inverse_scaled = flag == qpo_scale_inv || flag == qpo_scale_sqrt;
  context.scale_factor = scale_factor_of<R>(flag, Int{1} << context.order);
}

template <class R>
void build_tables(FftContext<R>& context, Kind kind, SineTable<R> sines) {
  auto* next = reinterpret_cast<std::byte*>(&context + 1);
  context.index_tables = reinterpret_cast<Int*>(next);
  const Int engine_order = complex_order(kind, context.order);
  if (engine_order > highest_in_cache_order<R>) {
    next = qpo_fft_large_tables(context, engine_order, sines, next);
  } else if (has_tables(Kind::interleaved, engine_order)) {
    next = qpo_fft_bitrev_table(engine_order, next);
    context.twiddles = reinterpret_cast<R*>(next);
    next = qpo_fft_radix4_twiddles(engine_order, sines, next);
    context.work_bytes = sizeof(Complex<R>) << engine_order;
  }
  if (kind == Kind::real) {
    // With no engine tables before it, `next` is just behind the record, 88 or 96 bytes on, and
    // has to be rounded up.
    next = table_at<std::byte>(next);
    context.forward_recombination = reinterpret_cast<R*>(next);
    next = qpo_fft_real_twiddles(Direction::forward, context.order, sines, next);
    context.inverse_recombination = reinterpret_cast<R*>(next);
    qpo_fft_real_twiddles(Direction::inverse, context.order, sines, next);
  }
}

}  // namespace

// The order is tested twice, which settles the error reported: 31 with a null pointer is a bad
// order, 30 with a null pointer is a null pointer. The counts are written only on success.
template <class R>
Status qpo_fft_get_size(Kind kind, Int order, Int flag, Int, Int* context_bytes, Int* init_bytes, Int* work_bytes) {
  if (order < 0 || order > highest_conceivable_order) return qpo_status_bad_order;
  if (context_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return qpo_status_null_pointer;
  if (!is_scale_flag(flag)) return qpo_status_bad_scale_flag;
  if (order > highest_fft_order<R>(kind)) return qpo_status_bad_order;
  const Sizes sizes = sizes_of<R>(kind, order);
  *context_bytes = sizes.context;
  *init_bytes = sizes.init;
  *work_bytes = sizes.work;
  return qpo_status_ok;
}

template <class R>
Status qpo_fft_init(Kind kind, FftContext<R>** context, Int order, Int flag, Int hint, void* memory,
                    void* init_buffer) {
  if (context == nullptr) return qpo_status_null_pointer;
  if (order < 0 || order > highest_fft_order<R>(kind)) return qpo_status_bad_order;
  if (memory == nullptr) return qpo_status_null_pointer;

  // Fields not named here become zero, so `kind` stays qpo_kind_none until the flag has passed,
  // and calls that check the kind refuse the record.
  auto* record = new (table_at<void>(memory)) FftContext<R>{.order = order, .hint = hint};
  if (!is_scale_flag(flag)) return qpo_status_bad_scale_flag;
  record->kind = fft_kind<R>(kind);
  set_scaling(*record, flag);
  if (order > static_sine_order) {
    if (init_buffer == nullptr) return qpo_status_null_pointer;
    build_tables(*record, kind, qpo_sine_quarter_build(order, table_at<R>(init_buffer)));
  } else if (has_tables(kind, order)) {
    build_tables(*record, kind, qpo_sine_quarter_1024<R>());
  }
  *context = record;
  return qpo_status_ok;
}

template <class R>
Status qpo_fft_init_alloc_real(FftContext<R>** context, Int order, Int flag, Int hint) {
  if (context == nullptr) return qpo_status_null_pointer;
  Sizes sizes;
  // This also validates the order and the flag, which is why the status of `qpo_fft_init` below
  // needs no test.
  if (const Status status =
          qpo_fft_get_size<R>(Kind::real, order, flag, hint, &sizes.context, &sizes.init, &sizes.work)) {
    return status;
  }
  OwnedBlock<> memory(qpo_malloc<std::byte>(sizes.context));
  if (!memory) return qpo_status_no_memory;
  const OwnedBlock<> init_buffer(qpo_malloc<std::byte>(sizes.init));
  if (sizes.init > 0 && !init_buffer) return qpo_status_no_memory;

  // The record may start past the beginning of the block because of the rounding, so the pointer
  // to free is kept in `block`. Releasing it from `memory` passes ownership to the context.
  qpo_fft_init(Kind::real, context, order, flag, hint, memory.get(), init_buffer.get());
  (*context)->owned = 1;
  (*context)->block = memory.release();
  return qpo_status_ok;
}

template <class R>
Status qpo_fft_free_real(FftContext<R>* context) {
  if (context == nullptr) return qpo_status_null_pointer;
  if (context->kind != fft_kind<R>(Kind::real)) return qpo_status_wrong_context;
  // Cleared first, since the record lies inside the block. A context in the caller's memory has
  // `owned` at 0, so only its kind changes and a second call is refused.
  context->kind = qpo_kind_none;
  if (context->owned == 1) qpo_free(context->block);
  return qpo_status_ok;
}

// Gives the same count as `qpo_fft_get_size` for the context's order, from the bytes stored with
// the tables.
template <class R>
Status qpo_fft_get_bufsize(Kind kind, const FftContext<R>* context, Int* work_bytes) {
  if (context == nullptr || work_bytes == nullptr) return qpo_status_null_pointer;
  if (context->kind != fft_kind<R>(kind)) return qpo_status_wrong_context;
  *work_bytes = with_margin(context->work_bytes);
  return qpo_status_ok;
}

#define RYN_INSTANTIATE(R)                                                          \
  template Status qpo_fft_get_size<R>(Kind, Int, Int, Int, Int*, Int*, Int*);       \
  template Status qpo_fft_init(Kind, FftContext<R>**, Int, Int, Int, void*, void*); \
  template Status qpo_fft_init_alloc_real(FftContext<R>**, Int, Int, Int);          \
  template Status qpo_fft_free_real(FftContext<R>*);                                \
  template Status qpo_fft_get_bufsize(Kind, const FftContext<R>*, Int*);
RYN_INSTANTIATE(float)
RYN_INSTANTIATE(double)

}  // namespace ryn::qpo
