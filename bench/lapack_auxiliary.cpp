// The auxiliary kernels against their textbook loops: rotation sequences, unrolled reflectors and norms.
#include <cmath>

#include "ryn/lapack_auxiliary.h"
#include "ryn/lapack_tridiagonal.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Times rotation sequences, reflectors of order 3, matrix norms and small tridiagonal solves, each
// against a plain loop. Every row builds both jobs from one setup whose flag picks loop or kernel,
// so the two differ only in that call. The rotations and reflectors work in place on what the last
// run left and so must keep its size, while the solve first copies its system back. This order is
// the size for the norms and for one of the rotation rows.
constexpr Int order = 512;

/// Rotations that keep the matrix bounded however often they run.
struct Rotations {
  // One rotation for each pair of neighbouring rows, hence rows - 1. Taking c and s from one angle
  // gives c^2 + s^2 = 1, so a rotation keeps the length of what it turns.
  explicit Rotations(Int rows) : c(rows - 1), s(rows - 1) {
    const Array<double> angles = random_array<double>(rows - 1);
    for (Index k = 0; k + 1 < rows; ++k) {
      c[k] = std::cos(angles[k]);
      s[k] = std::sin(angles[k]);
    }
  }
  Array<double> c;
  Array<double> s;
};

void plain_lasr_lvf(Int m, Int n, const double* c, const double* s, double* a, Int lda) {
  // Rotation k + 1 reads the row k + 1 that rotation k has just written, so the outer loop must
  // ascend.
  for (Index k = 0; k + 1 < m; ++k) {
    for (Index j = 0; j < n; ++j) {
      double* column = a + j * lda;
      const double x = column[k];
      const double y = column[k + 1];
      column[k] = c[k] * x + s[k] * y;
      column[k + 1] = c[k] * y - s[k] * x;
    }
  }
}

void lasr(Int m, Int n) {
  const auto setup = [=](bool plain) -> Setup {
    return [=] {
      return [=, r = Rotations(m), a = random_array<double>(m * n)]() mutable {
        if (plain) {
          plain_lasr_lvf(m, n, r.c.data(), r.s.data(), a.data(), m);
        } else {
          ryn_lapack_ps_avx_dlasr_lvf(&m, &n, r.c.data(), r.s.data(), a.data(), &m);
        }
      };
    };
  };
  compare("dlasr_lvf " + std::to_string(m) + "x" + std::to_string(n), 2, plain(setup(true)), setup(false));
}

/// A reflector of order 3 with tau = 2 / |v|^2, which keeps the lines' norms.
struct Reflector {
  Array<double> v = random_array<double>(3);
  // Uses v, so v must be declared first. With this tau the reflector is its own inverse, and two
  // runs bring C back up to rounding.
  double tau = 2 / (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
};

void plain_larfx3(bool left, Int m, Int n, const Reflector& h, double* c, Int ldc) {
  // From the left a line is a column of the 3 x n matrix, from the right a row of the m x 3 one;
  // element hides the difference.
  const Index lines = left ? n : m;
  for (Index j = 0; j < lines; ++j) {
    const auto element = [&](Index i) -> double& { return left ? c[i + j * ldc] : c[j + i * ldc]; };
    double sum = 0;
    for (Index i = 0; i < 3; ++i) sum += h.v[i] * element(i);
    for (Index i = 0; i < 3; ++i) element(i) -= h.tau * sum * h.v[i];
  }
}

void larfx3(bool left) {
  const Int lines = 4096;
  const Int m = left ? 3 : lines;
  const Int n = left ? lines : 3;
  const auto setup = [=](bool plain) -> Setup {
    return [=] {
      return [=, h = Reflector(), c = random_array<double>(m * n)]() mutable {
        if (plain) {
          plain_larfx3(left, m, n, h, c.data(), m);
        } else {
          ryn_lapack_ps_avx_dlarfx(left ? "L" : "R", &m, &n, h.v.data(), &h.tau, c.data(), &m, nullptr);
        }
      };
    };
  };
  compare(std::string("dlarfx 3 ") + (left ? "left" : "right"), 2, plain(setup(true)), setup(false));
}

// For rows 1 -2 and 3 4 this gives 4 for 'M', the largest absolute entry, 6 for 'O', the largest
// column sum, and 7 for any other letter, the largest row sum. An empty matrix gives 0.
double plain_lange(char norm, Int m, Int n, const double* a, double* work) {
  double value = 0;
  if (norm == 'M') {
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < m; ++i) value = std::max(value, std::abs(a[i + j * m]));
    }
  } else if (norm == 'O') {
    for (Index j = 0; j < n; ++j) {
      double sum = 0;
      for (Index i = 0; i < m; ++i) sum += std::abs(a[i + j * m]);
      value = std::max(value, sum);
    }
  } else {
    for (Index i = 0; i < m; ++i) work[i] = 0;
    for (Index j = 0; j < n; ++j) {
      for (Index i = 0; i < m; ++i) work[i] += std::abs(a[i + j * m]);
    }
    for (Index i = 0; i < m; ++i) value = std::max(value, work[i]);
  }
  return value;
}

void lange(char norm) {
  const Int n = order;
  const auto setup = [=](bool plain) -> Setup {
    return [=] {
      return [=, a = random_array<double>(n * n), work = Array<double>(n)]() mutable {
        const char option[2] = {norm, 0};
        keep(plain ? plain_lange(norm, n, n, a.data(), work.data())
                   : ryn_lapack_ps_avx_xdlange(option, &n, &n, a.data(), &n, work.data()));
      };
    };
  };
  compare(std::string("dlange ") + norm + " " + std::to_string(n), 2, plain(setup(true)), setup(false));
}

/// The small tridiagonal solve a column at a time, as it reads.
template <class T>
void plain_gtsv(Int n, Int nrhs, T* dl, T* d, T* du, T* b, Int ldb) {
  const auto x = [=](Index i, Index j) -> T& { return b[i + j * ldb]; };
  for (Index i = 0; i + 1 < n; ++i) {
    // The larger of the pivot and the entry below it becomes the pivot, which keeps |fact| at most
    // 1.
    if (std::abs(d[i]) >= std::abs(dl[i])) {
      const T fact = dl[i] / d[i];
      d[i + 1] = d[i + 1] - fact * du[i];
      for (Index j = 0; j < nrhs; ++j) x(i + 1, j) = x(i + 1, j) - fact * x(i, j);
      // From here on dl[i] holds the second superdiagonal of the factor, which is zero without an
      // interchange. The last step has no such element.
      if (i + 2 < n) dl[i] = 0;
    } else {
      // Interchange: rows 1 3 0 and 2 5 7 have the fact 0.5, so 2 5 7 goes to d, du and dl of step
      // i, and 0 0.5 -3.5 is left for the next step.
      const T fact = d[i] / dl[i];
      d[i] = dl[i];
      const T t = d[i + 1];
      d[i + 1] = du[i] - fact * t;
      if (i + 2 < n) {
        dl[i] = du[i + 1];
        du[i + 1] = -(fact * du[i + 1]);
      }
      du[i] = t;
      for (Index j = 0; j < nrhs; ++j) {
        const T s = x(i, j);
        x(i, j) = x(i + 1, j);
        x(i + 1, j) = s - fact * x(i + 1, j);
      }
    }
  }
  for (Index j = 0; j < nrhs; ++j) {
    // The last two rows have fewer terms and are solved apart, so n must be at least 2.
    x(n - 1, j) = x(n - 1, j) / d[n - 1];
    x(n - 2, j) = (x(n - 2, j) - du[n - 2] * x(n - 1, j)) / d[n - 2];
    for (Index i = n - 3; i >= 0; --i) x(i, j) = ((x(i, j) - du[i] * x(i + 1, j)) - dl[i] * x(i + 2, j)) / d[i];
  }
}

/// Each run solves afresh from the same system, about half of whose steps interchange rows.
template <class T>
void gtsv(Int n, Int nrhs) {
  struct System {
    Array<T> dl, d, du, b;
  };
  const auto setup = [=](bool plain) -> Setup {
    return [=] {
      const System given{random_array<T>(n, 1), random_array<T>(n, 2), random_array<T>(n, 3),
                         random_array<T>(n * nrhs, 4)};
      return [=, work = given]() mutable {
        // The solve overwrites all four arrays, so both jobs copy them back and pay the same for
        // it.
        std::ranges::copy(given.dl, work.dl.begin());
        std::ranges::copy(given.d, work.d.begin());
        std::ranges::copy(given.du, work.du.begin());
        std::ranges::copy(given.b, work.b.begin());
        if (plain) {
          plain_gtsv(n, nrhs, work.dl.data(), work.d.data(), work.du.data(), work.b.data(), n);
        } else {
          Int info = 0;
          by_type<T>(ryn_lapack_ps_avx_sgtsv_small, ryn_lapack_ps_avx_dgtsv_small, nullptr, nullptr)(
              &n, &nrhs, work.dl.data(), work.d.data(), work.du.data(), work.b.data(), &n, &info);
        }
        keep(work.b[0]);
      };
    };
  };
  compare(std::string(is_single<T> ? "s" : "d") + "gtsv_small " + std::to_string(n) + "x" + std::to_string(nrhs), 1,
          plain(setup(true)), setup(false));
}

const Suite suite([] {
  lasr(order, order);
  lasr(64, 4096);
  larfx3(true);
  larfx3(false);
  for (const char norm : {'M', 'O', 'I'}) lange(norm);
  for (const Int nrhs : {16, 64}) {
    gtsv<float>(64, nrhs);
    gtsv<double>(64, nrhs);
  }
});

}  // namespace
}  // namespace ryn::bench
