// Work on the core's threads: the two ways to split it, the barrier, and the parallel forms for lambdas.
#pragma once

#include <algorithm>

#include "common/sizes.h"
#include "ryn/dft_descriptor.h"

namespace ryn::dft {

/// The items [begin, end).
struct Share {
  Index begin;
  Index end;

  constexpr Index size() const { return end - begin; }
  friend constexpr bool operator==(const Share&, const Share&) = default;
};

/// Full shares first: each thread takes the same number of whole blocks while they last. So at most one share is short,
/// and those after it are empty.
constexpr Share dft_partition_for_thread(Index total, Index block, Int threads, Int thread) {
  if (threads <= 1 || total <= 0) return {0, total};
  const std::int64_t each = std::int64_t{ceil_div(ceil_div(total, block), threads)} * block;
  const auto boundary = [=](Int k) { return static_cast<Index>(std::min<std::int64_t>(k * each, total)); };
  return {boundary(thread), boundary(thread + 1)};
}

/// The same with blocks of one item: 10 items among 4 threads are 3, 3, 3, 1.
constexpr Share chunked_share(Index total, Int threads, Int thread) {
  return dft_partition_for_thread(total, 1, threads, thread);
}

/// Shares that differ by at most one item, the larger ones first: 10 items among 4 threads are 3, 3, 2, 2.
constexpr Share balanced_share(Index total, Int threads, Int thread) {
  if (threads <= 1 || total <= 0) return {0, total};
  const auto boundary = [=](Index k) { return k * (total / threads) + std::min(k, total % threads); };
  return {boundary(thread), boundary(thread + 1)};
}

/// The balanced split of whole blocks, of which the last may be short.
constexpr Share balanced_blocks(Index total, Index block, Int threads, Int thread) {
  const Share blocks = balanced_share(ceil_div(total, block), threads, thread);
  return {std::min(blocks.begin * block, total), std::min(blocks.end * block, total)};
}

/// A thread's place among threads that run at the same time. `Team{}` is a thread on its own.
struct Team {
  TeamRecord* record = nullptr;
  Int size = 1;
  Int member = 0;
  Int* lock = nullptr;  ///< The word under which arrivals are counted. Each kind of node has one of its own.

  Share share(Index total, Index block = 1) const { return dft_partition_for_thread(total, block, size, member); }

  /// Returns when all members have called it, and each can see what the others wrote before. A member that has failed
  /// must still call it as often as the others do.
  void barrier() const;
};

/// Runs body(thread, threads) through `form`, which is `Services::parallel_for` or `parallel_for_pass`.
template <class Body>
Int run_parallel(decltype(Services::parallel_for) form, Int threads, Body body) {
  const Worker worker = [](Int thread, Int count, void* context) -> Int {
    return (*static_cast<const Body*>(context))(thread, count);
  };
  return form(threads, worker, &body);
}

/// Runs body(crew) through `form`, which is `Services::crew_parallel_for` or `barrier_parallel_for`.
template <class Body>
Int run_crew(decltype(Services::crew_parallel_for) form, Int threads, Int* lock, Body body) {
  auto member = [&](TeamRecord* record, Int thread, Int count) { return body(Team{record, count, thread, lock}); };
  const CrewWorker worker = [](TeamRecord* record, Int thread, Int count, void* context) -> Int {
    return (*static_cast<const decltype(member)*>(context))(record, thread, count);
  };
  return form(threads, worker, &member);
}

/// Runs body(gang, gangs, gang_index) on the gangs that the core forms for `jobs` jobs.
template <class Body>
Int run_gangs(const Services& services, GangForm form, Int threads, Int jobs, Int* lock, Body body) {
  auto member = [&](TeamRecord* record, Int gangs, Int index, Int size, Int place) {
    return index < gangs ? body(Team{record, size, place, lock}, gangs, index) : status_ok;
  };
  const GangWorker worker = [](TeamRecord* record, Int gangs, Int index, Int size, Int place, void* context) -> Int {
    return (*static_cast<const decltype(member)*>(context))(record, gangs, index, size, place);
  };
  return services.gang_parallel_for(form, threads, jobs, worker, &member);
}

}  // namespace ryn::dft
