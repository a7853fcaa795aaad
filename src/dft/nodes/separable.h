// Complex transforms of two to four dimensions as passes of one-dimensional children.
//
// A plane spans the dimensions 0 and 1. Its rows go from the input to the output, and its columns are transformed
// there. A line spans dimension 0 and one of the outer dimensions, its axis, along which it is transformed in a buffer.
// Planes and lines are numbered through the remaining dimensions, innermost first, and then through the batch.
#pragma once

#include <array>

#include "common/views.h"
#include "dft/nodes/child.h"
#include "dft/nodes/teams.h"

namespace ryn::dft {

/// The columns of a plane that a team member takes at a time: a cache line of each row.
template <class T>
inline constexpr Int column_group = 64 / sizeof(T);

/// The vectors of a line that are gathered at a time.
template <class T>
inline constexpr Int line_block = 2 * column_group<T>;

/// The children of an outer dimension.
struct LineChildren {
  Child single;
  Child block;  ///< On a `line_block` of interleaved vectors; none if the length has no mixed-radix plan.
};

/// How far apart a buffer keeps whole vectors of n points: there is a cache line between them.
template <class T>
constexpr Index padded_length(Index n) {
  return n + column_group<T>;
}

/// Transforms the vectors of n points that start at those positions of `from` into the same positions of `to`, through
/// a buffer for a `line_block` of padded vectors. The views give the stride within a vector.
template <class T>
void transform_line(ChildRunner& run, const LineChildren& children, Index n, Strided<const T> from, Strided<T> to,
                    Share positions, T* buffer);

/// The cache that so many threads have among them, or 0 if that is unknown. `max_threads` threads share one.
inline std::int64_t cache_of_threads(const Descriptor& d, Int cache_bytes, Int threads) {
  return cache_bytes == 0 ? 0 : wide_product(ceil_div(threads, d.services->max_threads()), cache_bytes);
}

/// The planes of a thread, and the gang with which it shares each of them.
struct PlaneShare {
  Share planes;
  Team gang;
};

/// Threads share a plane when there are too few planes, or when those in work would not fit in the crew's cache.
PlaneShare deal_planes(Team crew, TeamRecord* gang_records, Index planes, std::int64_t plane_bytes, std::int64_t cache);

/// Only the children of the last dimension scale.
struct SeparablePlan {
  Child one_row;
  Child all_rows;
  Child some_columns;  ///< One `column_group`.
  Child last_columns;  ///< None if all groups are full.
  Child all_columns;
  std::array<LineChildren, 2> outer;
  std::int64_t plane_bytes;  ///< Of both sides.
  Int cache_bytes;           ///< 0: unknown.
};

template <class T>
Int build_separable_plan(SeparablePlan& plan, const Descriptor& d);

/// One thread's part of a computation. After its first failure it does no more work, but still meets its teams.
template <class T>
class Passes {
 public:
  Passes(const Descriptor& d, const Call& call)
      : d_(d), plan_(plan_of<SeparablePlan>(d)), run_{call.direction}, data_(operands_by_pointers<T>(d, call)) {}

  /// All members of the gang must be given the same planes.
  void planes(Share numbers, Team gang = {});

  void lines(Int axis, Share numbers) { lines(axis, numbers, {0, d_.norm_dims[0].length}); }

  /// Only the vectors at those positions of dimension 0.
  void lines(Int axis, Share numbers, Share positions);

  Int status() const { return run_.status; }

 private:
  Operands<T> locate(Index number, Int axis) const;
  void dft_md_two_phase_worker(Operands<T> plane, Team gang);
  void line(Int axis, T* first, Share positions);

  const Descriptor& d_;
  const SeparablePlan& plan_;
  ChildRunner run_;
  Operands<T> data_;
};

}  // namespace ryn::dft
