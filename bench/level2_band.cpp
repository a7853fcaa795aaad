// Band kernels against the textbook loops, on a band narrow enough to stay in cache column by column.
#include "ryn/level2_band.h"

#include "standin/control.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Compares kernels for general, symmetric and triangular band matrices with loops that go through
// the band column by column. on_band() owns the operands and hands a, x and y to either side, so a
// textbook loop and its kernel see the same layout. Element (i, j) lies in row width + i - j of
// column j, which puts the diagonal in row 64. The general band has 129 rows, and the triangles,
// stored as upper ones, have 65.
constexpr Int unit = 1;
constexpr Int order = 4096;
constexpr Int width = 64;

std::string row(const std::string& routine, const std::string& options) {
  return routine + ' ' + options + ' ' + std::to_string(order) + ", " + std::to_string(width) + " off-diagonals";
}

/// The data of a product: a band of `rows` rows by columns, x and y. The diagonal of a triangle dominates.
template <class T = double>
struct Operands {
  // Must stay the first member: the initializer of a reads it, and on_band() sets it by aggregate
  // initialization.
  Int rows;
  Array<T> a = random_array<T>(rows * order);
  Array<T> x = random_array<T>(order, 2);
  Array<T> y = random_array<T>(order, 3);

  void dominate(Int diagonal_row) {
    // The diagonal becomes 128, against at most 64 off-diagonal entries in a column of the
    // triangle.
    for (Int j = 0; j < order; ++j) a[diagonal_row + j * rows] = T{2 * width};
  }
};

// A negative diagonal_row leaves the random diagonal alone, which suffices for products; the
// solves pass the row to be made dominant.
template <class T = double, class Kernel>
Setup on_band(Int rows, Kernel kernel, Int diagonal_row = -1) {
  return [=] {
    Operands<T> operands{rows};
    if (diagonal_row >= 0) operands.dominate(diagonal_row);
    // Captures are initialized in order, so start copies x before operands is moved from. The
    // solves overwrite x, hence the copy back in each run.
    return [=, start = operands.x, data = std::move(operands)]() mutable {
      data.x = start;
      kernel(data.a.data(), data.x.data(), data.y.data());
      keep(data.y);
    };
  };
}

// The textbook loops.

template <class T>
void plain_gbmv(char trans, const T* a, const T* x, T* y) {
  const Int ld = 2 * width + 1;
  const T alpha{0.5};
  for (Int j = 0; j < order; ++j) {
    // The band is cut off at the edges of the matrix: column 10 covers rows 0 to 74, column 4090
    // rows 4026 to 4095.
    const Int first = std::max(0, j - width);
    const Int last = std::min(order - 1, j + width);
    if (trans == 'N') {
      const T t = alpha * x[j];
      for (Int i = first; i <= last; ++i) y[i] += t * a[width + i - j + j * ld];
    } else {
      // The transposed product takes a column as a row, so its dot product goes into y[j]. Nothing
      // is conjugated, which fits 'T' for complex elements too.
      T sum{};
      for (Int i = first; i <= last; ++i) sum += a[width + i - j + j * ld] * x[i];
      y[j] += alpha * sum;
    }
  }
}

template <class T, class Kernel>
void gbmv(const char* name, Kernel kernel, char trans) {
  const Int rows = 2 * width + 1;
  compare(row(name, {trans}), 2,
          plain(on_band<T>(rows, [=](const T* a, const T* x, T* y) { plain_gbmv(trans, a, x, y); })),
          on_band<T>(rows, [=](const T* a, const T* x, T* y) {
            // The same factors as in plain_gbmv(), which has 0.5 built in and adds to y.
            const T alpha{0.5};
            const T beta{1};
            kernel(&trans, &order, &order, &width, &width, &alpha, a, &rows, x, &unit, &beta, y, &unit);
          }));
}

void plain_sbmv(const double* a, const double* x, double* y) {
  const Int ld = width + 1;
  for (Int j = 0; j < order; ++j) {
    const double t = 0.5 * x[j];
    double sum = 0;
    // Each stored entry above the diagonal serves twice, as (i, j) in the update of y[i] and as
    // (j, i) in sum. The diagonal is added once, after the loop.
    for (Int i = std::max(0, j - width); i < j; ++i) {
      y[i] += t * a[width + i - j + j * ld];
      sum += a[width + i - j + j * ld] * x[i];
    }
    y[j] += t * a[width + j * ld] + 0.5 * sum;
  }
}

void plain_tbsv(char trans, const double* a, double* x) {
  const Int ld = width + 1;
  if (trans == 'N') {
    // Back substitution: x[j] is final once divided, and is then eliminated from the rows above.
    for (Int j = order - 1; j >= 0; --j) {
      x[j] /= a[width + j * ld];
      const double t = x[j];
      for (Int i = j - 1; i >= std::max(0, j - width); --i) x[i] -= t * a[width + i - j + j * ld];
    }
  } else {
    // The transpose of an upper triangle is lower, so this solve runs forwards and uses the
    // entries of x already found.
    for (Int j = 0; j < order; ++j) {
      double t = x[j];
      for (Int i = std::max(0, j - width); i < j; ++i) t -= a[width + i - j + j * ld] * x[i];
      x[j] = t / a[width + j * ld];
    }
  }
}

const Suite suite([] {
  const double alpha = 0.5;
  const double beta = 1;
  for (const char trans : {'N', 'T'}) {
    gbmv<double>("dgbmv", ryn_blas_avx_dgbmv, trans);
    gbmv<ComplexD>("zgbmv", ryn_blas_avx_zgbmv, trans);
  }
  compare(row("dsbmv", "U"), 2, plain(on_band(width + 1, plain_sbmv)),
          on_band(width + 1, [=](const double* a, const double* x, double* y) {
            const Int ld = width + 1;
            ryn_blas_avx_dsbmv("U", &order, &width, &alpha, a, &ld, x, &unit, &beta, y, &unit);
          }));
  for (const char trans : {'N', 'T'}) {
    compare(row("dtbsv", {'U', trans}), 1.5,
            plain(on_band(
                width + 1, [=](const double* a, double* x, double*) { plain_tbsv(trans, a, x); }, width)),
            on_band(
                width + 1,
                [=](const double* a, double* x, double*) {
                  const Int ld = width + 1;
                  ryn_blas_avx_dtbsv("U", &trans, "N", &order, &width, a, &ld, x, &unit);
                },
                width));
  }
});

}  // namespace
}  // namespace ryn::bench
