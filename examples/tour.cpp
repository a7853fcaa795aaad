// A first look at the library. Like any application, this program is linked only with the core, which loads the kernel
// library from its own folder and calls it by name. Routines that the core wraps are called through the core; the
// others are looked up in the library as the core would.
//
// Each line names a computation, its error against mathematics known in advance, and the best time of a few runs.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <complex>
#include <cstdio>
#include <numbers>
#include <random>
#include <vector>

#include "frame/core/conv.h"
#include "frame/core/dfti.h"
#include "frame/core/gemm.h"
#include "frame/core/lapack.h"
#include "frame/core/level1.h"
#include "ryn/graph.h"
#include "ryn/module.h"
#include "ryn/poisson.h"
#include "ryn/sparse_handle.h"
#include "standin/library.h"

using namespace ryn;

namespace {

constexpr Int unit = 1;
constexpr double pi = std::numbers::pi;

std::mt19937_64 generator(2026);

double uniform() { return std::uniform_real_distribution<double>(-1, 1)(generator); }

/// The shortest of three runs of `work`, in seconds.
template <class Work>
double best_time(Work work) {
  double best = INFINITY;
  for (int run = 0; run < 3; ++run) {
    const auto start = std::chrono::steady_clock::now();
    work();
    best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  return best;
}

bool report(const char* what, double error, double tolerance, double seconds, double flops = 0) {
  std::printf("%-50s error %.1e  %9.3f ms", what, error, 1e3 * seconds);
  if (flops > 0) std::printf("  %6.2f Gflop/s", flops / seconds * 1e-9);
  std::printf("\n");
  return error <= tolerance;
}

double max_difference(const std::vector<double>& x, const std::vector<double>& y) {
  double largest = 0;
  for (std::size_t i = 0; i < x.size(); ++i) largest = std::max(largest, std::abs(x[i] - y[i]));
  return largest;
}

/// A sine and a cosine sampled over a whole period are orthogonal, and each has the norm sqrt(n / 2).
bool vectors() {
  const Int n = 1000;
  std::vector<double> sine(n);
  std::vector<double> cosine(n);
  for (Int i = 0; i < n; ++i) {
    sine[i] = std::sin(2 * pi * i / n);
    cosine[i] = std::cos(2 * pi * i / n);
  }
  double dot = 0;
  double norm = 0;
  const double seconds = best_time([&] {
    dot = ryn_blas_ddot(&n, sine.data(), &unit, cosine.data(), &unit);
    norm = ryn_blas_dnrm2(&n, sine.data(), &unit);
  });
  return report("dot product and norm of 1000 samples", std::abs(dot) + std::abs(norm - std::sqrt(n / 2.0)), 1e-12,
                seconds);
}

/// C = A B for random square matrices, checked at a few entries; then A x = b solved for a known x.
bool dense() {
  const Int n = 500;
  std::vector<double> a(n * n);
  std::vector<double> b(n * n);
  std::vector<double> c(n * n);
  std::ranges::generate(a, uniform);
  std::ranges::generate(b, uniform);
  const double one = 1;
  const double zero = 0;
  const double product_time = best_time(
      [&] { ryn_blas_dgemm("N", "N", &n, &n, &n, &one, a.data(), &n, b.data(), &n, &zero, c.data(), &n, 1, 1); });
  double product_error = 0;
  for (Int i = 0; i < n; i += 97) {
    for (Int j = 0; j < n; j += 89) {
      long double sum = 0;
      for (Int k = 0; k < n; ++k) sum += static_cast<long double>(a[i + k * n]) * b[k + j * n];
      product_error = std::max(product_error, static_cast<double>(std::abs(c[i + j * n] - sum)));
    }
  }
  bool fine = report("product of two 500 x 500 matrices", product_error, 1e-12, product_time, 2.0 * n * n * n);

  const Int m = 200;
  std::vector<double> matrix(m * m);
  std::vector<double> x(m);
  std::ranges::generate(matrix, uniform);
  for (Int i = 0; i < m; ++i) matrix[i + i * m] += m;  // strongly diagonal, so that the error stays small
  std::ranges::generate(x, uniform);
  std::vector<double> rhs(m);
  for (Int i = 0; i < m; ++i) {
    for (Int k = 0; k < m; ++k) rhs[i] += matrix[i + k * m] * x[k];
  }
  std::vector<double> factors;
  std::vector<double> solution;
  std::vector<Int> pivots(m);
  Int info = 0;
  const double solve_time = best_time([&] {
    factors = matrix;
    solution = rhs;
    ryn_lapack_dgetrf(&m, &m, factors.data(), &m, pivots.data(), &info);
    ryn_lapack_dgetrs("N", &m, &unit, factors.data(), &m, pivots.data(), solution.data(), &m, &info);
  });
  fine &= report("LU solve of a 200 x 200 system", info == 0 ? max_difference(solution, x) : INFINITY, 1e-13,
                 solve_time, 2.0 / 3 * m * m * m);
  return fine;
}

/// The spectrum of a pure tone is one line.
bool transform() {
  const Int n = 4096;
  const Int tone = 37;
  std::vector<std::complex<double>> signal(n);
  std::vector<std::complex<double>> spectrum(n);
  for (Int i = 0; i < n; ++i) signal[i] = std::polar(1.0, 2 * pi * tone * i / n);
  DftiHandle handle = nullptr;
  if (!DftiErrorClass(DftiCreateDescriptor_d_md(&handle, dft::Domain::complex, 1, &n), 0)) return false;
  DftiSetValue(handle, DftiParameter::placement, dft::Placement::not_in_place);
  const bool committed = DftiErrorClass(DftiCommitDescriptor(handle), 0);
  const double seconds = best_time([&] { DftiComputeForward(handle, signal.data(), spectrum.data()); });
  DftiFreeDescriptor(&handle);
  double error = committed ? 0 : INFINITY;
  for (Int k = 0; k < n; ++k) error = std::max(error, std::abs(spectrum[k] - (k == tone ? 1.0 * n : 0.0)) / n);
  return report("complex transform of 4096 points", error, 1e-14, seconds, 5.0 * n * std::log2(n));
}

/// A B for the five-point Laplacians A and B of a grid, through sparse handles, into a dense matrix. Its entries are
/// counts of paths, small integers, so the result must be exact.
bool sparse_product() {
  const Int side = 30;
  const Int n = side * side;
  std::vector<Int> starts = {0};
  std::vector<Int> columns;
  std::vector<double> values;
  std::vector<double> dense(n * n);
  for (Int i = 0; i < n; ++i) {
    const Int x = i % side;
    for (const Int j : {i - side, i - 1, i, i + 1, i + side}) {
      if (j < 0 || j >= n || (j == i - 1 && x == 0) || (j == i + 1 && x == side - 1)) continue;
      columns.push_back(j);
      values.push_back(j == i ? 4 : -1);
      dense[i * n + j] = values.back();
    }
    starts.push_back(static_cast<Int>(columns.size()));
  }
  sparse::Handle* a = nullptr;
  RYN_LIBRARY(ryn_sparse_d_create_csr_i4_avx)
  (&a, 0, n, n, starts.data(), starts.data() + 1, columns.data(), values.data());
  std::vector<double> c(n * n);
  Int status = 0;
  const double seconds =
      best_time([&] { status = RYN_LIBRARY(ryn_sparse_d_spmmd_i4_avx)(10, a, a, 101, c.data(), n); });
  RYN_LIBRARY(ryn_sparse_destroy_i4_avx)(a);
  double error = status == 0 ? 0 : INFINITY;
  for (Int i = 0; i < n; i += 7) {
    for (Int j = 0; j < n; ++j) {
      double sum = 0;
      for (Int k = std::max(0, i - side); k <= std::min(n - 1, i + side); ++k)
        sum += dense[i * n + k] * dense[k * n + j];
      error = std::max(error, std::abs(c[i * n + j] - sum));
    }
  }
  return report("sparse product of two 900 x 900 Laplacians", error, 0, seconds);
}

/// The linear convolution of two random signals, by transforms, against the direct sums.
bool convolution() {
  const Int n = 2000;
  const Int length = 2 * n - 1;
  std::vector<double> x(n);
  std::vector<double> y(n);
  std::vector<double> z(length);
  std::ranges::generate(x, uniform);
  std::ranges::generate(y, uniform);
  ConvTask* task = nullptr;
  Int status = ryn_conv_newtask(&task, conv_job_convolution, 0, 0, 0, 0, 1, &n, &n, &length);
  const double seconds = best_time([&] {
    if (status == conv_status_ok) status = ryn_conv_exec(task, x.data(), nullptr, y.data(), nullptr, z.data(), nullptr);
  });
  ryn_conv_deletetask(&task);
  double error = status == conv_status_ok ? 0 : INFINITY;
  for (Int k = 0; k < length; ++k) {
    double sum = 0;
    for (Int i = std::max(0, k - n + 1); i <= std::min(k, n - 1); ++i) sum += x[i] * y[k - i];
    error = std::max(error, std::abs(z[k] - sum));
  }
  return report("convolution of two signals of 2000 samples", error, 1e-12, seconds);
}

/// -laplace(u) = f on the unit square with u zero on its sides. For u = sin(pi x) sin(pi y) the difference equations
/// have f = (lx + ly) u, with the eigenvalues of the second difference, so the solve must return u to rounding. The
/// condition number of the equations is about (2 n / pi)^2.
bool poisson() {
  const Int n = 256;
  const Int points = n + 1;
  const double h = 1.0 / n;
  const double eigenvalue = 2 * std::pow(2 / h * std::sin(pi * h / 2), 2);
  std::vector<double> u(points * points);
  for (Int j = 0; j < points; ++j) {
    for (Int i = 0; i < points; ++i) u[i + j * points] = std::sin(pi * i * h) * std::sin(pi * j * h);
  }
  const double zero = 0;
  const double one = 1;
  const std::vector<double> side(points);
  std::vector<Int> ipar(128);
  std::vector<double> par(3 * 2 * n + 20);
  std::vector<double> f;
  pde::Handle handle = nullptr;
  Int status = 0;
  const double seconds = best_time([&] {
    f = u;
    for (double& value : f) value *= eigenvalue;
    RYN_LIBRARY(ryn_pdepl_avx_d_init_helmholtz_2d)
    (&zero, &one, &zero, &one, &n, &n, "DDDD", &zero, ipar.data(), par.data(), &status);
    const auto sides = [&](auto stage) {
      if (status == 0) {
        stage(f.data(), side.data(), side.data(), side.data(), side.data(), &handle, ipar.data(), par.data(), &status);
      }
    };
    sides(RYN_LIBRARY(ryn_pdepl_avx_d_commit_helmholtz_2d));
    sides(RYN_LIBRARY(ryn_pdepl_avx_d_helmholtz_2d));
    Int freed = 0;
    RYN_LIBRARY(ryn_pdepl_avx_free_helmholtz_2d)(&handle, ipar.data(), &freed);
  });
  return report("Poisson solve on a 257 x 257 grid", status == 0 ? max_difference(f, u) : INFINITY, 1e-11, seconds);
}

/// The triangles of a random graph: for each edge, the neighbours below both ends, summed.
bool triangles() {
  using graph::ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomatval_nomaskval_def_i32_i32_bl_avx;
  const Int vertices = 2000;
  std::vector<std::vector<Int>> lower(vertices);
  std::bernoulli_distribution edge(0.02);
  for (Int i = 0; i < vertices; ++i) {
    for (Int j = 0; j < i; ++j) {
      if (edge(generator)) lower[i].push_back(j);
    }
  }
  std::int64_t expected = 0;
  for (const auto& row : lower) {
    for (const Int j : row) {
      for (const Int k : lower[j]) expected += std::ranges::binary_search(row, k);
    }
  }
  std::vector<Int> pointers = {0};
  std::vector<Int> indices;
  for (const auto& row : lower) {
    indices.insert(indices.end(), row.begin(), row.end());
    pointers.push_back(static_cast<Int>(indices.size()));
  }
  std::vector<Int> pattern;
  std::vector<std::int64_t> counts(indices.size());
  const double seconds = best_time([&] {
    pattern = indices;
    RYN_LIBRARY(ryn_graph_mxm_dot_aliased_phase2_plus_times_i64_nomatval_nomaskval_def_i32_i32_bl_avx)
    (0, vertices, pointers.data(), indices.data(), nullptr, pointers.data(), indices.data(), nullptr, pattern.data(),
     counts.data(), 1);
  });
  std::int64_t found = 0;
  for (const std::int64_t count : counts) found += count;
  char what[64];
  std::snprintf(what, sizeof what, "%lld triangles in a graph of 2000 vertices", static_cast<long long>(found));
  return report(what, std::abs(static_cast<double>(found - expected)), 0, seconds);
}

}  // namespace

int main() {
  std::printf("Loaded the kernel library for processor class %d.\n", RYN_LIBRARY(dll_cpu_version)());
  bool fine = vectors();
  fine &= dense();
  fine &= transform();
  fine &= sparse_product();
  fine &= convolution();
  fine &= poisson();
  fine &= triangles();
  return fine ? 0 : 1;
}
