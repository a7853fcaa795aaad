// Products with a BSR matrix of seven block diagonals, in cache and in memory.
#include "ryn/sparse_bsr.h"

#include <memory>

#include "support/bench.h"

namespace ryn::bench {
namespace {

// Times BSR kernels on one vector and on 16 dense columns. A Shape turns a block size and a byte
// budget into a matrix order, a Problem fills in the matrix and its operands, and job() binds a
// Problem to a function that multiplies it. Small problems are compared with textbook loops; large
// ones, for a single vector, with a loop that moves as many bytes.
constexpr Int blocks_in_row = 7;
constexpr Int dense_columns = 16;

struct Shape {
  Int size;
  bool by_columns;
  Int bytes;  ///< Of the blocks, roughly.
  // The division by 8 bytes a double rounds down. With 128 KiB and size 3 this gives 131072 / 504
  // = 260 rows of blocks, so order is 780. Order reads rows and must be declared after it.
  Int rows = bytes / (blocks_in_row * size * size * 8);
  Int order = rows * size;
};

struct Problem : Shape {
  Int columns;
  std::vector<Int> starts;
  std::vector<Int> indices;
  // The arrays take their lengths from the Shape base and from columns, which are initialized
  // before them.
  Array<double> values = random_array<double>(rows * blocks_in_row * size * size);
  Array<double> x = random_array<double>(order * columns);
  Array<double> y = Array<double>(order * columns);

  Problem(Shape shape, Int width) : Shape(shape), columns(width), starts{0} {
    for (Int i = 0; i < rows; ++i) {
      // Offsets wrap around, so each row has seven blocks, but the indices need not ascend: row 0
      // of 36 gets 11, 31, 35, 0, 1, 5, 25. Adding rows once makes the sum nonnegative only if
      // there are at least 25 rows.
      for (const Int offset : {-25, -5, -1, 0, 1, 5, 25}) indices.push_back((i + offset + rows) % rows);
      starts.push_back(starts.back() + blocks_in_row);
    }
  }
};

Setup job(Shape shape, Int columns, std::function<void(Problem&)> run) {
  return [=] {
    return [run, problem = std::make_shared<Problem>(shape, columns)] {
      run(*problem);
      keep(problem->y[0]);
    };
  };
}

/// y := A * x for one vector.
void plain_product(const Problem& a, const double* x, double* y) {
  // Element (r, k) of a block is at r * row_step + k * column_step. For n = 3, element (1, 2) is
  // at 5 by rows and at 7 by columns.
  const Index n = a.size, row_step = a.by_columns ? 1 : n, column_step = a.by_columns ? n : 1;
  for (Index i = 0; i < a.rows; ++i) {
    std::fill_n(y + i * n, n, 0.0);
    for (Index p = a.starts[i]; p < a.starts[i + 1]; ++p) {
      for (Index r = 0; r < n; ++r) {
        double sum = 0;
        for (Index k = 0; k < n; ++k)
          sum += a.values[p * n * n + r * row_step + k * column_step] * x[a.indices[p] * n + k];
        y[i * n + r] += sum;
      }
    }
  }
}

void plain_by_columns(Problem& a) {
  for (Index j = 0; j < a.columns; ++j) plain_product(a, &a.x[j * a.order], &a.y[j * a.order]);
}

void plain_by_rows(Problem& a) {
  // One matrix element scales a whole row of x, so the innermost loop runs over adjacent elements
  // of x and y.
  const Index n = a.size, width = a.columns, row_step = a.by_columns ? 1 : n, column_step = a.by_columns ? n : 1;
  for (Index i = 0; i < a.rows; ++i) {
    std::fill_n(&a.y[i * n * width], n * width, 0.0);
    for (Index p = a.starts[i]; p < a.starts[i + 1]; ++p) {
      for (Index r = 0; r < n; ++r) {
        for (Index k = 0; k < n; ++k) {
          const double element = a.values[p * n * n + r * row_step + k * column_step];
          for (Index j = 0; j < width; ++j)
            a.y[(i * n + r) * width + j] += element * a.x[(a.indices[p] * n + k) * width + j];
        }
      }
    }
  }
}

void vector_product(Problem& a) {
  ryn_sparse_d_bsr_ng_avx512_sp_mv_i4_avx(a.rows, a.rows, a.size, a.starts.data(), a.indices.data(), a.values.data(), 1,
                                          a.x.data(), 0, a.y.data(), 0, a.by_columns);
}

template <bool ByColumns>
void dense_product(Problem& a) {
  // The distance between columns if the dense matrices are stored by columns, between rows
  // otherwise, as in the matching plain loop.
  const Int ld = ByColumns ? a.order : a.columns;
  ryn_sparse_d_bsr_ng_n_mm_rows_i4_avx(0, a.rows, a.rows, a.columns, a.size, a.by_columns, a.starts.data(),
                                       a.indices.data(), a.values.data(), 1, ByColumns, a.x.data(), ld, 0, a.y.data(),
                                       ld, 0);
}

void enter_rows(Int size, bool by_columns) {
  const std::string name = std::string(by_columns ? "bsr1/" : "bsr0/") + std::to_string(size);
  const Shape small{size, by_columns, 128 << 10}, large{size, by_columns, 128 << 20};
  // The traffic below counts, for each block, its doubles and a 4-byte column index: 76 bytes for
  // size 3.
  const std::size_t blocks = large.rows * blocks_in_row, vector = large.order * sizeof(double);
  compare("mv/cache/" + name, 1.8, plain(job(small, 1, plain_by_columns)), job(small, 1, vector_product));
  compare("mv/memory/" + name, 0.7, stream({.read = blocks * (size * size * 8 + 4) + vector, .written = vector}),
          job(large, 1, vector_product));
  compare("mm/rows/" + name, 2, plain(job(small, dense_columns, plain_by_rows)),
          job(small, dense_columns, dense_product<false>));
  compare("mm/columns/" + name, 2, plain(job(small, dense_columns, plain_by_columns)),
          job(small, dense_columns, dense_product<true>));
}

const Suite suite([] {
  for (const bool by_columns : {false, true}) {
    for (const Int size : {3, 4, 5, 8}) enter_rows(size, by_columns);
  }
});

}  // namespace
}  // namespace ryn::bench
