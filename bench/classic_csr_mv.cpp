// Classic CSR kernels on a 27-point stencil, and how the structural routines grow with the number of rows.
#include "ryn/spblas/auxiliary.h"
#include "ryn/spblas/convert.h"
#include "ryn/spblas/csr_algebra.h"
#include "ryn/spblas/csr_mv.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Times CSR kernels on a cubic stencil and structural routines on a band matrix. Vector products
// and solves run against textbook loops on a small cube, and the general product also against
// memory traffic on a large one. The structural routines have no textbook loop; growth compares
// one large matrix with many small ones of the same total size. In every Problem the pointers
// carry the same base as the columns, so the textbook loops work only with base 0.
constexpr Int zero = 0;
constexpr Int first = 1;
constexpr double alpha = 1;
constexpr double beta = 0;

struct Problem {
  Int n;
  Array<Int> pointers = {};
  Array<Int> columns = {};
  Array<double> values = {};
  Array<double> x = random_array<double>(n);
  Array<double> y = x;
};

enum class Stored { whole, lower };

/// Diagonally dominant, on a cube of side^3 unknowns.
Problem stencil(Int side, Stored stored, Int base) {
  // The inner braces make a list with one element, so pointers starts out as the single value
  // base, not as an array of that length.
  Problem a{side * side * side, {base}};
  const auto inside = [=](Int coordinate) { return coordinate >= 0 && coordinate < side; };
  for (Int i = 0; i < a.n; ++i) {
    // Point 13 is the centre, so stopping at 14 keeps the lower triangle with the diagonal last in
    // its row.
    for (Int point = 0; point < (stored == Stored::whole ? 27 : 14); ++point) {
      const Int x = i % side + point % 3 - 1;
      const Int y = i / side % side + point / 3 % 3 - 1;
      const Int z = i / side / side + point / 9 - 1;
      // Neighbours beyond a face of the cube are dropped and never wrap into the next line. The
      // corner i = 0 keeps 8 of its 27 points, and the whole cube has (3 * side - 2)^3 entries,
      // which is 21,952 for side 10.
      if (!inside(x) || !inside(y) || !inside(z)) continue;
      // x varies fastest with the point, then y, then z, so columns come out in ascending order.
      // plain_solve needs that.
      a.columns.push_back((z * side + y) * side + x + base);
      a.values.push_back(point == 13 ? 27 : -1);
    }
    a.pointers.push_back(static_cast<Int>(a.columns.size()) + base);
  }
  return a;
}

template <class Run>
Setup on_stencil(Int side, Stored stored, Int base, Run run) {
  // The matrix is built when the setup is called, and the closure it returns owns it and reuses it
  // for every run.
  return [=] { return [=, a = stencil(side, stored, base)]() mutable { run(a); }; };
}

Setup product(CsrRangeProduct<double>* kernel, Int side, Stored stored, Int base) {
  return on_stencil(side, stored, base, [=](Problem& a) {
    kernel(&first, &a.n, &a.n, &a.n, &alpha, a.values.data(), a.columns.data(), &a.pointers[0], &a.pointers[1],
           a.x.data(), a.y.data(), &beta);
  });
}

void plain_general(Problem& a) {
  for (Int i = 0; i < a.n; ++i) {
    double sum = 0;
    for (Int p = a.pointers[i]; p < a.pointers[i + 1]; ++p) sum += a.values[p] * a.x[a.columns[p]];
    a.y[i] = sum;
  }
}

void plain_symmetric(Problem& a) {
  // Every row adds its sum to y[i], so whatever the last run left there has to go first.
  std::ranges::fill(a.y, 0);
  for (Int i = 0; i < a.n; ++i) {
    double sum = 0;
    for (Int p = a.pointers[i]; p < a.pointers[i + 1]; ++p) {
      const Int j = a.columns[p];
      if (j <= i) sum += a.values[p] * a.x[j];
      // An entry below the diagonal also stands for its mirror image above it, which puts a
      // contribution into a row that already has its own sum. The diagonal has no mirror image and
      // enters only through the line before.
      if (j < i) a.y[j] += a.values[p] * a.x[i];
    }
    a.y[i] += sum;
  }
}

void plain_solve(Problem& a) {
  a.y = a.x;
  for (Int i = 0; i < a.n; ++i) {
    double sum = 0;
    Int p = a.pointers[i];
    // Stops at the diagonal without a bound on p, which works because the diagonal is always
    // stored and columns ascend. p then points at the divisor.
    for (; a.columns[p] < i; ++p) sum += a.values[p] * a.y[a.columns[p]];
    a.y[i] = (a.y[i] - sum) / a.values[p];
  }
}

void lower_solve(Problem& a) {
  // The kernel is handed y alone, so each run has to put the right-hand side there again.
  a.y = a.x;
  ryn_spblas_avx_dcsr0ntlnc__svout_seq(&a.n, &alpha, a.values.data(), a.columns.data(), &a.pointers[0], &a.pointers[1],
                                       a.y.data());
}

constexpr Int band = 7;

/// One-based, with `band` columns in a row, out of order.
Problem banded(Int n) {
  Problem a{n, {1}};
  for (Int i = 0; i < n; ++i) {
    // The product 3 * k is taken modulo 7 first, giving the steps 0, 3, 6, 2, 5, 1, 4: seven
    // different columns, not in order. Row 0 gets columns 1, 4, 7, 3, 6, 2, 5, and the last rows
    // wrap round to the first columns.
    for (Int k = 0; k < band; ++k) a.columns.push_back((i + 3 * k % band) % n + 1);
    a.pointers.push_back(a.pointers.back() + band);
  }
  a.values = random_array<double>(band * n);
  return a;
}

/// Times run(a, room for a result) on a million rows against a hundred times ten thousand, which fit in cache.
void growth(const char* name, void (*run)(Problem&, Problem&)) {
  const auto setup = [=](Int n, int repeats) -> Setup {
    return [=] {
      // Sized for the largest result, the square. Two steps of 0 to 6 add up to 0 to 12, so a row
      // of the square has at most 13 different columns, and 2 * 7 = 14 places are enough.
      const Problem room{n, Array<Int>(n + 1), Array<Int>(2 * band * n), Array<double>(2 * band * n)};
      return [=, a = banded(n), c = room]() mutable {
        for (int k = 0; k < repeats; ++k) run(a, c);
      };
    };
  };
  // Both sides handle 10^6 rows in total, so work that grows in proportion to the rows would take
  // equal time but for the cache.
  compare(name, 0.5, {"100 x 10^4 rows", setup(10'000, 100)}, setup(1'000'000, 1));
}

void square(Problem& a, Problem& c) {
  const auto capacity = static_cast<Int>(c.columns.size());
  Int info;
  ryn_spblas_avx_dmcsr_notr(&first, &a.n, &a.n, &zero, &zero, a.values.data(), a.columns.data(), a.pointers.data(),
                            a.values.data(), a.columns.data(), a.pointers.data(), c.values.data(), c.columns.data(),
                            c.pointers.data(), &capacity, &zero, &zero, &info);
}

void to_columns(Problem& a, Problem& c) {
  const Int job[] = {0, 1, 1, 0, 0, 1};
  Int info;
  ryn_spblas_avx_ryn_dcsrcsc(job, &a.n, a.values.data(), a.columns.data(), a.pointers.data(), c.values.data(),
                             c.columns.data(), c.pointers.data(), &info);
}

void sort_copy(Problem& a, Problem& c) {
  // Sorting happens in place, so the unsorted columns are restored before each run; otherwise all
  // repeats but the first would meet rows already in order.
  std::ranges::copy(a.columns, c.columns.begin());
  ryn_spblas_avx_dsortrow(&first, &a.n, a.pointers.data(), c.columns.data(), c.values.data());
}

const Suite suite([] {
  constexpr Int large = 100;
  constexpr Int small = 10;
  constexpr std::size_t unknowns = large * large * large;
  constexpr std::size_t entries = (3 * large - 2) * (3 * large - 2) * (3 * large - 2);
  // Each entry costs a value and a column number, and each unknown an element of x and a pointer,
  // which is the same number of bytes. With 26,463,592 entries and a 4-byte Int that is about 330
  // MB read, next to 8 MB written.
  constexpr Traffic traffic{.read = (entries + unknowns) * (sizeof(double) + sizeof(Int)),
                            .written = unknowns * sizeof(double)};
  for (const Int base : {0, 1}) {
    const auto general = base == 0 ? ryn_spblas_avx_dcsr0ng__c__mvout_par : ryn_spblas_avx_dcsr1ng__f__mvout_par;
    const std::string name = "dcsr" + std::to_string(base) + " general ";
    compare(name + "100^3", 0.7, stream(traffic), product(general, large, Stored::whole, base));
    // The textbook side keeps base 0 even where the kernel runs on base 1, because plain_general
    // uses pointers and columns directly as indices.
    compare(name + "10^3", 1, plain(on_stencil(small, Stored::whole, 0, plain_general)),
            product(general, small, Stored::whole, base));
  }
  compare("dcsr0 symmetric 10^3", 1, plain(on_stencil(small, Stored::lower, 0, plain_symmetric)),
          product(ryn_spblas_avx_dcsr0nslnc__mvout_par, small, Stored::lower, 0));
  compare("dcsr0 lower solve 10^3", 1, plain(on_stencil(small, Stored::lower, 0, plain_solve)),
          on_stencil(small, Stored::lower, 0, lower_solve));
  growth("dmcsr_notr 10^6", square);
  growth("dcsrcsc 10^6", to_columns);
  growth("dsortrow 10^6", sort_copy);
});

}  // namespace
}  // namespace ryn::bench
