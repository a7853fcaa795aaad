// The default BSR product in cache, on the block pattern of a 27-point stencil.
#include "ryn/sparse_bsr_default.h"

#include <memory>

#include "sparse/ie/stencil.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Compares the default BSR kernel with plain loops for a general matrix, a transposed one and a
// symmetric one stored as its lower triangle. A Problem derives the grid, the block pattern and
// the random operands from the kind, block size and layout. The plain product then walks the
// stored blocks once and applies each directly, transposed or both ways, as the kind demands.
enum class Kind { general, transposed, symmetric };

struct Problem {
  Kind kind;
  Int size;
  bool by_columns;
  // The grid shrinks as blocks grow, to limit the size of the data: 125 rows for sizes 3 and 4, 64
  // for size 8, 27 for size 12.
  Int side = size > 8 ? 3 : size > 4 ? 4 : 5;
  Int rows = side * side * side;
  // Only the positions are used here; the elements come from values, with size * size of them for
  // each entry of the pattern.
  test::Csr<double> pattern{test::stencil(side, [&](Int i, Int j) { return kind != Kind::symmetric || j <= i; })};
  Array<double> values = random_array<double>(std::ssize(pattern.columns) * size * size);
  Array<double> x = random_array<double>(rows * size);
  Array<double> y = Array<double>(rows * size);
};

/// y += A * x for one block, or for its transpose if the steps are exchanged.
void add_plain_block(const double* a, Index n, Index row_step, Index column_step, const double* x, double* y) {
  for (Index r = 0; r < n; ++r) {
    double sum = 0;
    for (Index k = 0; k < n; ++k) sum += a[r * row_step + k * column_step] * x[k];
    y[r] += sum;
  }
}

/// The same for a symmetric block, from its lower triangle.
void add_plain_symmetric(const double* a, Index n, Index row_step, Index column_step, const double* x, double* y) {
  for (Index r = 0; r < n; ++r) {
    double sum = 0;
    // The larger index serves as the row, so (0, 2) reads element (2, 0), and what is stored above
    // the diagonal is not read.
    for (Index k = 0; k < n; ++k) sum += a[std::max(r, k) * row_step + std::min(r, k) * column_step] * x[k];
    y[r] += sum;
  }
}

void plain_product(Problem& p) {
  const Index n = p.size, down = p.by_columns ? 1 : n, across = p.by_columns ? n : 1;
  for (Index i = 0; i < p.rows; ++i) {
    // Clearing a row here would drop what earlier rows of a transposed product have added to it,
    // so the other kinds add to y as it stands.
    if (p.kind == Kind::general) std::fill_n(&p.y[i * n], n, 0.0);
    for (Index k = p.pattern.starts[i]; k < p.pattern.starts[i + 1]; ++k) {
      const Index j = p.pattern.columns[k];
      const double* const a = &p.values[k * n * n];
      // A diagonal block must count once; falling through would add it both directly and
      // transposed.
      if (p.kind == Kind::symmetric && j == i) {
        add_plain_symmetric(a, n, down, across, &p.x[i * n], &p.y[i * n]);
        continue;
      }
      if (p.kind != Kind::transposed) add_plain_block(a, n, down, across, &p.x[j * n], &p.y[i * n]);
      // Exchanging the steps transposes the block. A symmetric block left of the diagonal thus
      // also stands for its mirror image above it.
      if (p.kind != Kind::general) add_plain_block(a, n, across, down, &p.x[i * n], &p.y[j * n]);
    }
  }
}

void default_product(Problem& p) {
  ryn_sparse_d_bsr_mv_def_ker_i4_avx(0, p.rows, 0, &p.pattern.starts[0], &p.pattern.starts[1], p.pattern.columns.data(),
                                     p.values.data(), 1, 0, p.x.data(), p.y.data(),
                                     p.kind == Kind::transposed ? 11 : 10, p.kind == Kind::symmetric ? 21 : 20, 40, 50,
                                     p.by_columns, p.size);
}

void enter_row(const std::string& name, Kind kind, Int size, bool by_columns) {
  const auto job = [=](void (*run)(Problem&)) -> Setup {
    return [=] {
      // Reference and kernel each build their own Problem, but with the default seed their random
      // numbers are the same.
      return [run, problem = std::make_shared<Problem>(kind, size, by_columns)] {
        run(*problem);
        keep(problem->y[0]);
      };
    };
  };
  const bool has_target = kind != Kind::transposed && size <= 8;
  compare(name + (by_columns ? " by columns " : " by rows ") + std::to_string(size), has_target ? 1.5 : 0,
          plain(job(plain_product)), job(default_product));
}

const Suite suite([] {
  for (const bool by_columns : {false, true}) {
    for (const Int size : {3, 4, 8, 12}) {
      enter_row("general", Kind::general, size, by_columns);
      enter_row("symmetric", Kind::symmetric, size, by_columns);
      enter_row("transposed", Kind::transposed, size, by_columns);
    }
  }
});

}  // namespace
}  // namespace ryn::bench
