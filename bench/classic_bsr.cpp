// Classic BSR kernels on a band of blocks that fits into the cache, against textbook loops.
#include "ryn/spblas/bsr.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Times the library's BSR kernels for one vector, for panels of vectors and for triangular sweeps,
// each paired with a hand-written loop. A Shape passes through enter and on into two setups, so
// the loop and the kernel work on separate Problems of the same shape. The base settles more than
// the column numbers: with 0, blocks and panels lie by rows, with 1 by columns. The textbook loops
// write only to y, which carries over from run to run; the sweeps therefore reload it from x
// first.
constexpr Int zero = 0;
constexpr Int unit = 1;
constexpr double alpha = 1;
constexpr double beta = 0;

struct Shape {
  Int base;
  Int lb;
  Int n = 1;
};

/// Nine blocks to a row, diagonally dominant, some 150 KB in all.
struct Problem : Shape {
  // Block columns ascend within a row and the diagonal block is always present. The sweep and the
  // symmetric loop depend on both to know where to stop.
  explicit Problem(Shape shape) : Shape(shape) {
    for (Int i = 0; i < mb; ++i) {
      for (Int j = std::max(i - 4, 0); j <= std::min(i + 4, mb - 1); ++j) {
        // Only the column numbers carry the base. The pointers count from 0 in either base, so the
        // loops can use them as indices directly.
        columns.push_back(j + base);
        // For lb = 3 the elements e = 0, 4 and 8 of a diagonal block become 30, against at most 26
        // entries of -1 in the same row. The diagonal of a block has the same positions by rows
        // and by columns, so one formula serves both bases.
        for (Int e = 0; e < lb * lb; ++e) values.push_back(i == j && e % (lb + 1) == 0 ? 10 * lb : -1);
      }
      pointers.push_back(static_cast<Int>(columns.size()));
    }
  }

  // Must stay ahead of ld and x, whose initializers read it. An lb of 3 gives 227 block rows; an
  // lb of 16 would give 8, and the minimum of 10 leaves two rows with all nine blocks.
  Int mb = std::max(2048 / (lb * lb), 10);
  Int ld = base == 0 ? n : mb * lb;
  Array<Int> pointers = {0};
  Array<Int> columns = {};
  Array<double> values = {};
  Array<double> x = random_array<double>(mb * lb * n);
  Array<double> y = x;
};

template <class Run>
Setup on(Shape shape, Run run) {
  // Calling the setup builds the Problem, and the closure it returns owns it, so building stays
  // outside the run itself.
  return [=] { return [=, a = Problem(shape)]() mutable { run(a); }; };
}

template <int Base>
double element(const Problem& a, Index p, Index r, Index c) {
  // With lb = 3, row 1 and column 2 of a block lie at offset 5 in base 0 and at offset 7 in base
  // 1.
  return a.values[p * a.lb * a.lb + (Base == 0 ? r * a.lb + c : c * a.lb + r)];
}

template <int Base>
double row_of_block(const Problem& a, Index p, Index r, const Array<double>& x) {
  double sum = 0;
  for (Index c = 0; c < a.lb; ++c) sum += element<Base>(a, p, r, c) * x[(a.columns[p] - Base) * a.lb + c];
  return sum;
}

template <int Base>
void plain_vector(Problem& a) {
  for (Index i = 0; i < a.mb; ++i) {
    for (Index p = a.pointers[i]; p < a.pointers[i + 1]; ++p) {
      for (Index r = 0; r < a.lb; ++r) a.y[i * a.lb + r] += row_of_block<Base>(a, p, r, a.x);
    }
  }
}

/// B and C by rows in base 0, where each element of A meets a row of B; by columns in base 1, taken one at a time.
template <int Base, bool Symmetric>
void plain_panel(Problem& a) {
  // Base 0 handles all n columns inside add and needs one pass over A; base 1 passes over A once
  // for every column k.
  for (Index k = 0; k < (Base == 0 ? 1 : a.n); ++k) {
    const auto add = [&](Index to, double factor, Index from) {
      if constexpr (Base == 0) {
        for (Index l = 0; l < a.n; ++l) a.y[to * a.ld + l] += factor * a.x[from * a.ld + l];
      } else {
        a.y[to + k * a.ld] += factor * a.x[from + k * a.ld];
      }
    };
    for (Index i = 0; i < a.mb; ++i) {
      // The symmetric form reads only the lower triangle. Since columns ascend, the first block
      // right of the diagonal ends the row.
      for (Index p = a.pointers[i]; p < a.pointers[i + 1] && !(Symmetric && a.columns[p] - Base > i); ++p) {
        for (Index r = 0; r < a.lb; ++r) {
          for (Index c = 0; c < a.lb; ++c) {
            const Index row = i * a.lb + r;
            const Index column = (a.columns[p] - Base) * a.lb + c;
            // The diagonal block still holds elements above the diagonal, which this test skips.
            // An element strictly below it acts twice, once as itself and once as its mirror
            // image; a diagonal element acts once.
            if (!Symmetric || column <= row) add(row, element<Base>(a, p, r, c), column);
            if (Symmetric && column < row) add(column, element<Base>(a, p, r, c), row);
          }
        }
      }
    }
  }
}

template <int Base>
void plain_sweep(Problem& a) {
  a.y = a.x;
  for (Index i = 0; i < a.mb; ++i) {
    double* y = &a.y[i * a.lb];
    Index p = a.pointers[i];
    // Leaves p at the diagonal block, which the substitution below then uses. The blocks before it
    // refer only to parts of y that are already solved.
    for (; a.columns[p] - Base < i; ++p) {
      for (Index r = 0; r < a.lb; ++r) y[r] -= row_of_block<Base>(a, p, r, a.y);
    }
    for (Index r = 0; r < a.lb; ++r) {
      // Row r needs the final y[c] of all rows above it in the block, so the division must close
      // each row before the next begins.
      for (Index c = 0; c < r; ++c) y[r] -= element<Base>(a, p, r, c) * y[c];
      y[r] /= element<Base>(a, p, r, r);
    }
  }
}

void general_mv(Problem& a) {
  (a.base == 0 ? ryn_spblas_avx_dbsr0ng__c__gemvout_par : ryn_spblas_avx_dbsr1ng__f__gemvout_par)(
      &unit, &a.mb, nullptr, &a.lb, &alpha, a.values.data(), a.columns.data(), &a.pointers[0], &a.pointers[1],
      a.x.data(), &beta, a.y.data());
}

void general_mm(Problem& a) {
  (a.base == 0 ? ryn_spblas_avx_cspblas_dbsrmmgen : ryn_spblas_avx_dbsrmmgen)(
      &unit, &a.mb, &a.n, &a.lb, &alpha, a.values.data(), a.columns.data(), &a.pointers[0], &a.pointers[1], a.x.data(),
      &a.ld, a.y.data(), &a.ld, &zero);
}

void symmetric_mm(Problem& a) {
  ryn_spblas_avx_cspblas_dbsrmmsym(&zero, &unit, &unit, &a.mb, &a.n, &a.lb, &alpha, a.values.data(), a.columns.data(),
                                   &a.pointers[0], &a.pointers[1], a.x.data(), &a.ld, a.y.data(), &a.ld, &zero);
}

void forward_sweep(Problem& a) {
  // The kernel receives no array but y for the vectors, so the right-hand side has to be put there
  // before each run, as plain_sweep does too.
  a.y = a.x;
  (a.base == 0 ? ryn_spblas_avx_dbsr_cspblas_gauss : ryn_spblas_avx_dbsr_gauss)(
      &unit, &unit, &a.mb, &a.n, &a.lb, a.values.data(), a.columns.data(), &a.pointers[0], &a.pointers[1], a.y.data(),
      &a.ld, &zero);
}

void enter(const std::string& name, double target, Shape shape, void (*reference)(Problem&), void (*kernel)(Problem&)) {
  compare(
      name + "/base" + std::to_string(shape.base) + "/lb" + std::to_string(shape.lb) + "/n" + std::to_string(shape.n),
      target, plain(on(shape, reference)), on(shape, kernel));
}

const Suite suite([] {
  for (const Int base : {0, 1}) {
    for (const Int lb : {3, 4, 16}) {
      // The base is a loop variable and cannot be a template argument, hence the choice between
      // two instances. Leaving n out of the Shape makes it 1.
      enter("dbsr_gemv", 1.5, {base, lb}, base == 0 ? plain_vector<0> : plain_vector<1>, general_mv);
      // With a single column a panel is just a vector in either layout, so plain_vector can serve
      // as reference for the matrix kernel too.
      enter("dbsrmmgen", 1.5, {base, lb}, base == 0 ? plain_vector<0> : plain_vector<1>, general_mm);
    }
    enter("dbsr_gauss", 0, {base, 3}, base == 0 ? plain_sweep<0> : plain_sweep<1>, forward_sweep);
    enter("dbsr_gauss", 1, {base, 5}, base == 0 ? plain_sweep<0> : plain_sweep<1>, forward_sweep);
  }
  for (const Int lb : {2, 3, 8}) {
    enter("dbsrmmgen", 2, {0, lb, 16}, plain_panel<0, false>, general_mm);
    enter("dbsrmmsym", 2, {0, lb, 16}, plain_panel<0, true>, symmetric_mm);
    enter("dbsrmmgen", 0, {1, lb, 16}, plain_panel<1, false>, general_mm);
  }
});

}  // namespace
}  // namespace ryn::bench
