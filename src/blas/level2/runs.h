// Runs of rows, the unit of work of every level-2 kernel: how a run is cut into peeled rows, vector stages and a tail,
// and the two loops over one, for independent rows and for sums down several columns at once.
#pragma once

#include <array>
#include <optional>

#include "common/lane_sum.h"
#include "common/options.h"
#include "frame/core/services.h"

namespace ryn::blas::level2 {

/// Where the vector steps of a run begin.
enum class Layout {
  by_position,  ///< At its first row, so that no result depends on an address.
  by_address,   ///< Where one chosen operand, the lead, reaches a 32-byte boundary.
};

/// Asks the core which layout is allowed. Each call is a query.
inline Layout layout_of_mode() { return reproducible_mode() ? Layout::by_position : Layout::by_address; }

/// The rows [begin, end), of which a sum takes the first `peel` one at a time.
struct Run {
  Index begin;
  Index end;
  Index peel = 0;

  constexpr Index size() const { return end - begin; }
};

/// The rows of a triangle of order n that lie above (upper) or below (lower) a diagonal block.
constexpr Run rows_beside(Uplo uplo, Run block, Index n) {
  return uplo == Uplo::upper ? Run{0, block.begin} : Run{block.end, n};
}

/// The `size` of n positions that come after the first `done`, counting from the front or from the back.
constexpr Run next_block(bool forward, Index done, Index size, Index n) {
  return forward ? Run{done, done + size} : Run{n - done - size, n - done};
}

/// How many rows of a run come before lead[row] is aligned. Nothing if it never is, or if `step` rows do not follow.
template <class T>
std::optional<Index> aligning_peel(Run run, const T* lead, Index step) {
  const Index peel = elements_to_alignment(lead + run.begin);
  if (!can_align(lead) || peel + step > run.size()) return std::nullopt;
  return peel;
}

/// The run with the peel of its layout. One that cannot be aligned is peeled whole, and so reaches no vector stage.
template <class T>
Run laid_out(Layout layout, Run run, const T* lead, Index step) {
  if (layout == Layout::by_address) run.peel = aligning_peel(run, lead, step).value_or(run.size());
  return run;
}

/// {element(constant<0>), ..., element(constant<Count - 1>)}.
template <int Count, class Element>
RYN_INLINE constexpr auto array_of(Element&& element) {
  return [&]<int... K>(std::integer_sequence<int, K...>) { return std::array{element(constant<K>)...}; }
  (std::make_integer_sequence<int, Count>{});
}

/// Covers the columns [begin, end) with calls of body(j, width), taking as many blocks of each width in turn as fit.
template <int... Widths, class Body>
RYN_INLINE void for_column_blocks(Index begin, Index end, Body&& body) {
  const auto take = [&](auto width) {
    for (; end - begin >= width; begin += width) body(begin, width);
  };
  (take(Width<Widths>{}), ...);
}

/// Calls body with plain pointers if all the vectors are contiguous, and with the views themselves otherwise.
template <class Body, class... T>
RYN_INLINE void with_views(Body&& body, Strided<T>... vectors) {
  if ((vectors.contiguous() && ...)) {
    body(vectors.data...);
  } else {
    body(vectors...);
  }
}

/// Calls body(i, width) over rows that do not depend on each other, so that the layout changes only the speed.
template <int Unroll = 1, class Lead, class Body>
RYN_INLINE void sweep_run(Layout layout, Run run, Lead lead, Body&& body) {
  using T = ElementOfView<Lead>;
  if constexpr (std::is_pointer_v<Lead>) {
    if (layout == Layout::by_address) {
      const Index peel = aligning_peel<T>(run, lead, 4 * lanes_of<T>).value_or(0);
      sweep_rest<lanes_of<T> / 2>(run.begin, run.begin + peel, body);
      run.begin += peel;
    }
    sweep<T, Unroll>(run.begin, run.end, body);
  } else {
    for (; run.size() >= lanes_of<T>; run.begin += lanes_of<T>) body(run.begin, Width<lanes_of<T>>{});
    for (; run.size() > 0; ++run.begin) body(run.begin, Width<1>{});
  }
}

// The stages of the sums. Vectors are added to each other first, and the last one is folded by halves.

/// One accumulator, taking a vector of rows per step.
template <class T>
using OneVector = decltype(by_type<T>(Tree<4, 2, 1>{}, Tree<2, 1>{}, Tree<2, 1>{}, Tree<1>{}));

/// Two accumulators that take turns.
template <class T>
using TwoVectors = decltype(by_type<T>(Tree<8, 4, 2, 1>{}, Tree<4, 2, 1>{}, Tree<4, 2, 1>{}, Tree<2, 1>{}));

/// Sixteen real rows per step, each in a lane of its own. Four vectors of doubles are added as (0 + 1) + (2 + 3).
template <class R>
using SixteenLanes = std::conditional_t<is_single<R>, Tree<8, 4, 2, 1>, Tree<4, 8, 2, 1>>;

namespace detail {
template <class T, std::size_t W, class Step>
RYN_INLINE void sum_singly(std::array<T, W>& sums, Index begin, Index end, Step& step) {
  auto running = array_of<W>([&](auto k) { return Vec<T, 1>::broadcast(sums[k]); });
  for (Index i = begin; i < end; ++i)
    step(
        i, Width<1>{}, [&](int k) -> auto& { return running[k]; });
  unrolled<W>([&](auto k) { sums[k] = running[k][0]; });
}

template <class Stage, class T, std::size_t W, class Step>
RYN_INLINE void sum_stage(std::array<T, W>& sums, Index& i, Index end, Step& step) {
  using Partial = PartialSums<T, Stage::Folding::size>;
  if (end - i < Stage::block) return;
  auto partial = array_of<W>([&](auto k) { return Partial::starting_at(sums[k]); });
  for (; i <= end - Stage::block; i += Stage::block) {
    unrolled<Stage::block / Partial::lanes>([&](auto v) {
      const auto accumulator = [&](int k) -> auto& { return partial[k].sums[v % Partial::registers]; };
      step(i + v * Partial::lanes, Width<Partial::lanes>{}, accumulator);
    });
  }
  unrolled<W>([&](auto k) { sums[k] = partial[k].fold(typename Stage::Folding{}); });
}
}  // namespace detail

/// W sums over a run, each in the order of `lane_sum`: peel, stages, tail. step(i, width, sum) adds the terms of
/// `width` rows from i on to the vectors sum(0) to sum(W - 1), and may do other work on those rows.
template <class... Stages, class T, std::size_t W, class Step>
RYN_INLINE std::array<T, W> sum_run(Run run, std::array<T, W> sums, Step&& step) {
  Index i = run.begin + run.peel;
  detail::sum_singly(sums, run.begin, i, step);
  (detail::sum_stage<Stages>(sums, i, run.end, step), ...);
  detail::sum_singly(sums, i, run.end, step);
  return sums;
}

}  // namespace ryn::blas::level2
