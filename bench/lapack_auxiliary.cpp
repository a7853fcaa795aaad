// The auxiliary kernels against their textbook loops: rotation sequences, unrolled reflectors and norms.
#include <cmath>

#include "ryn/lapack_auxiliary.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

constexpr Int order = 512;

/// Rotations that keep the matrix bounded however often they run.
struct Rotations {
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
  double tau = 2 / (v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
};

void plain_larfx3(bool left, Int m, Int n, const Reflector& h, double* c, Int ldc) {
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

const Suite suite([] {
  lasr(order, order);
  lasr(64, 4096);
  larfx3(true);
  larfx3(false);
  for (const char norm : {'M', 'O', 'I'}) lange(norm);
});

}  // namespace
}  // namespace ryn::bench
