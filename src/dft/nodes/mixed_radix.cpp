// The engine of the mixed-radix node: a decimation in time, on one group of transforms after another.
//
// With the radices r1, r2, r3, the first pass fills r3 blocks of r1 * r2 work rows from the input, the second joins the
// rows of each block, and the third joins the blocks. The last pass of a plan writes the output, in natural order.
#include "dft/nodes/mixed_radix.h"

#include "common/sweep.h"
#include "dft/nodes/teams.h"
#include "dft/nodes/work.h"

namespace ryn::dft {
namespace {

constinit Int dft_mixed_radix_team_lock = 0;

/// One side of the butterflies of a pass: leg m of butterfly j is the row at `data + j * step + m * leg_step`.
template <class T>
struct Legs {
  T* data;
  Index step;
  Index leg_step;

  T* operator[](Index j) const { return data + j * step; }
  Legs operator+(Index j) const { return {(*this)[j], step, leg_step}; }

  /// As the kernels count it.
  Int stride() const { return wrapping_product(static_cast<Int>(leg_step), 2); }
};

// A kernel touches half a cache line of each leg. Where the legs crowd into one or two sets of the cache, a line is
// evicted before the call for its other half, so such rows are copied whole, to or from a compact place. Neighbouring
// butterflies are copied together: a longer copy keeps more lines on their way from the outer caches at once.

constexpr Index most_copied_butterflies = 8;
constexpr Index largest_twiddle_radix = 32;

template <class T>
bool crowds_the_cache(Index step) {
  return step % (2048 / static_cast<Index>(sizeof(T))) == 0;
}

template <class From, class T>
RYN_FLATTEN void copy_legs(Legs<From> from, Legs<T> to, Index butterflies, Index radix) {
  for (Index m = 0; m < radix; ++m, from.data += from.leg_step, to.data += to.leg_step) {
    for (Index j = 0; j < butterflies; ++j) {
      const Vec<T> low = Vec<T>::load(from[j]);
      const Vec<T> high = Vec<T>::load(from[j] + lanes_of<T>);
      low.store(to[j]);
      high.store(to[j] + lanes_of<T>);
    }
  }
}

/// The butterflies of one group. Which thread calls which has no effect on the results.
template <class R>
class Group {
 public:
  using T = Complex<R>;

  /// The group that starts with transform `first`. `work` has a row for each point.
  Group(const MixedRadixPlan<R>& plan, Direction direction, Operands<T> data, Index first, T* work)
      : plan_(plan),
        direction_(direction),
        columns_(static_cast<Int>(std::min<Index>(group_width<R>, plan.transform_count - first))),
        in_(data.in + first, plan.input_stride),
        out_(data.out + first, plan.output_stride),
        work_(work, group_width<R>) {}

  /// A block has its second pass while it is still in the cache from its first.
  void transform() const {
    const auto [r1, r2, r3] = plan_.radices;
    for (Index block = 0; block < r3; ++block) {
      first_pass(block, {0, r2});
      second_pass(block, {0, r1});
    }
    third_pass({0, r1 * r2});
  }

  void transform(Team team) const {
    const auto [r1, r2, r3] = plan_.radices;
    for (Index block = 0; block < r3; ++block) first_pass(block, team.share(r2));
    team.barrier();
    for (Index block = 0; block < r3; ++block) second_pass(block, team.share(r1));
    team.barrier();
    third_pass(team.share(r1 * r2));
  }

 private:
  template <class Element>
  bool is_worth_copying(Legs<Element> legs, Int radix) const {
    constexpr Int least_radix = 16;
    return columns_ == group_width<R> && radix >= least_radix && crowds_the_cache<T>(legs.leg_step);
  }

  /// Calls body(first column, columns) for the one or two vectors of a row.
  template <class Body>
  RYN_INLINE void for_each_vector(Body body) const {
    constexpr Int lanes = lanes_of<T>;
    body(0, std::min(columns_, lanes));
    if (columns_ > lanes) body(lanes, columns_ - lanes);
  }

  void first_pass(Index block, Share butterflies) const {
    const auto [r1, r2, r3] = plan_.radices;
    const Strided<T> rows = r2 == 1 ? out_ : work_ + block * r1 * r2;
    const Legs<const T> from{&in_[block], in_.step * r3, in_.step * r2 * r3};
    const Legs<T> to{rows.data, rows.step * r1, rows.step};
    if (r2 == 1 || !is_worth_copying(from, r1)) return first_butterflies(from, to, butterflies);
    for (Index j = butterflies.begin; j < butterflies.end; j += most_copied_butterflies) {
      const Index count = std::min(most_copied_butterflies, butterflies.end - j);
      copy_legs(from + j, to + j, count, r1);
      first_butterflies({to.data, to.step, to.leg_step}, to, {j, j + count});
    }
  }

  void first_butterflies(Legs<const T> from, Legs<T> to, Share butterflies) const {
    const FirstPass<R> kernel = plan_.pass1[direction_];
    const R scale = plan_.scale[direction_];
    for (Index j = butterflies.begin; j < butterflies.end; ++j) {
      for_each_vector([&](Int column, Int count) {
        kernel(as_reals(from[j] + column), as_reals(to[j] + column), from.stride(), to.stride(), count);
      });
      if (scale != 1) scale_rows({to[j], to.leg_step}, plan_.radices.first, scale);
    }
  }

  RYN_FLATTEN void scale_rows(Strided<T> rows, Int count, R scale) const {
    const Index columns = columns_;
    for (Index i = 0; i < count; ++i) {
      T* const row = &rows[i];
      sweep<T, 2>(0, columns, [=](Index k, auto width) { store(row + k, scale * load(row + k, width)); });
    }
  }

  void second_pass(Index block, Share butterflies) const {
    const auto [r1, r2, r3] = plan_.radices;
    if (r2 == 1) return;
    const Strided<T> rows = work_ + block * r1 * r2;
    twiddled_pass(plan_.pass2, r1, r2, rows, r3 == 1 ? out_ : rows, butterflies);
  }

  void third_pass(Share butterflies) const {
    const auto [r1, r2, r3] = plan_.radices;
    if (r3 != 1) twiddled_pass(plan_.pass3, r1 * r2, r3, work_, out_, butterflies);
  }

  /// Butterfly j has the rows j, j + done, j + 2 done, ... on both sides.
  void twiddled_pass(const TwiddledPass<R>& pass, Int done, Int radix, Strided<T> source, Strided<T> destination,
                     Share butterflies) const {
    const TwiddlePass<R> kernel = pass.kernels[direction_];
    const Legs<T> from{source.data, source.step, source.step * done};
    const Legs<T> to{destination.data, destination.step, destination.step * done};
    const auto transform = [&](Index first, Index count, Legs<T> sources, Legs<T> results) {
      for (Index k = 0; k < count; ++k) {
        const R* const twiddles = as_reals(&pass.twiddles[(first + k) * (radix - 1)]);
        for_each_vector([&](Int column, Int columns) {
          kernel(as_reals(sources[k] + column), as_reals(results[k] + column), twiddles, sources.stride(),
                 results.stride(), columns);
        });
      }
    };
    if (!is_worth_copying(to, radix)) {
      return transform(butterflies.begin, butterflies.size(), from + butterflies.begin, to + butterflies.begin);
    }

    // Crowded sources then go to the tile too, where the kernel works in place; copying them alone does not pay.
    alignas(64) T storage[most_copied_butterflies * largest_twiddle_radix * group_width<R>];
    const Legs<T> tile{storage, radix * group_width<R>, group_width<R>};
    const bool gather = is_worth_copying(from, radix);
    for (Index j = butterflies.begin; j < butterflies.end; j += most_copied_butterflies) {
      const Index count = std::min(most_copied_butterflies, butterflies.end - j);
      if (gather) copy_legs(from + j, tile, count, radix);
      transform(j, count, gather ? tile : from + j, tile);
      copy_legs(tile, to + j, count, radix);
    }
  }

  const MixedRadixPlan<R>& plan_;
  Direction direction_;
  Int columns_;
  Strided<const T> in_;
  Strided<T> out_;
  Strided<T> work_;
};

/// One thread's groups. A separate output whose rows are those of a work area serves as one.
template <class R>
Int transform_groups(const MixedRadixPlan<R>& plan, Direction direction, Operands<Complex<R>> data, Share transforms,
                     void* workspace) {
  const bool in_output = plan.radices.second == 1 || (data.out != data.in && plan.output_stride == group_width<R>);
  StackArea stack;
  const WorkArray<Complex<R>> work(stack, in_output ? 0 : plan.length * group_width<R>, workspace);
  if (!work) return status_no_memory;
  for (Index first = transforms.begin; first < transforms.end; first += group_width<R>) {
    Group<R>(plan, direction, data, first, in_output ? data.out : work.data()).transform();
  }
  return status_ok;
}

/// A thread on its own takes whole groups. A larger team shares one, and works in that group's slice of `scratch`.
template <class R>
Int dft_mixed_radix_engine(const MixedRadixPlan<R>& plan, Direction direction, Operands<Complex<R>> data,
                           Complex<R>* scratch, Team team, Int teams, Int team_index) {
  if (team.size == 1) {
    const Share share = dft_partition_for_thread(plan.transform_count, group_width<R>, teams, team_index);
    return transform_groups(plan, direction, data, share, nullptr);
  }
  const Index first = Index{team_index % plan.group_count} * group_width<R>;
  Group<R>(plan, direction, data, first, scratch + first * plan.length).transform(team);
  return status_ok;
}

}  // namespace

template <class R>
Int dft_mixed_radix_compute(const Descriptor& d, const Call& call) {
  const auto& plan = plan_of<MixedRadixPlan<R>>(d);
  const auto data = operands_by_pointers<Complex<R>>(d, call);
  if (d.threads_used == 1) {
    return transform_groups(plan, call.direction, data, {0, plan.transform_count}, call.workspace);
  }
  const WorkArray<Complex<R>> scratch(CheckedSize(plan.group_count) * group_width<R> * plan.length);
  if (!scratch) return status_no_memory;
  return run_gangs(*d.services, GangForm::up_to_one_each, d.threads_used, plan.group_count, &dft_mixed_radix_team_lock,
                   [&](Team team, Int teams, Int index) {
                     return dft_mixed_radix_engine(plan, call.direction, data, scratch.data(), team, teams, index);
                   });
}

template Int dft_mixed_radix_compute<float>(const Descriptor&, const Call&);
template Int dft_mixed_radix_compute<double>(const Descriptor&, const Call&);

}  // namespace ryn::dft
