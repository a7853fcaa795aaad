// Products of a 27-point stencil with dense matrices and with itself.
#include "ryn/sparse_products.h"

#include <numeric>

#include "sparse/ie/stencil.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

using Csr = test::Csr<double>;

// Times a stencil matrix multiplied by dense matrices, stored by rows or by columns, and by
// itself, with numbers or small dense blocks as entries. DenseProduct and Square both build their
// data in member initializers from a side and one further size, so that the same job() can make
// either and hand it to a plain loop or a kernel. The initializers read earlier members, which
// ties them to the order of declaration. Square fixes the row starts of its result once, and every
// run then fills in columns and values.
struct DenseProduct {
  Int side;
  Int n;
  Int order = side * side * side;
  Csr a{test::stencil(side)};
  Array<double> b = random_array<double>(order * n);
  Array<double> c = Array<double>(order * n);

  void run(sparse::CsrMm<double>* kernel, Int ld) {
    kernel(0, order, n, 1, a.values.data(), a.columns.data(), &a.starts[0], &a.starts[1], b.data(), ld, c.data(), ld, 0,
           0);
  }
};

void plain_row_major(DenseProduct& p) {
  for (Index i = 0; i < p.order; ++i) {
    // Row i of c gathers multiples of whole rows of b, so the inner loop runs over adjacent
    // elements.
    double* const c = &p.c[i * p.n];
    std::fill_n(c, p.n, 0.0);
    for (Index k = p.a.starts[i]; k < p.a.starts[i + 1]; ++k) {
      const double value = p.a.values[k];
      const double* const b = &p.b[p.a.columns[k] * p.n];
      for (Index j = 0; j < p.n; ++j) c[j] += value * b[j];
    }
  }
}

void plain_column_major(DenseProduct& p) {
  for (Index j = 0; j < p.n; ++j) {
    const double* const b = &p.b[j * p.order];
    for (Index i = 0; i < p.order; ++i) {
      double sum = 0;
      for (Index k = p.a.starts[i]; k < p.a.starts[i + 1]; ++k) sum += p.a.values[k] * b[p.a.columns[k]];
      // Column j of c starts at j * order, so here ld is order, where the row-major product has n.
      p.c[i + j * p.order] = sum;
    }
  }
}

/// The square of the stencil with blocks of the given size, its rows already counted.
struct Square {
  Int side;
  Int size;
  Int order = side * side * side;
  Csr a{test::stencil(side)};
  Array<double> blocks = random_array<double>(std::ssize(a.columns) * size * size);
  // For each column, its slot in the result row being built, or -1 if that row has no such column
  // yet. count_rows() uses it, so it must be initialized before starts.
  std::vector<Int> marker = std::vector<Int>(order, -1);
  std::vector<Int> starts = count_rows();
  std::vector<Int> columns = std::vector<Int>(starts.back());
  Array<double> values = Array<double>(starts.back() * size * size);

  std::vector<Int> count_rows() {
    // One element more than there are rows: with the count of row i in element i + 1 and 0 in
    // front, the running sums are the row starts. Counts 0, 8, 12 become 0, 8, 20, and the last is
    // the total number of entries.
    std::vector<Int> counts(order + 1);
    ryn_sparse_d_csr__g_n_spmm_notr_row_struct_i4_avx(0, order, marker.data(), &a.starts[0], &a.starts[1], nullptr,
                                                      a.columns.data(), &a.starts[0], &a.starts[1], a.columns.data(),
                                                      counts.data());
    std::partial_sum(counts.begin(), counts.end(), counts.begin());
    return counts;
  }

  // The stencil is passed as both factors. block_size is empty for the CSR kernel and holds the
  // size for the BSR kernels.
  template <class Kernel, class... Size>
  void run(Kernel kernel, Int branch_free, Size... block_size) {
    kernel(0, branch_free, 0, order, marker.data(), &a.starts[0], &a.starts[1], blocks.data(), a.columns.data(),
           &a.starts[0], &a.starts[1], a.columns.data(), blocks.data(), 0, 0, starts.data(), values.data(),
           columns.data(), block_size...);
  }
};

/// The row-by-row product. multiply(slot, p, q, fresh) takes the product of the entries p and q into the result.
template <class Multiply>
void plain_square(Square& s, Multiply multiply) {
  for (Int i = 0; i < s.order; ++i) {
    // The next free slot of row i. Columns get slots in the order in which they first turn up, so
    // they need not ascend.
    Int next = s.starts[i];
    for (Int p = s.a.starts[i]; p < s.a.starts[i + 1]; ++p) {
      const Int k = s.a.columns[p];
      for (Int q = s.a.starts[k]; q < s.a.starts[k + 1]; ++q) {
        const Int j = s.a.columns[q];
        if (s.marker[j] < 0) {
          s.marker[j] = next;
          s.columns[next] = j;
          // The new entry gets the current slot, and next moves on afterwards. If column j takes
          // slot 0, later products for j find marker[j] = 0 and add to that slot.
          multiply(next++, p, q, true);
        } else {
          multiply(s.marker[j], p, q, false);
        }
      }
    }
    // Resets just the columns this row has touched, which costs less than clearing the whole
    // marker. A slot left behind would make the next row add into this one.
    for (Int slot = s.starts[i]; slot < next; ++slot) s.marker[s.columns[slot]] = -1;
  }
}

void plain_csr_square(Square& s) {
  plain_square(s, [&](Index slot, Index p, Index q, bool fresh) {
    const double term = s.blocks[p] * s.blocks[q];
    // The first term overwrites, because values still holds the result of the previous run.
    s.values[slot] = fresh ? term : s.values[slot] + term;
  });
}

void plain_bsr_square(Square& s) {
  plain_square(s, [&s, n = Index{s.size}](Index slot, Index p, Index q, bool fresh) {
    const double *const x = &s.blocks[p * n * n], *const y = &s.blocks[q * n * n];
    double* const c = &s.values[slot * n * n];
    if (fresh) std::fill_n(c, n * n, 0.0);
    for (Index i = 0; i < n; ++i) {
      for (Index j = 0; j < n; ++j) {
        double sum = 0;
        // Blocks are stored by rows. For n = 2, element (1, 0) is x[2] * y[0] + x[3] * y[2].
        for (Index k = 0; k < n; ++k) sum += x[i * n + k] * y[k * n + j];
        c[i * n + j] += sum;
      }
    }
  });
}

template <class Problem, class Run>
Setup job(Int side, Int size, Run run) {
  return [=] {
    // The job owns its problem by value and takes all pointers anew in each run, so a copied job
    // works on its own arrays.
    return [run, problem = Problem{side, size}]() mutable {
      run(problem);
      keep(problem);
    };
  };
}

void dense_products(Int side, Int n) {
  const std::string name = " " + std::to_string(side) + "^3 x " + std::to_string(n);
  // Only width 32 has a target; width 6 is just reported.
  const bool has_target = n == 32;
  compare("csr mm by rows" + name, has_target ? 2.5 : 0, plain(job<DenseProduct>(side, n, plain_row_major)),
          job<DenseProduct>(side, n, [](DenseProduct& p) { p.run(ryn_sparse_d_csr_ng_n_mm_c_ker_i4_avx, p.n); }));
  compare("csr mm by columns" + name, has_target ? 1.2 : 0, plain(job<DenseProduct>(side, n, plain_column_major)),
          job<DenseProduct>(side, n, [](DenseProduct& p) { p.run(ryn_sparse_d_csr_ng_n_mm_f_ker_i4_avx, p.order); }));
}

const Suite suite([] {
  for (const Int side : {12, 30}) {
    dense_products(side, 32);
    // The branch-free variant is measured against the same plain loop, but without a target.
    for (const Int branch_free : {0, 1}) {
      compare((branch_free ? "csr spmm branch-free " : "csr spmm ") + std::to_string(side) + "^3", branch_free ? 0 : 1,
              plain(job<Square>(side, 1, plain_csr_square)),
              job<Square>(side, 1, [=](Square& s) { s.run(ryn_sparse_d_csr__g_n_spmm_notr_row_i4_avx, branch_free); }));
    }
  }
  dense_products(12, 6);
  // Blocks smaller than 4 are reported without a target. The grid of side 6 has 216 rows.
  for (const Int size : {2, 3, 4, 8}) {
    for (const bool mixed : {false, true}) {
      const auto kernel =
          mixed ? ryn_sparse_d_bsr__g_n_spmm_notr_row_rcr_i4_avx : ryn_sparse_d_bsr__g_n_spmm_notr_row_rrr_i4_avx;
      compare((mixed ? "bsr spmm rcr 6^3 size " : "bsr spmm rrr 6^3 size ") + std::to_string(size), size >= 4 ? 2 : 0,
              plain(job<Square>(6, size, plain_bsr_square)),
              job<Square>(6, size, [=](Square& s) { s.run(kernel, 0, size); }));
    }
  }
});

}  // namespace
}  // namespace ryn::bench
