// The complex nodes of two, three and four dimensions: what each takes, and how it deals planes and lines to threads.
#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/radices.h"
#include "dft/nodes/separable.h"
#include "dft/nodes/work.h"

namespace ryn::dft {
namespace {

template <class T, int Rank>
constinit Int barrier_lock = 0;

/// How many planes (axis 1) or lines there are in `transforms` transforms.
Index count_slices(const Descriptor& d, Int axis, Index transforms) {
  for (Int k = 1; k < rank_of(d); ++k) {
    if (k != axis) transforms *= d.norm_dims[k].length;
  }
  return transforms;
}

std::int64_t cache_of_threads(const Descriptor& d, Int threads) {
  return cache_of_threads(d, plan_of<SeparablePlan>(d).cache_bytes, threads);
}

/// Whole transforms, on one thread.
template <class T>
void transform_whole(Passes<T>& passes, const Descriptor& d, Share transforms) {
  for (Index t = transforms.begin; t < transforms.end; ++t) {
    passes.planes({count_slices(d, 1, t), count_slices(d, 1, t + 1)});
    for (Int axis = 2; axis < rank_of(d); ++axis) {
      passes.lines(axis, {count_slices(d, axis, t), count_slices(d, axis, t + 1)});
    }
  }
}

bool is_serial(const Descriptor& d) { return d.threads_used == 1 && batch_of(d).length == 1; }

template <class T>
Int compute_serially(const Descriptor& d, const Call& call) {
  Passes<T> passes(d, call);
  transform_whole(passes, d, {0, 1});
  return passes.status();
}

// Two dimensions: the core forms a gang for each transform that the caches hold at a time.

template <class T>
Int dft_2d_compute(const Descriptor& d, const Call& call) {
  if (is_serial(d)) return compute_serially<T>(d, call);
  const Int count = batch_of(d).length;
  std::int64_t jobs = count;
  if (const std::int64_t cache = cache_of_threads(d, d.threads_used)) {
    jobs = std::max<std::int64_t>(std::min(jobs, cache / plan_of<SeparablePlan>(d).plane_bytes), 1);
  }
  return run_gangs(*d.services, GangForm::one_per_job, d.threads_used, static_cast<Int>(jobs), &barrier_lock<T, 2>,
                   [&](Team gang, Int gangs, Int index) {
                     Passes<T> passes(d, call);
                     passes.planes(chunked_share(count, gangs, index), gang);
                     return passes.status();
                   });
}

template <class T>
void choose_threads_2d(Descriptor& d) {
  const Int most = d.services->max_threads();
  const Int second_level = d.services->cache_size(2);
  const Int first_level = d.services->cache_size(1);
  const std::int64_t bytes = touched_bytes<T>(d);
  limit_threads(d, batch_pages<T>(d));
  if (batch_of(d).length <= most && bytes <= wide_product(second_level, most) / 2) limit_threads(d, most);
  if (bytes <= first_level / 2) limit_threads(d, 1);
}

// Three and four dimensions: one crew, with a barrier after each pass.

template <class T>
void share_planes(Passes<T>& passes, const Descriptor& d, Team crew, TeamRecord* gang_records) {
  const PlaneShare own = deal_planes(crew, gang_records, count_slices(d, 1, batch_of(d).length),
                                     plan_of<SeparablePlan>(d).plane_bytes, cache_of_threads(d, crew.size));
  passes.planes(own.planes, own.gang);
}

/// Each thread takes the same number of whole transforms, and those that are left over are shared.
template <class T>
void dft_3d_whole_transform_body(Passes<T>& passes, const Descriptor& d, Team crew) {
  const Int count = batch_of(d).length;
  const Int whole = round_down(count, crew.size);
  transform_whole(passes, d, balanced_share(whole, crew.size, crew.member));
  if (whole == count) return;
  const auto leftovers = [&](Int axis) {
    const Index first = count_slices(d, axis, whole);
    const Share share = balanced_share(count_slices(d, axis, count - whole), crew.size, crew.member);
    return Share{first + share.begin, first + share.end};
  };
  passes.planes(leftovers(1));
  crew.barrier();
  passes.lines(2, leftovers(2));
}

template <class T>
void dft_3d_crew_body(Passes<T>& passes, const Descriptor& d, Team crew, TeamRecord* gang_records) {
  const Int count = batch_of(d).length;
  if (count >= crew.size && cache_of_threads(d, crew.size) >= wide_product(transform_bytes<T>(d), crew.size)) {
    return dft_3d_whole_transform_body(passes, d, crew);
  }
  share_planes(passes, d, crew, gang_records);
  crew.barrier();

  const Index lines = count_slices(d, 2, count);
  const Int threads_on_line = count == 1 ? crew.size / static_cast<Int>(lines) : 1;
  if (threads_on_line < 2) return passes.lines(2, crew.share(lines));
  if (const Index line = crew.member / threads_on_line; line < lines) {
    const Int place = crew.member % threads_on_line;
    passes.lines(2, {line, line + 1}, balanced_blocks(d.norm_dims[0].length, line_block<T>, threads_on_line, place));
  }
}

template <class T>
void dft_4d_crew_body(Passes<T>& passes, const Descriptor& d, Team crew, TeamRecord* gang_records) {
  share_planes(passes, d, crew, gang_records);
  for (const Int axis : {2, 3}) {
    crew.barrier();
    passes.lines(axis, crew.share(count_slices(d, axis, batch_of(d).length)));
  }
}

template <class T, int Rank>
Int compute_with_crew(const Descriptor& d, const Call& call) {
  if (Rank == 3 && is_serial(d)) return compute_serially<T>(d, call);
  const Int threads = d.threads_used;
  if (threads <= 0) return status_no_memory;
  StackArea stack;
  const WorkArray<TeamRecord> gang_records(stack, threads, nullptr, alignof(TeamRecord));
  if (!gang_records) return status_no_memory;
  std::fill_n(gang_records.data(), threads, TeamRecord{});
  return run_crew(d.services->crew_parallel_for, threads, &barrier_lock<T, Rank>, [&](Team crew) {
    Passes<T> passes(d, call);
    (Rank == 3 ? dft_3d_crew_body<T> : dft_4d_crew_body<T>)(passes, d, crew, gang_records.data());
    return passes.status();
  });
}

/// No more threads than either pass has pieces of work.
template <class T>
void choose_threads_3d(Descriptor& d) {
  const Int n1 = d.norm_dims[0].length;
  const Int n2 = d.norm_dims[1].length;
  const Int n3 = d.norm_dims[2].length;
  const std::int64_t of_planes = wide_product(std::max(std::min(n1 / column_group<T>, n2), 1), n3);
  const std::int64_t of_lines = wide_product(std::max(n1 / line_block<T>, 1), n2);
  limit_threads(d, wide_product(batch_of(d).length, std::min(of_planes, of_lines)));
}

// The commits.

bool accepts(const Descriptor& d, Int rank) {
  if (!is_interleaved_complex(d) || rank_of(d) != rank || !is_contiguous(d.norm_dims[0])) return false;
  if (rank == 2) return all_lengths_from(d, 16) && has_mixed_radix_plan(d.norm_dims[1].length);
  const bool small_and_serial = d.threads_used == 1 && all_lengths_to(d, rank == 3 ? 16 : 15);
  return all_lengths_from(d, 9) && !small_and_serial && is_nested(d);
}

/// The plan and the children never come from the caller's arenas.
template <class T, int Rank, Compute Body = compute_with_crew<T, Rank>>
Int commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!accepts(d, Rank)) return status_declined;
  return commit_plan<SeparablePlan, Body>(node, d, nullptr, [&](SeparablePlan& plan) {
    if constexpr (Rank == 2) choose_threads_2d<T>(d);
    if constexpr (Rank == 3) choose_threads_3d<T>(d);
    return build_separable_plan<T>(plan, d);
  });
}

}  // namespace

constinit const BackendNode dft_node_2d_scmd{commit<ComplexF, 2, dft_2d_compute<ComplexF>>, free_node<SeparablePlan>};
constinit const BackendNode dft_node_2d_dcmd{commit<ComplexD, 2, dft_2d_compute<ComplexD>>, free_node<SeparablePlan>};
constinit const BackendNode dft_node_3d_scmd{commit<ComplexF, 3>, free_node<SeparablePlan>};
constinit const BackendNode dft_node_3d_dcmd{commit<ComplexD, 3>, free_node<SeparablePlan>};
constinit const BackendNode dft_node_4d_scmd{commit<ComplexF, 4>, free_node<SeparablePlan>};
constinit const BackendNode dft_node_4d_dcmd{commit<ComplexD, 4>, free_node<SeparablePlan>};

}  // namespace ryn::dft
