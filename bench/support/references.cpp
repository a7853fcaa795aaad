// The references `peak` and `stream`.
#include <array>

#include "common/vec.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

/// Makes the compiler hold `v` in a register here, and forget what it knew of its value.
template <class T>
RYN_INLINE void pin(Vec<T>& v) {
  // On a copy: an array whose element is an operand of the statement would stay in memory.
  auto raw = v.raw;
  asm volatile("" : "+x"(raw));
  v.raw = raw;
}

constexpr int peak_turns = 4096;
constexpr int peak_chains = 7;

template <class R>
RYN_FLATTEN void multiply_and_add() {
  auto unit = Vec<R>::broadcast(1);
  pin(unit);
  std::array<Vec<R>, peak_chains> products{};
  std::array<Vec<R>, peak_chains> sums{};
  for (int turn = 0; turn < peak_turns; ++turn) {
    unrolled<peak_chains>([&](auto k) {
      pin(products[k] *= unit);
      pin(sums[k] += unit);
    });
  }
}

template <class R>
Reference peak_of(double operations) {
  constexpr double per_run = 2.0 * peak_turns * peak_chains * lanes_of<R>;
  return {"peak", [] { return Job(multiply_and_add<R>); }, operations / per_run};
}

using Line = Vec<float>;
constexpr Index per_turn = 4 * Line::lanes;

/// One kind of traffic, and how much of it is still to do.
struct Cursor {
  float* next;
  Index left;
};

template <bool Read, bool Update, bool Write>
RYN_FLATTEN void move_data(Index count, const float* read, float* updated, float* written) {
  for (Index i = 0; i < count; i += per_turn) {
    unrolled<4>([&](auto k) {
      const Index at = i + k * Line::lanes;
      Line v{};
      if constexpr (Read) pin(v = Line::load(read + at));
      if constexpr (Update) pin(v = Line::load(updated + at));
      if constexpr (Update) v.store(updated + at);
      if constexpr (Write) pin(v), v.store(written + at);
    });
  }
}

/// Runs the three kinds of traffic side by side for as long as each lasts.
void move_side_by_side(std::array<Cursor, 3> cursors) {
  for (;;) {
    int active = 0;
    Index count = PTRDIFF_MAX;
    for (int k = 0; k < 3; ++k) {
      if (cursors[k].left <= 0) continue;
      active |= 1 << k;
      count = std::min(count, cursors[k].left);
    }
    const bool moved = with_constant<1, 2, 3, 4, 5, 6, 7>(active, [&](auto kinds) {
      move_data<(kinds & 1) != 0, (kinds & 2) != 0, (kinds & 4) != 0>(count, cursors[0].next, cursors[1].next,
                                                                      cursors[2].next);
    });
    if (!moved) return;
    for (Cursor& cursor : cursors) {
      if (cursor.left > 0) cursor = {cursor.next + count, cursor.left - count};
    }
  }
}

}  // namespace

Reference peak_single(double operations) { return peak_of<float>(operations); }
Reference peak_double(double operations) { return peak_of<double>(operations); }

Reference stream(Traffic traffic) {
  const auto floats = [](std::size_t bytes) { return static_cast<Index>(bytes / sizeof(float)) / per_turn * per_turn; };
  const Index read = floats(traffic.read);
  const Index updated = floats(traffic.updated);
  const Index written = floats(traffic.written);
  return {"stream", [=] {
            return [=, data = Array<float>(read + updated + written, 1)]() mutable {
              float* const first = data.data();
              move_side_by_side({{{first, read}, {first + read, updated}, {first + read + updated, written}}});
            };
          }};
}

}  // namespace ryn::bench
