// The two products without alpha and beta. They take three-array CSR, and have orders of summation of their own.
#include "ryn/spblas/csr_mv.h"
#include "sparse/classic/csr.h"

namespace ryn::classic {
namespace {

/// row . x in groups of four terms, each summed from the left before it joins the total. The last may be shorter.
RYN_INLINE double dot_in_groups(SparseRow<double> row, const double* x) {
  const auto term = [=](Index k) { return row.values[k] * x[row.column(k)]; };
  double sum = 0;
  Index k = 0;
  for (; row.size - k >= 4; k += 4) sum += ((term(k) + term(k + 1)) + term(k + 2)) + term(k + 3);
  if (k >= row.size) return sum;
  double rest = term(k);
  while (++k < row.size) rest += term(k);
  return sum + rest;
}

RYN_FLATTEN void assign_product(Range rows, Csr<double> a, const double* x, double* y) {
  for (const Index i : rows) y[i] = dot_in_groups(a.row(i, 1), x);
}

/// Only the entry at the triangle's diagonal end is tested; every other one is mirrored, whatever its column.
RYN_INLINE void add_symmetric_row(Uplo uplo, SparseRow<double> row, Index i, const double* x, double* y) {
  const double own_x = x[i];
  const Index end_entry = uplo == Uplo::lower ? row.size - 1 : 0;
  if (row.size > 0 && row.column(end_entry) == i) {
    y[i] += own_x * row.values[end_entry];
    row = uplo == Uplo::lower ? row.before(end_entry) : row.from(1);
  }
  const double sum = lane_sum<InBlocksOf<8, Tree<1>>>(row.size, [=](Index k, auto width) {
    const auto values = load(row.values + k, width);
    store(row.pick(y) + k, load(row.pick(y) + k, width) + own_x * values);
    return values * load(row.pick(x) + k, width);
  });
  y[i] += sum;
}

/// Here positions are used as they stand, not counted from the first.
RYN_FLATTEN void add_symmetric_product(Uplo uplo, Index m, Csr<double> a, Int base, const double* x, double* y) {
  for (Index i = 0; i < m; ++i) {
    const Index start = a.starts[i];
    add_symmetric_row(uplo, {a.values + start, a.columns + start, a.ends[i] - start, base}, i, x, y);
  }
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

RYN_API void ryn_spblas_avx_dcsr1ng__f__gemvout_par(const Int* first, const Int* last, const Int* /*m*/,
                                                    const Int* /*k*/, const double* /*alpha*/, const double* values,
                                                    const Int* columns, const Int* starts, const Int* /*ends*/,
                                                    const double* x, double* y) {
  classic::assign_product(classic::thread_range(*first, *last), {values, columns, starts, starts + 1}, x, y);
}

RYN_API void ryn_spblas_avx_dcsrsymmvs(const Int* lower, const Int* m, const double* values, const Int* columns,
                                       const Int* pointers, const double* x, double* y, const void*, const Int* base) {
  classic::add_symmetric_product(*lower != 0 ? Uplo::lower : Uplo::upper, *m, {values, columns, pointers, pointers + 1},
                                 *base, x, y);
}

}  // namespace ryn
