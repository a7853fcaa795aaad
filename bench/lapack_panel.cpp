// The panel kernels of the symmetric reductions against the memory they touch or the arithmetic they do, and the
// tridiagonal solves with many right-hand sides against textbook loops. The solves restore B before each run.
#include <algorithm>

#include "common/views.h"
#include "ryn/lapack_panel.h"
#include "ryn/lapack_tridiagonal.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Times panel kernels on the lower triangle of a matrix of order 1024, and tridiagonal solves of
// order 500 with 16 right-hand sides. matrix_vector enters its job twice, once against memory
// traffic and once against the arithmetic peak, while rank2k has the peak alone. tridiagonal_rows
// gives the kernel and the plain loop a System each, built from the same seeds, and restore has to
// come first in a run because a solve leaves its result in b.
constexpr Int order = 1024;

std::string row(const char* routine, Int n, Int nb) {
  return std::string(routine) + " " + std::to_string(n) + " nb " + std::to_string(nb);
}

/// The elements of a panel of nb columns of a triangle of order n.
constexpr std::size_t panel_elements(Int n, Int nb) { return std::size_t(n) * nb - std::size_t(nb) * (nb - 1) / 2; }

/// Against the memory it touches and, for a second row, against the additions and multiplications it must do: two of
/// each for every element of a real panel.
template <class T, class Kernel>
void matrix_vector(const char* name, Kernel kernel, Int nb, double target) {
  // For nb = 32 the panel has 32 * 1024 - 496 = 32272 elements. They and x are read, and y counts
  // as updated.
  const Traffic traffic{.read = (panel_elements(order, nb) + order) * sizeof(T), .updated = order * sizeof(T)};
  const auto job = [=] {
    return [=, a = random_array<T>(order * order), x = random_array<T>(order), y = random_array<T>(order)]() mutable {
      const T alpha = test::Random().uniform<T>();
      const T beta{};
      kernel("L", &order, &nb, &alpha, a.data(), &order, x.data(), nullptr, &beta, y.data());
    };
  };
  compare(row(name, order, nb), target, stream(traffic), job);
  // A complex multiply-add takes 4 multiplications and 4 additions against 1 of each, hence the
  // factor 4.
  const double operations = 4.0 * panel_elements(order, nb) * (is_complex<T> ? 4 : 1);
  compare(row(name, order, nb), 0, peak<T>(operations), job);
}

template <class T, class Kernel>
void rank2k(const char* name, Kernel kernel, Int nb, Int k, double target) {
  // Each element takes k products from either half of the update, with an addition each, so 4 k
  // operations: 4 * 32 * 32272 = 4130816 for a real panel.
  const double operations = 4.0 * k * panel_elements(order, nb) * (is_complex<T> ? 4 : 1);
  compare(row(name, order, nb) + " k " + std::to_string(k), target, peak<T>(operations), [=] {
    return [=, a = random_array<T>(order * k), b = random_array<T>(order * k),
            c = random_array<T>(order * order)]() mutable {
      kernel("L", nullptr, &order, &k, &nb, nullptr, a.data(), &order, b.data(), &order, nullptr, c.data(), &order);
    };
  });
}

constexpr Int system_order = 500;
constexpr Int columns = 16;

/// A diagonally dominant tridiagonal system with its right-hand sides, and a copy of them to restore.
struct System {
  Array<double> dl = random_array<double>(system_order, 2);
  Array<double> d = dominant();
  Array<double> du = random_array<double>(system_order, 3);
  Array<double> du2 = random_array<double>(system_order, 4);
  Array<Int> ipiv = pivots();
  Array<double> original = random_array<double>(system_order * columns, 5);
  Array<double> b = original;

  // Elimination without interchanges divides by pivots that start from these values, so the shift
  // by 4 helps to hold them away from zero.
  static Array<double> dominant() {
    Array<double> values = random_array<double>(system_order, 1);
    for (double& value : values) value += 4;
    return values;
  }

  static Array<Int> pivots() {
    Array<Int> values(system_order);
    // Pivots count from 1: i + 1 leaves row i in place and i + 2 swaps it with the next one. The
    // last i, 499, is no multiple of 3, so no pivot points past the end.
    for (Int i = 0; i < system_order; ++i) values[i] = i % 3 == 0 ? i + 2 : i + 1;
    return values;
  }

  Matrix<double> rhs() { return {b.data(), system_order}; }
  void restore() { std::ranges::copy(original, b.begin()); }
};

/// Elimination and substitution of one column after the other, dividing by the pivots.
void plain_gtts2(System& s) {
  const Index n = system_order;
  const auto b = s.rhs();
  for (Index j = 0; j < columns; ++j) {
    for (Index i = 0; i + 1 < n; ++i) {
      // The swap must come before the elimination, which takes dl[i] times the row that ends up on
      // top.
      if (s.ipiv[i] != i + 1) std::swap(b(i, j), b(i + 1, j));
      b(i + 1, j) -= s.dl[i] * b(i, j);
    }
    // The last row has no superdiagonal and the one before it no du2, so both are solved ahead of
    // the loop.
    b(n - 1, j) /= s.d[n - 1];
    b(n - 2, j) = (b(n - 2, j) - s.du[n - 2] * b(n - 1, j)) / s.d[n - 2];
    for (Index i = n - 3; i >= 0; --i) b(i, j) = (b(i, j) - s.du[i] * b(i + 1, j) - s.du2[i] * b(i + 2, j)) / s.d[i];
  }
}

// Takes d and dl as the factors of L D L^T with a unit diagonal in L: first L from the top, then D
// and the transpose of L in one sweep from the bottom.
void plain_ptts2(System& s) {
  const Index n = system_order;
  const auto b = s.rhs();
  for (Index j = 0; j < columns; ++j) {
    for (Index i = 1; i < n; ++i) b(i, j) -= b(i - 1, j) * s.dl[i - 1];
    b(n - 1, j) /= s.d[n - 1];
    for (Index i = n - 2; i >= 0; --i) b(i, j) = b(i, j) / s.d[i] - s.dl[i] * b(i + 1, j);
  }
}

/// Elimination without pivoting from the top, then the columns one after the other.
void plain_dtsv(System& s, Array<double>& d) {
  const Index n = system_order;
  const auto b = s.rhs();
  // A copy, so that s.d stays unfactored for the next run.
  std::ranges::copy(s.d, d.begin());
  for (Index i = 0; i + 1 < n; ++i) d[i + 1] -= s.dl[i] / d[i] * s.du[i];
  for (Index j = 0; j < columns; ++j) {
    for (Index i = 0; i + 1 < n; ++i) b(i + 1, j) -= s.dl[i] / d[i] * b(i, j);
    b(n - 1, j) /= d[n - 1];
    for (Index i = n - 2; i >= 0; --i) b(i, j) = (b(i, j) - s.du[i] * b(i + 1, j)) / d[i];
  }
}

void tridiagonal_rows() {
  const std::string suffix = " " + std::to_string(system_order) + " nrhs " + std::to_string(columns);
  compare("dgtts2" + suffix, 2, plain([] { return [s = System()]() mutable { s.restore(), plain_gtts2(s); }; }), [] {
    return [s = System()]() mutable {
      s.restore();
      const Int itrans = 0, n = system_order, nrhs = columns;
      ryn_lapack_ps_avx_dgtts2(&itrans, &n, &nrhs, s.dl.data(), s.d.data(), s.du.data(), s.du2.data(), s.ipiv.data(),
                               s.b.data(), &n);
    };
  });
  compare("dptts2" + suffix, 2, plain([] { return [s = System()]() mutable { s.restore(), plain_ptts2(s); }; }), [] {
    return [s = System()]() mutable {
      s.restore();
      const Int n = system_order, nrhs = columns;
      ryn_lapack_ps_avx_dptts2(&n, &nrhs, s.d.data(), s.dl.data(), s.b.data(), &n);
    };
  });
  const auto plain_driver = [] {
    return [s = System(), d = Array<double>(system_order)]() mutable { s.restore(), plain_dtsv(s, d); };
  };
  compare("ddtsvb" + suffix, 2, plain(plain_driver), [] {
    return [s = System(), dl = Array<double>(system_order), d = Array<double>(system_order)]() mutable {
      s.restore();
      // The solver gets fresh copies of dl and d at each run, so that s keeps the unfactored
      // system.
      std::ranges::copy(s.dl, dl.begin());
      std::ranges::copy(s.d, d.begin());
      const Int n = system_order, nrhs = columns;
      Int info;
      ryn_lapack_ps_avx_ddtsvb(&n, &nrhs, dl.data(), d.data(), s.du.data(), s.b.data(), &n, &info);
    };
  });
  compare("xddttrsb" + suffix, 2, plain(plain_driver), [] {
    System s;
    const Int n = system_order;
    Int info;
    // The factors are made once in the setup, in the arrays of s, so a run times the restore and
    // the solve, while the baseline also eliminates each time.
    ryn_lapack_ps_avx_ddttrfb(&n, s.dl.data(), s.d.data(), s.du.data(), &info);
    return [s = std::move(s)]() mutable {
      s.restore();
      const Int n = system_order, nrhs = columns;
      Int info;
      ryn_lapack_ps_avx_xddttrsb("N", &n, &nrhs, s.dl.data(), s.d.data(), s.du.data(), s.b.data(), &n, &info);
    };
  });
}

const Suite suite([] {
  // With nb equal to the order, the panel is the whole lower triangle.
  for (const Int nb : {32, order}) {
    matrix_vector<double>("dsymv_nb", ryn_lapack_ps_avx_dsymv_nb, nb, 0.55);
    matrix_vector<ComplexD>("zhemv_nb", ryn_lapack_ps_avx_zhemv_nb, nb, 0);
  }
  matrix_vector<float>("ssymv_nb", ryn_lapack_ps_avx_ssymv_nb, 32, 0);
  rank2k<double>("dsyr2k_nb", ryn_lapack_ps_avx_dsyr2k_nb, 32, 32, 0.55);
  rank2k<ComplexD>("zher2k_nb", ryn_lapack_ps_avx_zher2k_nb, 32, 32, 0);
  tridiagonal_rows();
});

}  // namespace
}  // namespace ryn::bench
