// Substitution in a diagonal block, which multiplies by the reciprocals of the diagonal.
#include <optional>

#include "blas/level3/triangular/kernels.h"
#include "blas/level3/triangular/strip.h"
#include "common/quotient.h"

namespace ryn::blas::triangular {
namespace {

/// The rows of B go in groups of four, and those left over have orders of their own.
constexpr int group = 4;

/// The last step of every unknown.
template <class T>
class Reciprocals {
 public:
  explicit Reciprocals(const Problem<T>& p) : unit_(p.unit()) {
    if (unit_) return;
    const Coupling<T> c = p.coupling_by_depth();
    for (Index d = 0; d < p.order; ++d) {
      if constexpr (is_complex<T>) {
        table_[d] = quotient_by_divisions(one<T>, c(d, d));
      } else {
        table_[d] = 1 / c(d, d);
      }
    }
  }

  RYN_INLINE Bundle<T> divided(Index d, const Bundle<T>& x) const { return unit_ ? x : factor_of(table_[d]) * x; }

 private:
  bool unit_;
  std::array<T, trsm_kernel_order<T>> table_;
};

/// How a group of four, two or one rows on the left sums over the rows solved before it.
template <class T>
Schedule left_schedule(const Shape& s, Index rows) {
  constexpr int lanes = lanes_of<T>;
  if (rows == 1) return {lanes, is_complex<T> ? 8 : 16};
  if (rows == 2) return {lanes, 2 * lanes};
  if (!is_complex<T> && s.transposed() && !s.unit()) return {lanes / 2, lanes / 2};
  return {lanes, lanes};
}

/// Whether a row of a group subtracts its nearest term from the right-hand side, instead of adding it to its sum.
template <class T>
bool subtracts_nearest_apart(const Shape& s, bool last_of_group) {
  return !is_complex<T> || (!s.unit() && (last_of_group || !s.deepens()));
}

template <class T>
RYN_FLATTEN void left_by_groups(const Strip<T> s, const Reciprocals<T>& reciprocals) {
  for (Index base = 0, rows = group; base < s.order; base += rows) {
    while (base + rows > s.order) rows /= 2;
    const Schedule schedule = left_schedule<T>(s, rows);
    for (Index d = base; d < base + rows; ++d) {
      const bool apart = d > base && subtracts_nearest_apart<T>(s, d == base + rows - 1);
      Bundle<T> sum = add_by(schedule, zero_bundle<T>(), s.terms(d, 0, base, Taken::by_index));
      sum = add_in_turn(sum, s.terms(d, base, apart ? d - 1 : d, Taken::farthest_first));
      if (apart) s.x[d] = s.x[d] - s.term(d, d - 1);
      s.x[d] = reciprocals.divided(d, s.x[d] - sum);
    }
  }
}

/// Subtracts term by term.
template <class T>
RYN_FLATTEN void real_right(const Strip<T> s, const Reciprocals<T>& reciprocals) {
  const Taken taken = s.transposed() ? Taken::farthest_first : Taken::by_index;
  for (Index d = 0; d < s.order; ++d) {
    Terms<T> terms = s.terms(d, 0, d, taken);
    Bundle<T> rest = s.x[d];
    for (Index k = 0; k < d; ++k) rest = rest - terms[k];
    s.x[d] = reciprocals.divided(d, rest);
  }
}

/// Subtracts whole sums, which without a schedule take their terms in turn.
template <class T>
RYN_FLATTEN void complex_right(const Strip<T> s, const Reciprocals<T>& reciprocals, std::optional<Schedule> schedule) {
  for (Index d = 0; d < s.order; ++d) {
    Terms<T> terms = s.terms(d, 0, d, Taken::by_index);
    Bundle<T> sum = schedule ? add_by(*schedule, zero_bundle<T>(), terms) : sum_in_turn(terms);
    s.x[d] = reciprocals.divided(d, s.x[d] - sum);
  }
}

/// How the complex rows that no group on the right takes are summed.
template <class T>
std::optional<Schedule> single_row_schedule(const Shape& s) {
  if (s.order >= 3 && s.order <= 5) return std::nullopt;
  if (is_single<T> && (s.op == Op::none || (s.op == Op::conj_transpose && s.unit()))) return Schedule{4, 8};
  return s.unit() ? Schedule{2, 8, s.transposed()} : Schedule{2, 4};
}

}  // namespace

template <class T>
void trsm_kernel(const Problem<T>& p) {
  const Reciprocals<T> reciprocals(p);
  const auto apply = [&](Span systems, auto kernel, auto... options) {
    for_each_strip<trsm_kernel_order<T>>(p, systems, [&](const Strip<T>& s) { kernel(s, reciprocals, options...); });
  };
  if constexpr (!std::is_same_v<T, double>) {
    if (p.left()) return apply(p.all_systems(), left_by_groups<T>);
  }
  if constexpr (is_complex<T>) {
    const Int singles = p.systems % group;
    const Int grouped = p.systems - singles;
    apply({p.deepens() ? 0 : singles, grouped}, complex_right<T>, Schedule{lanes_of<T>, lanes_of<T>});
    apply({p.deepens() ? grouped : 0, singles}, complex_right<T>, single_row_schedule<T>(p));
  } else {
    apply(p.all_systems(), real_right<T>);
  }
}

template void trsm_kernel(const Problem<float>&);
template void trsm_kernel(const Problem<double>&);
template void trsm_kernel(const Problem<ComplexF>&);
template void trsm_kernel(const Problem<ComplexD>&);

}  // namespace ryn::blas::triangular
