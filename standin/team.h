// The core's threading layer.
#pragma once

#include <functional>
#include <vector>

#include "standin/control.h"

namespace ryn::standin {

/// Calls member(0) to member(size - 1), all at the same time, and returns when all have. Member 0 runs on the caller's
/// thread, so a team of one starts no thread.
RYN_STANDIN_API void run_team(Int size, const std::function<void(Int member)>& member);

/// The same for members that return a status: the first nonzero one in the order of the members, or 0.
template <class Member>
Int first_failure(Int size, Member member) {
  if (size == 1) return member(0);
  std::vector<Int> statuses(size);
  run_team(size, [&](Int k) { statuses[k] = member(k); });
  for (const Int status : statuses) {
    if (status != 0) return status;
  }
  return 0;
}

/// The part [begin, end) of `count` items that falls to one member when they are dealt out evenly.
struct Share {
  Int begin;
  Int end;
};

constexpr Share share_of(Int count, Int member, Int size) {
  const auto boundary = [&](std::int64_t k) { return static_cast<Int>(count * k / size); };
  return {boundary(member), boundary(member + 1)};
}

}  // namespace ryn::standin
