// Sparse products, solves and smoothers on a 27-point stencil, in cache and in memory.
#include <memory>

#include "ryn/sparse_mv.h"
#include "ryn/sparse_solve.h"
#include "sparse/ie/stencil.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

using test::stencil;
using Csr = test::Csr<double>;

// Times products, triangular solves and smoothing sweeps on a stencil over a cube of side^3
// points. job() builds a matrix in the format a kernel takes and pairs it with a set of Vectors,
// both before the timed part starts. The plain solves and sweeps use matrices without a diagonal
// and take it from Vectors instead. This height is the number of rows in a slice for the sliced
// product and the scheduled solves.
constexpr Int height = 8;

struct Vectors {
  // The only member given by the caller; the arrays below take their length from it.
  Int n;
  Array<double> b = random_array<double>(n);
  Array<double> y = Array<double>(n);
  Array<double> diagonal = Array<double>(n, 27.0);
  // The scheduled solves get this reciprocal; the plain loops and the LU smoother get the diagonal
  // itself.
  Array<double> inv_diag = Array<double>(n, 1 / 27.0);
};

/// The job run(matrix, vectors) on the matrix that make() returns.
template <class Make, class Run>
Setup job(Int side, Make make, Run run) {
  return [=] {
    // Copies of the job share the matrix, which is only read, but each has its own vectors, since
    // the run writes to them.
    return [run, a = std::make_shared<decltype(make())>(make()), v = Vectors{side * side * side}]() mutable {
      run(*a, v);
      keep(v.y[0]);
    };
  };
}

void plain_product(const Csr& a, Vectors& v) {
  for (Int i = 0; i < v.n; ++i) {
    double sum = 0;
    for (Int k = a.starts[i]; k < a.starts[i + 1]; ++k) sum += a.values[k] * v.b[a.columns[k]];
    v.y[i] = sum;
  }
}

/// Solves row i of a matrix that is stored without its diagonal.
void plain_row(const Csr& a, Vectors& v, Int i) {
  double rest = v.b[i];
  // Uses y as it stands. In a strict triangle these are rows already solved; with entries on both
  // sides of the diagonal, the rows still to come supply their previous values, which makes it a
  // Gauss-Seidel step.
  for (Int k = a.starts[i]; k < a.starts[i + 1]; ++k) rest -= a.values[k] * v.y[a.columns[k]];
  v.y[i] = rest / v.diagonal[i];
}

void plain_forward(const Csr& a, Vectors& v) {
  for (Int i = 0; i < v.n; ++i) plain_row(a, v, i);
}

void plain_backward(const Csr& a, Vectors& v) {
  // Descending, because a row of the upper triangle needs the solutions of the rows after it. The
  // loop ends when i becomes -1, so Int has to be signed.
  for (Int i = v.n - 1; i >= 0; --i) plain_row(a, v, i);
}

void products(Int side, bool in_cache) {
  const std::string size = " " + std::to_string(side) + "^3";
  // Along one axis the two end points have 2 neighbours, counting themselves, and the others 3,
  // which sums to 3 * side - 2. Side 12 gives 34^3 = 39304 entries.
  const std::size_t n = side * side * side, entries = (3 * side - 2) * (3 * side - 2) * (3 * side - 2);
  const auto csr = [=] { return Csr(stencil(side)); };
  // In memory the reference reads the matrix and b and writes y; in cache matrix_bytes is ignored
  // and the plain CSR loop serves for every format.
  const auto reference = [&](std::size_t matrix_bytes) {
    return in_cache ? plain(job(side, csr, plain_product)) : stream({.read = matrix_bytes + 8 * n, .written = 8 * n});
  };

  // An entry takes 8 bytes for its value and 4 for its column, and each row 4 more for its start.
  compare("csr mv" + size, in_cache ? 1.2 : 0.7, reference(12 * entries + 4 * n),
          job(side, csr, [](const Csr& a, Vectors& v) {
            ryn_sparse_d_csr_ng_n_mv_ker_i4_avx(0, v.n, 0, 0, 1, v.y.data(), v.b.data(), a.values.data(),
                                                a.starts.data(), a.columns.data());
          }));

  const auto esb = [=] {
    auto a = test::sliced(stencil(side), height);
    // Done in the setup, so the timed call only passes pointers into the finished array.
    a.starts = a.entry_starts();
    return a;
  };
  compare("sliced mv" + size, in_cache ? 1.8 : 0.7, reference(12 * entries),
          job(side, esb, [](const auto& a, Vectors& v) {
            ryn_sparse_d_xESB_SpMV_8_i4_avx(0, a.count(), 0, 0, a.values.data(), a.columns.data(), &a.starts[0],
                                            &a.starts[1], v.b.data(), v.y.data(), 0, 1, 0);
          }));

  const auto dia = [=] { return test::BlockedDiagonals<double>(stencil(side)); };
  // Half a byte of index for each entry is one 4-byte index for eight values. Both sides used give
  // whole blocks of 8 rows: 1728 / 8 = 216 and 1000000 / 8 = 125000.
  compare("dia mv" + size, in_cache ? 1.8 : 0.7, reference(8 * entries + entries / 2),
          job(side, dia, [](const auto& a, Vectors& v) {
            ryn_sparse_d_dia_mv_ker_i4_avx(v.n / 8, 0, v.n, a.starts.data(), a.columns.data(), a.values.data(), 1, 0,
                                           v.b.data(), v.y.data());
          }));
}

void solves(Int side) {
  const std::string size = " " + std::to_string(side) + "^3";
  // std::greater keeps the entries with i > j, the strict lower triangle.
  const auto forward = plain(job(
      side, [=] { return Csr(stencil(side, std::greater{})); }, plain_forward));
  const auto backward = plain(job(
      side, [=] { return Csr(stencil(side, std::less{})); }, plain_backward));

  struct Triangle {
    Csr csr;
    std::vector<Int> order, diag_pos;
  };
  const auto triangle = [=] {
    Triangle a{Csr(stencil(side, std::greater_equal{}))};
    for (Int i = 0; i < side * side * side; ++i) {
      a.order.push_back(i);
      // This triangle includes the diagonal, which is the last entry of its row as long as the
      // columns ascend. Row 0 holds nothing else, so its position is 0.
      a.diag_pos.push_back(a.csr.starts[i + 1] - 1);
    }
    return a;
  };
  compare("row solve" + size, 1, forward, job(side, triangle, [](const Triangle& a, Vectors& v) {
            // One call for each row, in ascending order, since a row needs the solutions of the
            // rows before it.
            for (Int i = 0; i < v.n; ++i) {
              ryn_sparse_d_csr_ntl_sv_ker_i4_avx(0, i, 1, a.csr.values.data(), a.csr.columns.data(),
                                                 a.csr.starts.data(), a.order.data(), a.diag_pos.data(), v.b.data(),
                                                 v.y.data(), 0);
            }
          }));

  const auto lower = [=] { return test::SolveSchedule<double>(stencil(side, std::greater{}), height, false); };
  compare("forward solve" + size, 1, forward, job(side, lower, [](const auto& a, Vectors& v) {
            ryn_sparse_d_sv_fwd_ker_n_i4_avx(
                height, a.slices.count(), 0, a.slices.columns.data(), a.slices.values.data(), a.slices.starts.data(),
                a.widths.data(), nullptr, a.row_part.starts.data(), a.row_part.columns.data(), a.row_part.values.data(),
                v.b.data(), v.y.data(), v.y.data(), v.inv_diag.data());
          }));

  const auto upper = [=] { return test::SolveSchedule<double>(stencil(side, std::less{}), height, true); };
  compare("backward solve" + size, 1, backward, job(side, upper, [](const auto& a, Vectors& v) {
            // The backward kernel gets pointers to the last slice, row 1720 of 1728. Row starts,
            // b, y and inv_diag must shift together; columns and values do not, because the starts
            // hold positions from the beginning of those arrays.
            const Int anchor = v.n - height;
            ryn_sparse_d_sv_bwd_ker0_i4_avx(
                height, a.slices.count(), 0, a.slices.columns.data(), a.slices.values.data(), a.slices.starts.data(),
                nullptr, &a.row_part.starts[anchor], a.row_part.columns.data(), a.row_part.values.data(), &v.b[anchor],
                v.y.data(), &v.y[anchor], &v.inv_diag[anchor]);
          }));
}

void sweeps(Int side) {
  const std::string size = " " + std::to_string(side) + "^3";
  const auto off_diagonal = [=] { return Csr(stencil(side, std::not_equal_to{})); };
  // A forward and then a backward sweep over all off-diagonal entries, the second starting from
  // the y that the first leaves.
  const auto both_ways = plain(job(side, off_diagonal, [](const Csr& a, Vectors& v) {
    plain_forward(a, v);
    plain_backward(a, v);
  }));
  compare("lu smoother" + size, 1, both_ways, job(side, off_diagonal, [](const Csr& a, Vectors& v) {
            ryn_sparse_d_csr_lu_smoother_def_ker_i4_avx(0, v.n, 0, v.diagonal.data(), a.values.data(), a.starts.data(),
                                                        a.columns.data(), v.y.data(), v.b.data());
          }));
  for (const Int fill : {40, 41}) {
    const auto triangle = [=] {
      // The kernel gets one triangle with its diagonal, and fill must agree with the half kept
      // here: 40 for the lower, 41 for the upper.
      return Csr(stencil(side, [=](Int i, Int j) { return fill == 40 ? j <= i : j >= i; }));
    };
    compare((fill == 40 ? "symgs lower" : "symgs upper") + size, 1, both_ways,
            job(side, triangle, [=](const Csr& a, Vectors& v) {
              ryn_sparse_d_csr__g_n_symgs_def_i4_avx(v.n, 0, a.values.data(), &a.starts[0], &a.starts[1],
                                                     a.columns.data(), 1, v.b.data(), v.y.data(), 0, fill);
            }));
  }
}

const Suite suite([] {
  // At 12 bytes an entry, side 12 takes about 0.47 MB and side 100 about 318 MB.
  for (const Int side : {12, 100}) {
    products(side, side == 12);
    solves(side);
    sweeps(side);
  }
});

}  // namespace
}  // namespace ryn::bench
