// Sizing and building a context. One routine does both, so that the two cannot disagree.
#include <bit>
#include <cstdint>
#include <limits>

#include "qpo/codelets/codelets.h"
#include "qpo/dft/bluestein.h"
#include "qpo/dft/dft.h"
#include "qpo/util/memory.h"
#include "qpo/util/twiddles.h"

namespace ryn::qpo {
namespace {

// Bounds only lengths that are not powers of two, because `run` hands a power of two to the FFT
// before it tests this.
template <class R>
inline constexpr Int longest_length = by_precision<R>((1 << 27) - 1, (1 << 26) - 1);

// Bluestein's method needs the roots of twice its points, hence the half. It bounds the points,
// not the length: an even real length of at most 2^27 - 2 has at most 2^26 - 1 points and still
// passes.
template <class R>
inline constexpr Int longest_bluestein_length = longest_length<R> / 2;

constexpr std::int64_t whole_lines(std::int64_t bytes) { return round_up<std::int64_t>(bytes, block_alignment); }

/// Hands out memory piece by piece, each on a 64-byte boundary. Without memory it only counts.
class Cursor {
 public:
  explicit Cursor(void* memory) : start_(table_at<std::byte>(memory)) {}

  // The offset advances by whole lines, so a piece of 68 bytes moves it by 128 and the next piece
  // starts aligned again. While counting, every piece is null and must not be written.
  template <class T = std::byte>
  T* take(std::int64_t count) {
    T* const piece = start_ == nullptr ? nullptr : reinterpret_cast<T*>(start_ + used_);
    used_ += whole_lines(count * std::int64_t{sizeof(T)});
    return piece;
  }

  // Counts from `start_`. Bytes lost before an aligned start are not in it; `report` adds a margin
  // for them.
  std::int64_t used() const { return used_; }

 private:
  std::byte* start_;
  std::int64_t used_ = 0;
};

struct Sizes {
  Int context;
  Int init;
  Int work;
};

// Measuring and building both go through `run`, and `building_` guards the writes. A `take` that
// happened only while building would use memory that was never counted, so each must stay outside
// that guard. `context_` is written in both passes.
template <class R>
class Builder {
 public:
  using T = Complex<R>;

  /// Builds `context`, with its tables behind it, or with `measure` only finds their sizes.
  Builder(DftContext<R>& context, bool measure, void* init_buffer)
      : context_(context),
        building_(!measure),
        has_init_(init_buffer != nullptr),
        tables_(measure ? nullptr : &context + 1),
        init_(init_buffer) {}

  Status run(Kind kind, Int n, Int flag, Int hint) {
    // Assigning a whole value clears the fields not named here, so tables that the chosen
    // algorithm does not use are null, and `work_bytes` and `owns_block` are 0.
    context_ = {.kind = dft_kind<R>(kind), .length = n, .hint = hint};
    if (!is_scale_flag(flag)) return qpo_status_bad_scale_flag;
    set_scale(flag);
    // Codelet lengths take no pieces, so their init and work figures stay 0.
    if (n <= longest_dft_codelet) return qpo_status_ok;
    if (std::has_single_bit(static_cast<unsigned>(n))) return add_fft(kind, flag);
    if (n > longest_length<R>) return qpo_status_bad_size;
    // Only from here on does the builder itself write roots to the init buffer. Codelet lengths do
    // without one, and the FFT is handed its own piece of it.
    if (building_ && !has_init_) return qpo_status_null_pointer;

    roots_ = make_roots(n);
    // An even real length n is transformed as n / 2 complex points, but the roots remain those of
    // n, which the recombination tables are made from.
    const bool halved = kind == Kind::real && n % 2 == 0;
    const Int points = halved ? n / 2 : n;
    if (halved) {
      context_.real_fwd_twiddles = make_recombination(Direction::forward);
      context_.real_inv_twiddles = make_recombination(Direction::inverse);
    }
    // A real length of 30 ends here: its 15 points have a codelet, and only the recombination
    // tables are kept.
    if (points <= longest_dft_codelet) return qpo_status_ok;
    if (context_.plan.factorise(points)) return add_plan(kind == Kind::real && !halved);
    if (points <= PlanLimits<R>::largest_prime) return add_direct(points, kind == Kind::real && !halved);
    return points <= longest_bluestein_length<R> ? add_bluestein(points) : qpo_status_bad_size;
  }

  /// The figures that callers are told. Each that is not zero has room for alignment.
  Status report(Sizes& sizes) const {
    // The tables start on the first boundary behind the header, so the header counts as whole
    // lines too.
    const std::int64_t figures[] = {whole_lines(sizeof context_) + tables_.used(), init_.used(), whole_lines(work_)};
    for (const std::int64_t figure : figures) {
      // The figures are still 64 bits wide here. Leaving room for the margin keeps the casts below
      // from wrapping.
      if (figure > std::numeric_limits<Int>::max() - block_alignment) return qpo_status_no_memory;
    }
    // A zero stays zero, which tells the caller that no buffer is needed. Work of 92 bytes,
    // rounded to 128 above, is reported as 192.
    const auto with_margin = [](std::int64_t bytes) {
      return static_cast<Int>(bytes > 0 ? bytes + block_alignment : 0);
    };
    sizes = {with_margin(figures[0]), with_margin(figures[1]), with_margin(figures[2])};
    return qpo_status_ok;
  }

 private:
  // Needs `context_.length` to be set. The factor belongs to the full length, even when a real
  // transform runs on half the points.
  void set_scale(Int flag) {
    context_.fwd_scaled = flag == qpo_scale_fwd || flag == qpo_scale_sqrt;
    context_.inv_scaled = flag == qpo_scale_inv || flag == qpo_scale_sqrt;
    context_.scale = scale_factor_of<R>(flag, context_.length);
  }

  const T* make_roots(Int n) {
    T* const roots = init_.take<T>(n);
    if (building_) qpo_twiddle_table<R>(n, roots);
    return roots;
  }

  // The table stays in the context's memory, while `roots_`, which must be made first, is needed
  // only during the build.
  const R* make_recombination(Direction direction) {
    std::byte* const table = tables_.take(qpo_real_twiddle_bytes<R>(context_.length));
    if (building_) qpo_real_twiddle(direction, context_.length, roots_, table);
    return reinterpret_cast<R*>(table);
  }

  // `points` must divide the context's length, so that its roots are among those at hand: for 17
  // points of length 51, root j is root 3j of the table.
  const T* make_direct_table(Int points) {
    std::byte* const table = tables_.take(qpo_direct_table_bytes<R>(points));
    if (building_) qpo_twiddle_subsample(points, roots_, context_.length, table);
    return reinterpret_cast<T*>(table);
  }

  Status add_fft(Kind kind, Int flag) {
    // The trailing zeros of a power of two are its exponent: 32 gives order 5.
    const Int order = std::countr_zero(static_cast<unsigned>(context_.length));
    Sizes fft{};
    if (const Status status =
            qpo_fft_get_size<R>(kind, order, flag, context_.hint, &fft.context, &fft.init, &fft.work)) {
      return status;
    }
    // The figures of the highest orders have wrapped.
    if (fft.context < 0 || fft.init < 0 || fft.work < 0) return qpo_status_no_memory;
    context_.use_fft = 1;
    work_ = fft.work;
    void* const memory = tables_.take(fft.context);
    void* const init_buffer = init_.take(fft.init);
    if (!building_) return qpo_status_ok;
    if (const Status status = qpo_fft_init(kind, &context_.fft, order, flag, context_.hint, memory, init_buffer))
      return status;
    // Asked only after the init, since it reads the finished FFT context.
    return qpo_fft_get_bufsize(kind, context_.fft, &context_.work_bytes);
  }

  Status add_plan(bool odd_real) {
    MixedRadixPlan<R>& plan = context_.plan;
    context_.mixed_radix = 1;
    context_.odd_real = odd_real;

    // A generic radix shares the roots of the last generic level before it if the two are equal, and the leaf those
    // of the deepest generic level.
    const Factor<R>* last_generic = nullptr;
    const auto add_generic_table = [&](Int k) {
      Factor<R>& factor = plan.factors[k];
      if (!is_generic(factor.radix)) return;
      // Compares radices rather than table pointers, which are all null while measuring, so both
      // passes share the same tables.
      const bool shared = last_generic != nullptr && last_generic->radix == factor.radix;
      factor.generic_table = shared ? last_generic->generic_table : make_direct_table(factor.radix);
      if (k <= plan.last_level) last_generic = &factor;
    };
    for (Int k = 0; k <= plan.last_level; ++k) {
      add_generic_table(k);
      // The leaf has no twiddles and thus no turn of its own in this loop; its generic table is
      // made along with the last level.
      if (k == plan.last_level) add_generic_table(k + 1);
      T* const twiddles = tables_.take<T>(plan.factors[k].length());
      // The step through the roots is 1 for a plan of the full length and 2 for a halved real one:
      // length 60 has 60 roots but a plan of 30.
      if (building_) fill_twiddles(plan.factors[k], odd_real, roots_, context_.length / plan.length(), twiddles);
      plan.factors[k].twiddles = twiddles;
    }
    // One entry for each block of the deepest level, from which the walk over the leaves finds
    // where the block begins in the signal.
    Int* const list = tables_.take<Int>(plan.deepest().block_count);
    if (building_) fill_index_list(plan, list);
    plan.index_list = list;

    work_ = std::int64_t{plan.work_elements()} * sizeof(T) + 2 * block_alignment;
    context_.work_bytes = static_cast<Int>(work_);
    return qpo_status_ok;
  }

  // The work buffer holds one array of the points, of reals for an odd real length and of complex
  // values otherwise.
  Status add_direct(Int points, bool odd_real) {
    context_.direct_table = make_direct_table(points);
    work_ = points * (odd_real ? sizeof(R) : sizeof(T));
    context_.work_bytes = static_cast<Int>(work_) + block_alignment;
    return qpo_status_ok;
  }

  // Nests a complete unscaled context in the tables of this one. The padded length has only small
  // factors, so the inner build does not come back here.
  Status add_bluestein(Int points) {
    const Int padded_length = bluestein_length(points);
    Sizes inner{};
    if (const Status status = qpo_dft_get_size<R>(Kind::interleaved, padded_length, qpo_scale_none, 0, &inner.context,
                                                  &inner.init, &inner.work)) {
      return status;
    }
    const std::int64_t vector_bytes = std::int64_t{padded_length} * sizeof(T);
    const std::int64_t own_work = vector_bytes + whole_lines(inner.work) + block_alignment;
    // Inner work is counted twice here, so the reported figure lies above the `work_bytes` set
    // below.
    work_ = whole_lines(inner.work) + whole_lines(own_work);

    T* const chirp = tables_.take<T>(points);
    T* const filter = tables_.take<T>(padded_length);
    auto* const transform = reinterpret_cast<DftContext<R>*>(tables_.take(inner.context));
    // A halved real length already has the roots of twice its points, but its figures count a second table too.
    const T* const half_roots = points == context_.length || !building_ ? make_roots(2 * points) : roots_;
    // Serves first as the init buffer of the inner context, then as work for the filter's
    // transform, so it has room for both.
    void* const scratch = init_.take(whole_lines(inner.init) + own_work);
    if (!building_) return qpo_status_ok;

    // Must come before `fill_chirp_and_filter`, which transforms with the inner context, and
    // before its `work_bytes` is read.
    if (const Status status = qpo_dft_init(padded_length, qpo_scale_none, 0, transform, scratch)) return status;
    context_.bluestein_length = padded_length;
    context_.chirp = chirp;
    context_.chirp_filter = filter;
    context_.bluestein_dft = transform;
    context_.work_bytes = static_cast<Int>(vector_bytes + transform->work_bytes + block_alignment);
    return fill_chirp_and_filter(points, half_roots, *transform, chirp, filter, scratch);
  }

  DftContext<R>& context_;
  bool building_;
  bool has_init_;
  Cursor tables_;
  Cursor init_;
  // In 64 bits, so that `report` can refuse a size that an Int cannot hold.
  std::int64_t work_ = 0;
  const T* roots_ = nullptr;  ///< Those of the context's length, in the init buffer.
};

// Runs the builder on a throwaway header with no memory behind it.
template <class R>
Status measure(Kind kind, Int length, Int flag, Int hint, Sizes& sizes) {
  if (length < 1) return qpo_status_bad_size;
  DftContext<R> header;
  Builder<R> builder(header, true, nullptr);
  const Status status = builder.run(kind, length, flag, hint);
  return status != qpo_status_ok ? status : builder.report(sizes);
}

// The kind word differs for each precision and data kind (13 to 15 and 16 to 18), so a context of
// another sort is refused.
template <class R>
Status check_context(Kind kind, const DftContext<R>* context) {
  if (context == nullptr) return qpo_status_null_pointer;
  return context->kind == dft_kind<R>(kind) ? qpo_status_ok : qpo_status_wrong_context;
}

}  // namespace

template <class R>
Status qpo_dft_get_size(Kind kind, Int length, Int flag, Int hint, Int* context_bytes, Int* init_bytes,
                        Int* work_bytes) {
  if (context_bytes == nullptr || init_bytes == nullptr || work_bytes == nullptr) return qpo_status_null_pointer;
  Sizes sizes{};
  if (const Status status = measure<R>(kind, length, flag, hint, sizes)) return status;
  *context_bytes = sizes.context;
  *init_bytes = sizes.init;
  *work_bytes = sizes.work;
  return qpo_status_ok;
}

// `memory` and `init_buffer` must have the sizes that `qpo_dft_get_size` gives for interleaved
// data and the same length, flag and hint; they are not checked here.
template <class R>
Status qpo_dft_init(Int length, Int flag, Int hint, DftContext<R>* memory, void* init_buffer) {
  if (memory == nullptr) return qpo_status_null_pointer;
  if (length < 1) return qpo_status_bad_size;
  return Builder<R>(*memory, false, init_buffer).run(Kind::interleaved, length, flag, hint);
}

template <class R>
Status qpo_dft_create(Kind kind, DftContext<R>** context, Int length, Int flag, Int hint) {
  if (context == nullptr) return qpo_status_null_pointer;
  Sizes sizes{};
  if (const Status status = measure<R>(kind, length, flag, hint, sizes)) return status;
  OwnedBlock<> block(qpo_malloc<std::byte>(sizes.context));
  if (!block) return qpo_status_no_memory;
  const OwnedBlock<> init_buffer(qpo_malloc<std::byte>(sizes.init));
  // With a figure of 0 a null block is no failure.
  if (sizes.init > 0 && !init_buffer) return qpo_status_no_memory;

  auto* const built = reinterpret_cast<DftContext<R>*>(block.get());
  if (const Status status = Builder<R>(*built, false, init_buffer.get()).run(kind, length, flag, hint)) return status;
  // Set only after `run`, which clears the header. Until the release, an early return frees both
  // blocks.
  built->owns_block = 1;
  built->block = block.release();
  *context = built;
  return qpo_status_ok;
}

template <class R>
Status qpo_dft_free(Kind kind, DftContext<R>* context) {
  if (const Status status = check_context(kind, context)) return status;
  // Written before the free, because the context lies inside the block. One built in the caller's
  // memory owns no block, and only its kind is reset.
  context->kind = qpo_kind_none;
  if (context->owns_block) qpo_free(context->block);
  return qpo_status_ok;
}

template <class R>
Status qpo_dft_get_bufsize(Kind kind, const DftContext<R>* context, Int* work_bytes) {
  if (work_bytes == nullptr) return qpo_status_null_pointer;
  if (const Status status = check_context(kind, context)) return status;
  *work_bytes = context->work_bytes;
  return qpo_status_ok;
}

// The templates are defined in this source file, so another precision needs its own instantiations
// here.
template Status qpo_dft_get_size<float>(Kind, Int, Int, Int, Int*, Int*, Int*);
template Status qpo_dft_get_size<double>(Kind, Int, Int, Int, Int*, Int*, Int*);
template Status qpo_dft_init(Int, Int, Int, DftContext<float>*, void*);
template Status qpo_dft_init(Int, Int, Int, DftContext<double>*, void*);
template Status qpo_dft_create(Kind, DftContext<float>**, Int, Int, Int);
template Status qpo_dft_create(Kind, DftContext<double>**, Int, Int, Int);
template Status qpo_dft_free(Kind, DftContext<float>*);
template Status qpo_dft_free(Kind, DftContext<double>*);
template Status qpo_dft_get_bufsize(Kind, const DftContext<float>*, Int*);
template Status qpo_dft_get_bufsize(Kind, const DftContext<double>*, Int*);

}  // namespace ryn::qpo
