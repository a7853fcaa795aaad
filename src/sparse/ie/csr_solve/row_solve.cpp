// One row of a triangular or diagonal solve on CSR arrays.
#include "ryn/sparse_solve.h"
#include "sparse/ie/codes.h"
#include "sparse/ie/in_double.h"
#include "sparse/ie/rows.h"

namespace ryn::sparse {
namespace {

// The order in which a long row's terms are added, chosen by element type: one for float, one for
// double, and a shared one for both complex types. Another order would change how results round.
template <class T>
constexpr auto row_order = by_type<T>(Order<Tree<8, 4, 2, 1>>{}, Order<Tree<4, 8, 2, 1>, Tree<2, 1>>{},
                                      eights_in_one_register<T>, eights_in_one_register<T>);

/// (rest - row * y) / divisor. Out of line, so that a call for a short row does not pay for its frame.
template <class T>
[[gnu::noinline]] RYN_FLATTEN T solve_long_row(T rest, const T* values, const Int* columns, Index count, const T* y,
                                               T divisor) {
  // Each product is negated, so the sum that starts from `rest` ends as `rest` less the row times
  // y.
  const auto terms = [=](Index k, auto width) RYN_INLINE_LAMBDA {
    return -(load(values + k, width) * load(Indexed(y, columns + k), width));
  };
  return quotient_in_double(aligned_sum(row_order<T>, values, count, terms, rest), divisor);
}

/// The equation of one row.
template <class T>
struct Equation {
  // Counts from 0 whatever the base, and indexes b, y and the row arrays alike.
  Index row;
  bool unit;
  T right_side;
  const T* values;
  // Counts from 0 into both values and columns, with no base to take off, unlike the row bounds.
  Index diagonal_position;

  /// A unit diagonal is divided by like any other.
  T divisor() const { return unit ? one<T> : values[diagonal_position]; }

  /// Subtracts the entries at the positions [begin, end), and stores the row's element of y.
  RYN_INLINE void solve(Index begin, Index end, const Int* columns, Index base, T* y) const {
    // From this many entries on, the row is summed in lanes; a shorter one is subtracted entry by
    // entry in storage order, so the two sides of the limit can round differently.
    constexpr Index shortest_in_lanes = is_complex<T> ? 8 : 16;
    const Indexed<const T> known(y, columns, base);
    if (end - begin >= shortest_in_lanes) {
      // Columns still carry the base, so y is shifted instead: with base 1, column 5 reads y[4].
      y[row] = solve_long_row(right_side, values + begin, columns + begin, end - begin, y - base, divisor());
      return;
    }
    T rest = right_side;
#pragma GCC unroll 4
    // An empty range leaves the right side as it is, to be divided only.
    for (Index k = begin; k < end; ++k) rest -= values[k] * known[k];
    y[row] = quotient_in_double(rest, divisor());
  }
};

// Reads b[row] before anything is stored in y, so b and y may be the same array.
template <class T>
RYN_INLINE Equation<T> equation_of(Index row, Int unit_diag, T alpha, const T* values, const Int* diag_pos,
                                   const T* b) {
  return {row, unit_diag != 0, alpha * b[row], values, diag_pos[row]};
}

// Takes the entries before the diagonal, whose elements of y must already be solved. With base 1,
// a row beginning at 11 and its diagonal at position 13, it subtracts positions 10 to 12.
template <class T>
RYN_INLINE void solve_lower(Equation<T> equation, const Int* columns, const Int* row_begin, Index base, T* y) {
  equation.solve(row_begin[equation.row] - base, equation.diagonal_position, columns, base, y);
}

template <class T>
RYN_INLINE void solve_upper(Equation<T> equation, const Int* columns, const Int* row_end, Index base, T* y) {
  const Index end = row_end[equation.row] - base;
  Index begin = equation.diagonal_position;
  // The diagonal is skipped only if it is stored there, so a unit triangle may omit it. The bound
  // is tested first, because an empty remainder has no column of this row to read.
  if (begin < end && columns[begin] - base == equation.row) ++begin;
  equation.solve(begin, end, columns, base, y);
}

template <class T>
RYN_INLINE void solve_diagonal(Equation<T> equation, T* y) {
  y[equation.row] = quotient_in_double(equation.right_side, equation.divisor());
}

template <class T>
RYN_INLINE void solve_conjugated_diagonal(Equation<T> equation, T* y) {
  y[equation.row] = quotient_by_conjugate_in_double(equation.right_side, conj(equation.divisor()));
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

// `i` is a step in the solving order, and `row_order[i]` the row solved. `row_bound` holds row
// beginnings for a lower solve and row ends for an upper one.
#define RYN_ENTRY(name, solve)                                                                                    \
  RYN_API Int name(RYN_ROW_SOLVE_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {                                       \
    sparse::solve(sparse::equation_of(row_order[i], unit_diag, alpha, values, diag_pos, b), col_index, row_bound, \
                  base, y);                                                                                       \
    return code_of(sparse::Status::success);                                                                      \
  }
#include "ryn/sparse/csr_solve_triangle.def"
#undef RYN_ENTRY

// Takes the row itself, not a step: no row here depends on another, so they can be solved in any
// order.
#define RYN_ENTRY(name, solve)                                                         \
  RYN_API Int name(RYN_DIAGONAL_SOLVE_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name))) {       \
    sparse::solve(sparse::equation_of(row, unit_diag, alpha, values, diag_pos, b), y); \
    return code_of(sparse::Status::success);                                           \
  }
#include "ryn/sparse/csr_solve_diagonal.def"
#undef RYN_ENTRY

// The core must find these names, but they have no work.
#define RYN_ENTRY(name)                                                                                         \
  RYN_API Int name(Int, Int, RYN_SPARSE_ELEMENT_OF(name), const RYN_SPARSE_ELEMENT_OF(name)*, const void*,      \
                   const void*, const Int*, const RYN_SPARSE_ELEMENT_OF(name)*, RYN_SPARSE_ELEMENT_OF(name)*) { \
    return code_of(sparse::Status::success);                                                                    \
  }
#include "ryn/sparse/csr_solve_conjugate_diagonal.def"
#undef RYN_ENTRY

}  // namespace ryn
