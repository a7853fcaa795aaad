// Classic COO and DIA kernels on banded matrices.
#include "ryn/spblas/coo.h"
#include "ryn/spblas/dia.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Times products and lower solves on a matrix with seven diagonals, held both as diagonals and as
// a list of entries. on_band builds a Problem through banded and hands it to a kernel or to its
// textbook loop, once or several times in a run. Small cases are set against those loops, large
// DIA products against the memory traffic they need, and the large COO solve against many small
// ones. Products add to c from run to run, while solves reset it first.
constexpr Int first = 1;
constexpr double beta = 1;
constexpr std::array<Int, 7> distances = {-100, -10, -1, 0, 1, 10, 100};
constexpr Int diagonals = distances.size();

/// A has all `distances`, in both kinds of storage; its entries count from 0 and are shuffled within short stretches.
struct Problem {
  Int m;
  Int n;
  double alpha = 0.5;
  // Serves both kinds of storage: as DIA, diagonal p takes the m values from p * m on, indexed by
  // row; as COO, the first count values belong to the entries in their shuffled order. Diagonals
  // cut off at the corners leave count below m * 7, for example 3278 of 3500 for m = 500.
  Array<double> values = random_array<double>(m * diagonals);
  Array<double> b = random_array<double>(m * n, 2);
  Array<double> c = b;
  Array<Int> rows = {};
  Array<Int> columns = {};
  Int count = 0;
};

Problem banded(Int m, Int n) {
  Problem a{m, n};
  test::Random random;
  for (Int i = 0; i < m; ++i) {
    for (const Int d : distances) {
      if (i + d < 0 || i + d >= m) continue;
      a.rows.push_back(i);
      a.columns.push_back(i + d);
      // The new entry has index count, and its partner comes from the same stretch of 256: for
      // count = 600, from 512 to 600. Rows and columns must swap together to remain a pair,
      // whereas the values are random and can stay where they are.
      const Int other = random.integer(a.count / 256 * 256, a.count);
      std::swap(a.rows[other], a.rows.back());
      std::swap(a.columns[other], a.columns.back());
      ++a.count;
    }
  }
  return a;
}

Setup on_band(Int m, Int n, void (*run)(Problem&), int repeats = 1) {
  return [=] {
    return [=, a = banded(m, n)]() mutable {
      // The Problem is not rebuilt between repeats, so each call continues with the c the last one
      // left.
      for (int k = 0; k < repeats; ++k) run(a);
    };
  };
}

void dia_vector(Problem& a) {
  ryn_spblas_avx_ddia1ng__f__mvout_par(&first, &a.m, &a.m, &a.m, &a.alpha, a.values.data(), &a.m, distances.data(),
                                       &diagonals, a.b.data(), a.c.data());
}

void dia_matrix(Problem& a) {
  ryn_spblas_avx_ddia1ng__f__mmout_par(&first, &a.n, &a.m, &a.m, &a.alpha, a.values.data(), &a.m, distances.data(),
                                       &diagonals, a.b.data(), &a.m, &beta, a.c.data(), &a.m);
}

void plain_dia(Problem& a) {
  // A local copy spares the inner loop from reloading alpha, which the compiler might otherwise
  // have to assume is changed by the writes to c.
  const double alpha = a.alpha;
  for (Index q = 0; q < a.n; ++q) {
    for (Index p = 0; p < diagonals; ++p) {
      const Index d = distances[p];
      // Keeps both i and i + d within 0 to m - 1. With m = 500, distance -100 covers rows 100 to
      // 499 and distance 100 covers rows 0 to 399.
      for (Index i = std::max<Index>(0, -d); i < std::min<Index>(a.m, a.m - d); ++i) {
        a.c[i + q * a.m] += alpha * a.values[i + p * a.m] * a.b[i + d + q * a.m];
      }
    }
  }
}

/// A right-hand side of zero keeps the solution finite.
void start_solve(Problem& a) { std::ranges::fill(a.c, 0); }

void dia_solve(Problem& a) {
  // These positions count from 1: the three diagonals below the main one are 1 to 3, and distance
  // 0 stands at position 4, which is index 3 in plain_dia_solve. A change to distances must be
  // carried over to both places.
  constexpr Int last = 3;
  constexpr Int main = 4;
  start_solve(a);
  ryn_spblas_avx_ddia1ntlnf__svout_seq(&a.m, a.values.data(), &a.m, distances.data(), a.c.data(), &first, &last, &main,
                                       &main);
}

void plain_dia_solve(Problem& a) {
  start_solve(a);
  for (Index i = 0; i < a.m; ++i) {
    double rest = a.c[i];
    for (Index p = 0; p < 3; ++p) {
      // Near the top some diagonals have not started yet. Every distance used here is negative, so
      // the elements read are already solved and no upper bound is needed.
      if (i + distances[p] >= 0) rest -= a.values[i + p * a.m] * a.c[i + distances[p]];
    }
    a.c[i] = rest / a.values[i + 3 * a.m];
  }
}

void coo_vector(Problem& a) {
  ryn_spblas_avx_dcoo0ng__c__mvout_par(&first, &a.count, &a.m, &a.m, &a.alpha, a.values.data(), a.rows.data(),
                                       a.columns.data(), &a.count, a.b.data(), a.c.data());
}

void plain_coo_vector(Problem& a) {
  const double alpha = a.alpha;
  for (Index e = 0; e < a.count; ++e) a.c[a.rows[e]] += alpha * a.values[e] * a.b[a.columns[e]];
}

void coo_matrix(Problem& a) {
  ryn_spblas_avx_dcoo0ng__c__mmout_par(&first, &a.n, &a.m, &a.m, &a.alpha, a.values.data(), a.rows.data(),
                                       a.columns.data(), &a.count, a.b.data(), &a.n, a.c.data(), &a.n, &beta);
}

void plain_coo_matrix(Problem& a) {
  // beta is a constant 1, and a multiplication by a known 1 could be optimized away together with
  // the whole pass over c. Handing a variable to keep guards against that.
  double factor = beta;
  keep(factor);
  for (double& element : a.c) element *= factor;
  for (Index e = 0; e < a.count; ++e) {
    const double scaled = a.alpha * a.values[e];
    // Entries may come in any order, since each only adds a scaled row of b to a row of c.
    for (Index q = 0; q < a.n; ++q) a.c[a.rows[e] * a.n + q] += scaled * a.b[a.columns[e] * a.n + q];
  }
}

void coo_solve(Problem& a) {
  start_solve(a);
  ryn_spblas_avx_dcoo0ntlnc__svout_seq(&a.m, &a.m, &a.alpha, a.values.data(), a.rows.data(), a.columns.data(), &a.count,
                                       a.b.data(), a.c.data());
}

const Suite suite([] {
  constexpr Int small = 500;
  for (const Int n : {1, 16}) {
    const auto run = n == 1 ? dia_vector : dia_matrix;
    const Int large = n == 1 ? 4'000'000 : 1'000'000;
    const std::size_t column = large * sizeof(double);
    const std::string name = "ddia general, " + std::to_string(n) + " columns, ";
    compare(name + "in cache", 2, plain(on_band(small, n, plain_dia)), on_band(small, n, run));
    // Counts all seven diagonals and the n columns of b as read, and the n columns of c as
    // updated. One vector of 4,000,000 rows makes 256 MB read and 32 MB updated.
    compare(name + "out of cache", 0.7, stream({.read = (diagonals + n) * column, .updated = n * column}),
            on_band(large, n, run));
  }
  // The diagonal at distance -1 makes each row wait for the one just before it, so no two rows can
  // be solved side by side.
  compare("ddia lower solve, height 1", 0, plain(on_band(small, 1, plain_dia_solve)), on_band(small, 1, dia_solve));
  compare("dcoo general, 32 columns by rows", 2, plain(on_band(small, 32, plain_coo_matrix)),
          on_band(small, 32, coo_matrix));
  compare("dcoo general, vector", 1, plain(on_band(small, 1, plain_coo_vector)), on_band(small, 1, coo_vector));
  // Both sides solve 10^6 rows in all, with nearly equal numbers of entries, so the ratio shows
  // whether the time per row holds up as the matrix grows.
  compare("dcoo lower solve 10^6", 0.5, {"100 x 10^4 rows", on_band(10'000, 1, coo_solve, 100)},
          on_band(1'000'000, 1, coo_solve));
});

}  // namespace
}  // namespace ryn::bench
