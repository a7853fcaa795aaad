// The node for one real transform of three dimensions: a pass over the planes, and one over the pencils that run
// through them, with a barrier in between. The forward transform starts with the planes, the backward one with the
// pencils.
#include "dft/nodes/radices.h"
#include "dft/nodes/real_nodes.h"
#include "dft/nodes/real_separable.h"
#include "dft/nodes/work.h"
#include "trans/block_copy.h"

namespace ryn::dft {
namespace {

template <class R>
constinit Int barrier_lock = 0;

/// What the plan holds for each direction. Only the children of the pencils scale.
struct Half {
  Child row;
  Child columns;       ///< One `column_group`.
  Child last_columns;  ///< None if all groups are full.
  LineChildren pencils;
  std::int64_t plane_bytes;
};

struct Plan {
  ByDirection<Half> halves;
  Child nyquist_column;
  Child nyquist_pencil;  ///< Not in place.
  std::int64_t input_bytes;
  Int cache_bytes;  ///< 0: unknown.
};

/// Some pencils in each of some rows.
struct PencilShare {
  Share rows;
  Share positions;
  bool ends_rows;  ///< No other thread comes after this one in these rows.
};

/// One thread's part of a computation. After its first failure it does no more work, but still meets its teams.
template <class R>
class CrewMember {
 public:
  using T = Complex<R>;

  CrewMember(const Descriptor& d, Direction direction, Team crew, TeamRecord* gang_records)
      : d_(d),
        plan_(plan_of<Plan>(d)),
        half_(plan_.halves[direction]),
        rows_(d.norm_dims[1]),
        planes_(d.norm_dims[2]),
        bins_(bins_in_row(d)),
        crew_(crew),
        gang_records_(gang_records),
        run_{direction} {}

  Int forward(Operands<R, T> data) {
    const auto [planes, gang] = own_planes();
    for (Index p = planes.begin; p < planes.end; ++p) {
      forward_plane({data.in + p * planes_.in_stride, data.out + p * planes_.out_stride}, gang);
    }
    crew_.barrier();
    if (run_.ok()) forward_pencils(data.out);
    return run_.status;
  }

  /// `nyquist` has room for the Nyquist column of each plane.
  Int backward(Operands<T, R> data, T* nyquist) {
    backward_pencils(data, nyquist);
    crew_.barrier();
    const auto [planes, gang] = own_planes();
    for (Index p = planes.begin; p < planes.end; ++p) {
      backward_plane(data.out + p * planes_.out_stride, nyquist + p * rows_.length, gang);
    }
    return run_.status;
  }

 private:
  static constexpr Index block = line_block<T>;

  PlaneShare own_planes() const {
    return deal_planes(crew_, gang_records_, planes_.length, half_.plane_bytes,
                       cache_of_threads(d_, plan_.cache_bytes, crew_.size));
  }

  Int threads_on_row() const { return crew_.size / rows_.length; }

  PencilShare own_pencils(Index in_row) const {
    const Int sharers = threads_on_row();
    if (sharers < 2) return {crew_.share(rows_.length), {0, in_row}, true};
    const Int row = crew_.member / sharers;
    const Int place = crew_.member % sharers;
    if (row >= rows_.length) return {};
    return {{row, row + 1}, balanced_blocks(in_row, block, sharers, place), place == sharers - 1};
  }

  /// This member's part of the first `count` columns of a plane.
  void transform_columns(T* plane, Index count, Team gang) {
    constexpr Index group = column_group<T>;
    const Share own = is_single<R> ? gang.share(count, group) : balanced_blocks(count, group, gang.size, gang.member);
    for (Index x = own.begin; x < own.end; x += group) {
      run_(x + group <= own.end ? half_.columns : half_.last_columns, plane + x);
    }
  }

  void forward_plane(Operands<R, T> plane, Team gang) {
    forward_rows(run_, half_.row, plane, rows_, gang.share(rows_.length));
    gang.barrier();
    transform_columns(plane.out, bins_, gang);
  }

  void backward_plane(R* plane, T* nyquist, Team gang) {
    transform_columns(as_complex(plane), bins_ - 1, gang);
    if (gang.member == gang.size - 1) run_(plan_.nyquist_column, nyquist);
    gang.barrier();
    if (!run_.ok()) return;
    const Share rows = gang.share(rows_.length);
    insert_nyquist(nyquist, plane, rows_.out_stride, rows);
    backward_rows(run_, half_.row, plane, rows_.out_stride, rows);
  }

  /// Rows without gaps count as one long row, unless threads share them or a lone thread has all data in its cache.
  PencilShare own_forward_pencils() const {
    const bool cached = crew_.size == 1 && plan_.cache_bytes != 0 && plan_.input_bytes <= plan_.cache_bytes;
    if (cached || threads_on_row() >= 2 || rows_.out_stride != bins_) return own_pencils(bins_);
    return {{0, 1}, balanced_blocks(bins_ * rows_.length, block, crew_.size, crew_.member), true};
  }

  /// In single precision each row takes a buffer of its own, in double precision one serves all rows of the thread.
  void forward_pencils(T* spectrum) {
    const PencilShare own = own_forward_pencils();
    if (own.rows.size() == 0) return;
    if constexpr (!is_single<R>) return pencils_of_rows(spectrum, own.rows, own.positions);
    for (Index r = own.rows.begin; r < own.rows.end && run_.ok(); ++r)
      pencils_of_rows(spectrum, {r, r + 1}, own.positions);
  }

  /// The pencils at those positions of some rows, through one buffer.
  void pencils_of_rows(T* spectrum, Share rows, Share positions) {
    StackArea stack;
    const WorkArray<T> buffer(stack, CheckedSize(padded_length<T>(planes_.length)) * block);
    if (!buffer) run_.status = status_no_memory;
    for (Index r = rows.begin; r < rows.end; ++r) {
      T* const row = spectrum + r * rows_.out_stride;
      transform_line<T>(run_, half_.pencils, planes_.length, {row, planes_.out_stride}, {row, planes_.out_stride},
                        positions, buffer.data());
    }
  }

  /// The second half of the buffer collects the Nyquist pencils of a block of rows, which then leave together.
  void backward_pencils(Operands<T, R> data, T* nyquist) {
    const Index n = planes_.length;
    const Index padded = padded_length<T>(n);
    StackArea stack;
    const WorkArray<T> work(stack, CheckedSize(padded) * (2 * block));
    if (!work) {
      run_.status = status_no_memory;
      return;
    }
    T* const buffer = work.data();
    T* const collected = buffer + block * padded;
    const PencilShare own = own_pencils(bins_ - 1);
    for (Index first = own.rows.begin; first < own.rows.end && run_.ok(); first += block) {
      Index done = 0;
      for (Index r = first; r < std::min(first + block, own.rows.end) && run_.ok(); ++r) {
        const T* const in = data.in + r * rows_.in_stride;
        T* const out = as_complex(data.out + r * rows_.out_stride);
        transform_line<T>(run_, half_.pencils, n, {in, planes_.in_stride}, {out, planes_.out_stride / 2}, own.positions,
                          buffer);
        if (!own.ends_rows || !run_.ok()) continue;
        trans::dft_gather(n, 1, buffer, padded, in + bins_ - 1, planes_.in_stride, 1);
        run_(plan_.nyquist_pencil, buffer, collected + done++ * padded);
      }
      trans::dft_scatter(n, done, collected, padded, nyquist + first, rows_.length, 1);
    }
  }

  const Descriptor& d_;
  const Plan& plan_;
  const Half& half_;
  Dimension rows_;
  Dimension planes_;
  Index bins_;
  Team crew_;
  TeamRecord* gang_records_;
  ChildRunner run_;
};

template <class R>
Int dft_real_3d_compute(const Descriptor& d, const Call& call) {
  using T = Complex<R>;
  const bool forward = call.direction == Direction::forward;
  if (!forward && !has_even_output_strides(d)) return status_bad_value;
  const Int threads = d.threads_used;
  if (threads <= 0) return status_no_memory;
  StackArea stack;
  const WorkArray<TeamRecord> gang_records(stack, threads, nullptr, alignof(TeamRecord));
  if (!gang_records) return status_no_memory;
  std::fill_n(gang_records.data(), threads, TeamRecord{});
  const WorkArray<T> nyquist(stack, forward ? 0 : CheckedSize(d.norm_dims[1].length) * d.norm_dims[2].length);
  if (!nyquist) return status_no_memory;

  return run_crew(d.services->crew_parallel_for, threads, &barrier_lock<R>, [&](Team crew) {
    CrewMember<R> member(d, call.direction, crew, gang_records.data());
    return forward ? member.forward(operands_by_placement<R, T>(d, call))
                   : member.backward(operands_by_placement<T, R>(d, call), nyquist.data());
  });
}

template <class R>
Int build_children(Plan& plan, const Descriptor& d) {
  using enum Direction;
  constexpr Int group = column_group<Complex<R>>;
  constexpr ChildLayout pencil_block = side_by_side(line_block<Complex<R>>, line_block<Complex<R>>);
  const bool in_blocks = has_mixed_radix_plan(d.norm_dims[2].length);
  const Int stride = d.norm_dims[1].out_stride;
  RealChildBuilder<R> builder(d, 2);

  Half& f = plan.halves.forward;
  builder.build(f.row, forward, 0, "3D_R|f1d", {.placement = d.placement, .spectrum = ChildSpectrum::complex_values});
  builder.build(f.columns, forward, 1, "3D_R|f2d", side_by_side(group, stride));
  if (const Int rest = bins_in_row(d) % group) {
    builder.build(f.last_columns, forward, 1, "3D_R|f2dt", side_by_side(rest, stride));
  }
  builder.build(f.pencils.single, forward, 2, "3D_R|f3d");
  if (in_blocks) builder.build(f.pencils.block, forward, 2, "3D_R|f3db", pencil_block);

  // With an odd stride there is no backward transform, and these children are never run.
  Half& b = plan.halves.backward;
  builder.build(b.row, backward, 0, "3D_R|b1d", {.spectrum = ChildSpectrum::perm});
  builder.build(b.columns, backward, 1, "3D_R|b2d", side_by_side(group, stride % 2 == 0 ? stride / 2 : group));
  if (const Int rest = (bins_in_row(d) - 1) % group; rest != 0 && stride % 2 == 0) {
    builder.build(b.last_columns, backward, 1, "3D_R|b2dt", side_by_side(rest, stride / 2));
  }
  builder.build(plan.nyquist_column, backward, 1, "3D_R|b2db");
  builder.build(b.pencils.single, backward, 2, "3D_R|b3d");
  if (in_blocks) builder.build(b.pencils.block, backward, 2, "3D_R|b3db", pencil_block);
  builder.build(plan.nyquist_pencil, backward, 2, "3D_R|b3dt", {.placement = Placement::not_in_place});
  return builder.status();
}

template <class R>
Int build_plan(Plan& plan, Descriptor& d) {
  if (const Int status = build_children<R>(plan, d)) return status;
  const Dimension& rows = d.norm_dims[1];
  const Dimension& planes = d.norm_dims[2];
  limit_threads(d, std::max(rows.length, planes.length));
  plan.halves.forward.plane_bytes = wide_product(sizeof(R), rows.length, rows.in_stride, sides_of(d));
  plan.halves.backward.plane_bytes = wide_product(sizeof(R), rows.length, rows.out_stride, sides_of(d));
  plan.input_bytes = wide_product(sizeof(R), planes.length, planes.in_stride);
  plan.cache_bytes = d.services->cache_size(0);
  return status_ok;
}

/// The storage that is tested is that of complex data: the core sends no packed spectra of this rank. The plan and the
/// children never come from the caller's arenas.
template <class R>
Int dft_real_3d_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!is_real(d) || d.complex_storage != Storage::complex_complex) return status_declined;
  if (!is_single_with_even_rows(d, 3) || !is_nested(d) || !all_lengths_from(d, 9)) return status_declined;
  if (d.threads_used == 1 && all_lengths_to(d, 15)) return status_declined;
  return commit_plan<Plan, dft_real_3d_compute<R>>(
      node, d, nullptr, [&](Plan& plan) { return build_plan<R>(plan, d); }, PlanBlock::zeroed_page);
}

}  // namespace

constinit const BackendNode dft_node_3d_srmd{dft_real_3d_commit<float>, free_node<Plan>};
constinit const BackendNode dft_node_3d_drmd{dft_real_3d_commit<double>, free_node<Plan>};

}  // namespace ryn::dft
