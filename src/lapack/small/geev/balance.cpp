// Balancing: a similarity by a permutation and by powers of two, which is exact, and the way back for eigenvectors.
#include "frame/core/services.h"
#include "lapack/small/geev/steps.h"

namespace ryn::lapack::small {
namespace {

constexpr double smallest_factor = 0x1p-970;
constexpr double largest_factor = 0x1p970;

/// Whether a row or column is zero within the block, apart from its diagonal element.
template <class View>
bool is_isolated(View line, Index diagonal, Range block) {
  for (Index i = block.begin; i < block.end; ++i) {
    if (i != diagonal && line[i] != 0) return false;
  }
  return true;
}

/// Moves isolated rows to the bottom, then isolated columns to the top. Returns the block between them, which is empty
/// if the matrix has become triangular.
Range isolate_eigenvalues(Index n, Matrix<double> a, double* record) {
  Range block{0, n};
  const auto move = [&](Index from, Index to) {
    record[to] = static_cast<double>(from + 1);
    if (from == to) return;
    exchange(block.end, a.column(from), a.column(to));
    exchange(n - block.begin, a.row(from) + block.begin, a.row(to) + block.begin);
  };
  for (Index i = block.last(); i >= 0; --i) {
    if (!is_isolated(a.row(i), i, block)) continue;
    move(i, block.last());
    i = --block.end;
  }
  for (Index j = 0; j < block.end; ++j) {
    if (!is_isolated(a.column(j), j, block)) continue;
    move(j, block.begin);
    j = block.begin++;
  }
  return block;
}

/// A row or column: its norm within the block, and its largest magnitude in all that a scaling reaches.
struct Weight {
  double norm;
  double peak;

  void scale(double factor) { *this = {norm * factor, peak * factor}; }
};

template <class View>
Weight weigh(View line, Range block, Range reach) {
  const auto magnitude = [=](Index i) { return std::abs(line[i]); };
  return {safe_norm(block.size(), line + block.begin),
          magnitude(first_largest(reach.end, reach.begin, reach.end, magnitude))};
}

// Of a NaN and a number, these return the second.
double larger(double x, double y) { return x > y ? x : y; }
double smaller(double x, double y) { return x < y ? x : y; }

/// The power of two that brings the norms of a column and its row together without leaving the safe range, or 1 if
/// that gains too little. There is none if a NaN is in the way.
std::optional<double> balancing_factor(Weight column, Weight row) {
  constexpr double ceiling = largest_factor / 2;
  constexpr double worthwhile = 0.95;
  if (column.norm == 0 || row.norm == 0) return 1;
  const double before = column.norm + row.norm;
  // A NaN norm is reported even where the peaks stop both loops before they meet it; the step of 1 that would follow
  // never ends the sweeps.
  if (std::isnan(before)) return std::nullopt;
  const bool unordered = std::isnan(column.peak + row.peak);

  double factor = 1;
  const auto step = [&](double by) {
    factor *= by;
    column.scale(by);
    row.scale(1 / by);
  };
  for (double half = row.norm / 2;; half /= 2, step(2)) {
    if (column.norm >= half || larger(factor, larger(column.norm, column.peak)) >= ceiling) break;
    if (smaller(row.norm, smaller(half, row.peak)) <= smallest_factor) break;
    if (unordered) return std::nullopt;
  }
  for (double half = column.norm / 2;; half /= 2, step(0.5)) {
    if (row.norm > half || larger(row.norm, row.peak) >= ceiling) break;
    if (smaller(smaller(factor, column.norm), smaller(half, column.peak)) <= smallest_factor) break;
    if (unordered) return std::nullopt;
  }
  return column.norm + row.norm >= worthwhile * before ? 1 : factor;
}

bool leaves_safe_range(double so_far, double factor) {
  if (factor < 1) return so_far < 1 && factor * so_far <= smallest_factor;
  return so_far > 1 && so_far >= largest_factor / factor;
}

template <class Factor>
void gebak(Index n, Range block, const double* record, Matrix<double> v, Factor factor) {
  if (block.size() > 1) {
    for (Index i = block.begin; i < block.end; ++i) scale(n, factor(record[i]), v.row(i));
  }
  const auto interchange = [&](Index i) {
    const Index partner = static_cast<Index>(record[i]) - 1;
    if (partner != i) exchange(n, v.row(i), v.row(partner));
  };
  for_down(block.begin, interchange);
  for_up(n, block.end, n, interchange);
}

}  // namespace

std::optional<Range> dgeev_small_gebal(Index n, Matrix<double> a, double* record) {
  const Range block = isolate_eigenvalues(n, a, record);
  if (block.end == 0) return Range{0, 1};
  std::fill(record + block.begin, record + block.end, 1.0);
  for (bool scaled = true; scaled;) {
    scaled = false;
    for (Index i = block.begin; i < block.end; ++i) {
      const auto factor =
          balancing_factor(weigh(a.column(i), block, {0, block.end}), weigh(a.row(i), block, {block.begin, n}));
      if (!factor) {
        constexpr Int position_of_a = 3;
        ryn_serv_xerbla("DGEBAL", &position_of_a, 6);
        return std::nullopt;
      }
      if (*factor == 1 || leaves_safe_range(record[i], *factor)) continue;
      record[i] *= *factor;
      scale(n - block.begin, 1 / *factor, a.row(i) + block.begin);
      scale(block.end, *factor, a.column(i));
      scaled = true;
    }
  }
  return block;
}

void dgeev_small_gebak_right(Index n, Range block, const double* record, Matrix<double> v) {
  gebak(n, block, record, v, [](double factor) { return factor; });
}

void dgeev_small_gebak_left(Index n, Range block, const double* record, Matrix<double> v) {
  gebak(n, block, record, v, [](double factor) { return 1 / factor; });
}

}  // namespace ryn::lapack::small
