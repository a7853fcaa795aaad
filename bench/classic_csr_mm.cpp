// Classic CSR products and solves with dense matrices, for 1000 rows with the 27 diagonals of a cubic stencil.
#include "ryn/spblas/csr_mm.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Times CSR products and triangular solves with several right-hand sides, in two layouts of the
// dense matrices. both_layouts takes a kernel and a textbook loop for each layout, and on_stencil
// gives each its own matrix, stored whole or as one triangle. The by-rows kernels get column
// numbers from 0 and the by-columns kernels from 1, but the textbook loops run only on base 0.
// Products scale and update c in place, while solves start by copying b into it.
constexpr Int m = 1000;
constexpr Int first = 1;
constexpr Int no_shift = 0;

enum class Stored { whole, lower, upper };

// With beta = 0.5 repeated products stay bounded: c = 0.5 c + 0.75 A b settles at 1.5 A b, however
// often a run is repeated.
struct Problem {
  Int n;
  bool by_rows;
  Int base;
  double alpha = 0.75;
  double beta = 0.5;
  Int ld = by_rows ? n : m;
  Array<Int> pointers = {0};
  Array<Int> columns = {};
  Array<double> values = {};
  Array<double> b = random_array<double>(m * n);
  Array<double> c = b;
};

using Run = std::function<void(Problem&)>;

Setup on_stencil(Problem shape, Stored stored, Run run) {
  return [=] {
    // A fresh copy for each setup, because the loop below appends to the arrays; appending to the
    // captured shape would pile up a second matrix on the next call.
    Problem a = shape;
    for (Int i = 0; i < m; ++i) {
      // Point 13 is the diagonal, so the lower triangle takes points 0 to 13 and the upper one 13
      // to 26. Offsets grow with the point, which puts the diagonal last in a lower row and first
      // in an upper one; plain_solve relies on that.
      for (Int point = stored == Stored::upper ? 13 : 0; point < (stored == Stored::lower ? 14 : 27); ++point) {
        // The digits of point in base 3 select a step of -1, 0 or 1 in the hundreds, tens and
        // units. Point 14 gives 100 + 10 + 2 - 111 = 1, the right neighbour. Only columns outside
        // the matrix are dropped, so steps do cross from one line of ten to the next.
        const Int j = i + point / 9 * 100 + point / 3 % 3 * 10 + point % 3 - 111;
        if (j < 0 || j >= m) continue;
        a.columns.push_back(j + a.base);
        // At most 26 neighbours of -1 stand against 27, which keeps the solves bounded.
        a.values.push_back(j == i ? 27 : -1);
      }
      a.pointers.push_back(static_cast<Int>(a.columns.size()));
    }
    return [=]() mutable { run(a); };
  };
}

Run product(CsrMatrixProduct<double>* kernel, bool range_of_rows = false) {
  return [=](Problem& a) {
    // The range given to the kernel begins at 1 and ends at m or at n, depending on whether it
    // runs over the rows of A or the columns of the dense matrices.
    kernel(&first, range_of_rows ? &m : &a.n, &m, &a.n, &m, &a.alpha, a.values.data(), a.columns.data(), &a.pointers[0],
           &a.pointers[1], a.b.data(), &a.ld, a.c.data(), &a.ld, &a.beta);
  };
}

Run solve(CsrMatrixSolve<double>* kernel) {
  return [=](Problem& a) {
    a.c = a.b;
    kernel(&first, &a.n, &m, &a.n, nullptr, a.values.data(), a.columns.data(), &a.pointers[0], &a.pointers[1],
           a.c.data(), &a.ld, &no_shift);
  };
}

enum class Form { general, transposed, lower, symmetric_upper };

template <Form F>
constexpr bool counts(Int i, Int j) {
  // The general and transposed forms accept every entry. A transposed triangle needs no test
  // either, as on_stencil has stored nothing outside it.
  return F == Form::lower ? j <= i : F != Form::symmetric_upper || j >= i;
}

// The source may be a.c itself, as in plain_solve, provided that from and to are different rows.
void add_row(Problem& a, Int to, double factor, const Array<double>& source, Int from) {
  const Index n = a.n;
  double* const y = &a.c[to * n];
  const double* const x = &source[from * n];
  for (Index q = 0; q < n; ++q) y[q] += factor * x[q];
}

template <Form F>
void plain_by_rows(Problem& a) {
  for (const double beta = a.beta; double& element : a.c) element *= beta;
  for (Int i = 0; i < m; ++i) {
    for (Int p = a.pointers[i]; p < a.pointers[i + 1]; ++p) {
      const Int j = a.columns[p];
      if (!counts<F>(i, j)) continue;
      const double factor = a.alpha * a.values[p];
      if (F != Form::transposed) add_row(a, i, factor, a.b, j);
      // A mirrored entry also updates row j. The diagonal is its own mirror image and must not
      // count twice.
      if (F == Form::transposed || (F == Form::symmetric_upper && j != i)) add_row(a, j, factor, a.b, i);
    }
  }
}

template <Form F>
void plain_by_columns(Problem& a) {
  for (const double beta = a.beta; double& element : a.c) element *= beta;
  for (Int q = 0; q < a.n; ++q) {
    const double* const x = &a.b[q * m];
    double* const y = &a.c[q * m];
    for (Int i = 0; i < m; ++i) {
      const double operand = a.alpha * x[i];
      double sum = 0;
      for (Int p = a.pointers[i]; p < a.pointers[i + 1]; ++p) {
        const Int j = a.columns[p];
        if (!counts<F>(i, j)) continue;
        if (F != Form::transposed) sum += a.values[p] * x[j];
        // Row i of A is a column of the transpose, so it scatters x[i] over y, while the
        // untransposed part gathers into sum. The symmetric form does both in one pass over the
        // row.
        if (F == Form::transposed || (F == Form::symmetric_upper && j != i)) y[j] += a.values[p] * operand;
      }
      // Must add rather than assign, since y[i] already holds its scaled old value and, in the
      // symmetric form, what earlier rows scattered into it.
      if (F != Form::transposed) y[i] += a.alpha * sum;
    }
  }
}

template <Stored S, bool ByRows>
void plain_solve(Problem& a) {
  constexpr bool lower = S == Stored::lower;
  a.c = a.b;
  for (Int q = 0; q < (ByRows ? 1 : a.n); ++q) {
    for (Int step = 0; step < m; ++step) {
      const Int i = lower ? step : m - 1 - step;
      // Cuts the diagonal out of the range. Row 0 of the upper triangle has entries 0 to 13, so
      // begin is 1, end is 14 and the diagonal is values[0]; in a lower row it sits at end.
      const Int begin = a.pointers[i] + (lower ? 0 : 1);
      const Int end = a.pointers[i + 1] - (lower ? 1 : 0);
      const double diagonal = a.values[lower ? end : begin - 1];
      if constexpr (ByRows) {
        // Every column in the range belongs to a row solved in an earlier step. The division has
        // to wait until all of them are subtracted.
        for (Int p = begin; p < end; ++p) add_row(a, i, -a.values[p], a.c, a.columns[p]);
        for (Int r = 0; r < a.n; ++r) a.c[i * a.n + r] /= diagonal;
      } else {
        double* const y = &a.c[q * m];
        double sum = 0;
        for (Int p = begin; p < end; ++p) sum += a.values[p] * y[a.columns[p]];
        y[i] = (y[i] - sum) / diagonal;
      }
    }
  }
}

/// A kernel and its plain loop, for one layout.
struct Pair {
  Run kernel;
  Run plain;
};

void both_layouts(const std::string& name, Int n, Stored stored, Pair by_rows, Pair by_columns) {
  const auto enter = [&](const char* layout, double target, Problem shape, const Pair& pair) {
    const Setup kernel = on_stencil(shape, stored, pair.kernel);
    // The kernel's setup already holds its own copy of shape with the base it needs, so this must
    // come after it and affects only the textbook side.
    shape.base = 0;
    compare(name + layout + std::to_string(n), n == 32 ? target : 0, plain(on_stencil(shape, stored, pair.plain)),
            kernel);
  };
  enter(" by rows ", 2, {n, true, 0}, by_rows);
  enter(" by columns ", 1, {n, false, 1}, by_columns);
}

const Suite suite([] {
  for (const Int n : {4, 32, 33}) {
    // Only this by-rows kernel is given a range over the m rows; the other products get one over
    // the n columns.
    both_layouts("general", n, Stored::whole,
                 {product(ryn_spblas_avx_dcsr0ng__c__mmout_par, true), plain_by_rows<Form::general>},
                 {product(ryn_spblas_avx_dcsr1ng__f__mmout_par), plain_by_columns<Form::general>});
    both_layouts("transposed", n, Stored::whole,
                 {product(ryn_spblas_avx_dcsr0tg__c__mmout_par), plain_by_rows<Form::transposed>},
                 {product(ryn_spblas_avx_dcsr1tg__f__mmout_par), plain_by_columns<Form::transposed>});
  }
  both_layouts("symmetric", 32, Stored::upper,
               {product(ryn_spblas_avx_dcsr0nsunc__mmout_par), plain_by_rows<Form::symmetric_upper>},
               {product(ryn_spblas_avx_dcsr1nsunf__mmout_par), plain_by_columns<Form::symmetric_upper>});
  both_layouts("triangular", 32, Stored::lower,
               {product(ryn_spblas_avx_dcsr0ntlnc__mmout_par), plain_by_rows<Form::lower>},
               {product(ryn_spblas_avx_dcsr1ntlnf__mmout_par), plain_by_columns<Form::lower>});
  both_layouts("transposed triangular", 32, Stored::lower,
               {product(ryn_spblas_avx_dcsr0ttlnc__mmout_par), plain_by_rows<Form::transposed>},
               {product(ryn_spblas_avx_dcsr1ttlnf__mmout_par), plain_by_columns<Form::transposed>});
  both_layouts("lower solve", 32, Stored::lower,
               {solve(ryn_spblas_avx_dcsr0ntlnc__smout_par), plain_solve<Stored::lower, true>},
               {solve(ryn_spblas_avx_dcsr1ntlnf__smout_par), plain_solve<Stored::lower, false>});
  both_layouts("upper solve", 32, Stored::upper,
               {solve(ryn_spblas_avx_dcsr0ntunc__smout_par), plain_solve<Stored::upper, true>},
               {solve(ryn_spblas_avx_dcsr1ntunf__smout_par), plain_solve<Stored::upper, false>});
});

}  // namespace
}  // namespace ryn::bench
