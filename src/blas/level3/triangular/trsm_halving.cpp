// The diagonal blocks of the double solve on the left: halved down to 4 x 4 triangles, which are solved by divisions
// and joined by updates from packed pieces of A.
#include <array>
#include <bit>

#include "blas/level3/triangular/kernels.h"
#include "common/transpose.h"

namespace ryn::blas::triangular {
namespace {

constexpr int lanes = lanes_of<double>;
constexpr Int smallest_block = 4;
constexpr Int largest_block = 32;

/// The coefficients of up to 16 rows for up to 32 solved ones: for each solved row, vectors of four rows.
constexpr Int panel_rows = 16;
using Panel = std::array<std::array<Vec<double>, panel_rows / lanes>, largest_block>;

/// Solves `Rows` rows, each a vector of columns, subtracting the unknowns in the order in which they were found.
template <int Rows, Direction Way, class Row>
RYN_INLINE void substitute_rows(Coupling<double> by_depth, bool unit, std::array<Row, Rows>& rows) {
  const auto x = [&](int d) -> Row& { return rows[Way == Direction::forward ? d : Rows - 1 - d]; };
  unrolled<Rows>([&](auto d) {
    unrolled<d>([&](auto k) { x(d) -= *by_depth.address(d, k) * x(k); });
    if (!unit) x(d) = x(d) / *by_depth.address(d, d);
  });
}

template <int Rows, Direction Way>
RYN_FLATTEN void substitute_columns(const Problem<double> p) {
  const Coupling<double> c = p.coupling_by_depth();
  sweep<double>(0, p.systems, [&](Index j, auto width) {
    std::array<Vec<double, width>, Rows> rows;
    if constexpr (Rows == lanes && width == lanes) {
      unrolled<lanes>([&](auto q) { rows[q] = load(p.b.column(j + q), width); });
      transpose(rows);
      substitute_rows<Rows, Way>(c, p.unit(), rows);
      transpose(rows);
      unrolled<lanes>([&](auto q) { store(p.b.column(j + q), rows[q]); });
    } else {
      unrolled<Rows>([&](auto i) { rows[i] = load(p.b.row(i) + j, width); });
      substitute_rows<Rows, Way>(c, p.unit(), rows);
      unrolled<Rows>([&](auto i) { store(p.b.row(i) + j, rows[i]); });
    }
  });
}

/// Solves up to four rows.
void substitute(const Problem<double>& p) {
  with_constant<1, 2, 3, 4>(p.order, [&](auto rows) {
    with_constant<Direction::forward, Direction::backward>(p.solve_direction(),
                                                           [&](auto way) { substitute_columns<rows, way>(p); });
  });
}

RYN_FLATTEN void pack(const Coupling<double> c, Span rows, Span solved, Panel& panel) {
  for (Index k = 0; k < solved.count; ++k) {
    const Strided column(c.address(rows.first, solved.first + k), c.row_step);
    for (Index i = 0; i < rows.count; i += lanes) {
      panel[k][i / lanes] = column.contiguous() ? Vec<double>::load(&column[i]) : load(column + i, Width<lanes>{});
    }
  }
}

/// Subtracts, from the vector of rows `first` on, the sum over the even solved rows plus that over the odd ones.
template <int Vectors, int Columns>
RYN_INLINE void update_tile(const Panel& panel, Index first, Index depth, Matrix<double> solved,
                            Matrix<double> target) {
  constexpr int size = Vectors * Columns;
  std::array<std::array<Vec<double>, size>, 2> sums;
  unrolled<2 * size>([&](auto t) { sums[t / size][t % size] = Vec<double>::broadcast(0); });
  for (Index k = 0; k < depth; k += 2) {
    unrolled<2>([&](auto parity) {
      unrolled<size>(
          [&](auto t) { sums[parity][t] += panel[k + parity][first + t % Vectors] * solved(k + parity, t / Vectors); });
    });
  }
  unrolled<size>([&](auto t) {
    double* const to = &target((first + t % Vectors) * lanes, t / Vectors);
    store(to, Vec<double>::load(to) - (sums[0][t] + sums[1][t]));
  });
}

RYN_FLATTEN void update_rows(const Panel& panel, Span rows, Span solved, Index n, Matrix<double> b) {
  constexpr int tile_vectors = vector_registers / 8;
  const Index vectors = rows.count / lanes;
  const auto update_columns = [&](Index j, auto columns) {
    const auto tile = [&](Index v, auto height) {
      update_tile<height, columns>(panel, v, solved.count, b.block(solved.first, j), b.block(rows.first, j));
    };
    Index v = 0;
    for (; v + tile_vectors <= vectors; v += tile_vectors) tile(v, Width<tile_vectors>{});
    sweep_rest<tile_vectors / 2>(v, vectors, tile);
  };
  // Each column of a tile costs a load per step for all its vectors; three take twelve of sixteen registers.
  constexpr int tile_columns = vector_registers >= 16 ? 3 : 2;
  Index j = 0;
  for (; j + tile_columns <= n; j += tile_columns) update_columns(j, Width<tile_columns>{});
  for (; j < n; ++j) update_columns(j, Width<1>{});
}

/// Solves a multiple of four rows. A head of 32, 16, 8 or 4 rows, fewer than all, is solved and leaves the others.
void solve_block(Problem<double> p, Panel& panel) {
  while (p.order > smallest_block) {
    const Int size = std::min<Int>(largest_block, std::bit_floor(static_cast<unsigned>(p.order - 1)));
    const Span head = {p.deepens() ? 0 : p.order - size, size};
    solve_block(p.block(head), panel);
    for_each_block(p.deeper_than(head), panel_rows, [&](Span rows) {
      pack(p.coupling(), rows, head, panel);
      update_rows(panel, rows, head, p.systems, p.b);
    });
    p = p.block(p.deeper_than(head));
  }
  substitute(p);
}

}  // namespace

/// The rows beyond a multiple of four are the last ones in either direction, and are joined by a general product.
void trsm_by_halving(const Problem<double>& p) {
  const Span body = {0, round_down(p.order, smallest_block)};
  const Span left_over = p.after(body);
  if (!p.deepens() && left_over.count > 0) {
    substitute(p.block(left_over));
    p.add_product(-1, body, left_over);
  }
  if (body.count > 0) {
    Panel panel;
    const Int width = p.transposed() ? 64 : p.upper() ? 32 : 128;
    for_each_block(p.all_systems(), width, [&](Span columns) { solve_block(p.block(body).panel(columns), panel); });
  }
  if (p.deepens() && left_over.count > 0) {
    p.add_product(-1, left_over, body);
    substitute(p.block(left_over));
  }
}

}  // namespace ryn::blas::triangular
