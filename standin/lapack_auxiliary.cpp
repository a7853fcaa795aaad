// The core's LAPACK helpers that the auxiliary kernels call back: sums of squares, safe scaling, copies, a rounded sum,
// and the secular equations of order 2 and of three poles. The equations are solved by bisection in the 80-bit format,
// which is slow but needs no care: they stand in for the core's own solvers.
#include <atomic>
#include <cmath>
#include <limits>

#include "common/scalar.h"
#include "frame/core/lapack.h"
#include "standin/lapack_auxiliary.h"

namespace ryn::standin {
namespace {

// Supplies scaling, copying, sums of squares and two root finders as templates, which the exported
// routines at the end instantiate for each precision. Both root finders build an increasing
// function in long double, choose an interval between poles or above the last one, and leave the
// search to `bisect`. The only state is a failure switch and a call counter for the three-pole
// solver; both are atomic, and a reset restores them.
std::atomic<bool> three_pole_solver_fails = false;
std::atomic<Int> three_pole_calls = 0;

const bool resets = on_reset([] {
  three_pole_solver_fails = false;
  three_pole_calls = 0;
});

/// The root of an increasing function between `low` and `high`, where it changes sign, to the last bit of the wide
/// format.
template <class Function>
long double bisect(long double low, long double high, Function f) {
  // A root next to 0 may take thousands of halvings: from 1 down to the smallest 80-bit number,
  // 2^-16445, is about 16445 steps. The limit also ends the loop if a bound is NaN.
  for (int step = 0; step < 20000; ++step) {
    // The function is evaluated only strictly inside the interval, so the ends may be poles. A
    // negative value means that the root lies higher, and `middle` becomes the new low end.
    const long double middle = low + (high - low) / 2;
    // No number is left between the two ends.
    if (middle <= low || middle >= high) break;
    (f(middle) < 0 ? low : high) = middle;
  }
  return low + (high - low) / 2;
}

template <class R>
void scaled_sum_of_squares(Int n, const R* x, Index step, R* scale, R* sumsq) {
  for (Index i = 0; i < n; ++i) {
    const R absolute = std::abs(x[i * step]);
    if (absolute == 0) continue;
    // A scale of 0 stands for an empty sum whatever `sumsq` holds, so the first nonzero element
    // replaces both.
    if (*scale == 0) {
      *scale = absolute;
      *sumsq = 1;
    } else if (*scale < absolute) {
      const R ratio = *scale / absolute;
      *sumsq = 1 + *sumsq * ratio * ratio;
      *scale = absolute;
    } else {
      const R ratio = absolute / *scale;
      *sumsq += ratio * ratio;
    }
  }
}

// `scale` and `sumsq` are both input and output, so a sum can be continued over several vectors.
// With n below 1 they stay as they are.
template <class T>
void lassq(const Int* n, const T* x, const Int* incx, RealOf<T>* scale, RealOf<T>* sumsq) {
  if (*n < 1) return;
  const Index step = *incx;
  for (Index i = 0; i < *n; ++i) {
    // A complex element counts as two real ones, which relies on the imaginary part lying directly
    // after `re`.
    if constexpr (is_complex<T>) {
      scaled_sum_of_squares(2, &x[i * step].re, 1, scale, sumsq);
    } else {
      scaled_sum_of_squares(1, &x[i * step], 1, scale, sumsq);
    }
  }
}

/// Whether row i of column j belongs to the part of the matrix that `type` names.
bool in_shape(char type, Index i, Index j) {
  switch (type | 0x20) {
    case 'l': return i >= j;
    case 'u': return i <= j;
    // One diagonal below the main one belongs too: for j = 1, row 2 is in and row 3 is not.
    case 'h': return i <= j + 1;
    default: return true;
  }
}

template <class R>
void lascl(const char* type, const R* cfrom, const R* cto, const Int* m, const Int* n, R* a, const Int* lda,
           Int* info) {
  const char letter = *type | 0x20;
  *info = 0;
  // The codes are negated positions in the exported routine's argument list, which has two more
  // arguments after `type`; hence -4 for `cfrom`. Only the first fault found is reported.
  if (letter != 'g' && letter != 'l' && letter != 'u' && letter != 'h') {
    *info = -1;
  } else if (*cfrom == 0 || std::isnan(*cfrom)) {
    *info = -4;
  } else if (std::isnan(*cto)) {
    *info = -5;
  } else if (*m < 0) {
    *info = -6;
  } else if (*n < 0) {
    *info = -7;
  } else if (*lda < std::max<Int>(1, *m)) {
    *info = -9;
  }
  if (*info != 0) {
    const Int position = -*info;
    ryn_serv_xerbla(is_single<R> ? "SLASCL" : "DLASCL", &position, 6);
    return;
  }
  const R smallest = std::numeric_limits<R>::min();
  const R largest = 1 / smallest;
  R from = *cfrom;
  R to = *cto;
  // Multiplies by to / from in steps, since the quotient itself may overflow or underflow. In
  // float, from = 1e30 and to = 1e-30 first give the factor 2^-126 and leave from at about
  // 1.18e-8; the second pass multiplies by about 8.5e-23 and ends.
  for (bool done = false; !done;) {
    R factor;
    const R from_smaller = from * smallest;
    // A zero or infinite divisor takes the quotient at once, like the last step.
    const bool steps = from_smaller != from;
    // Holds when `to` is 0 or infinite: no number of steps would change it, so it becomes the
    // factor itself.
    if (steps && to / largest == to) {
      factor = to;
      from = 1;
      done = true;
    } else if (steps && std::abs(from_smaller) > std::abs(to) && to != 0) {
      factor = smallest;
      from = from_smaller;
    } else if (steps && std::abs(to / largest) > std::abs(from)) {
      factor = largest;
      to /= largest;
    } else {
      factor = to / from;
      done = true;
    }
    for (Index j = 0; j < *n; ++j) {
      for (Index i = 0; i < *m; ++i) {
        if (in_shape(letter, i, j)) a[i + j * *lda] *= factor;
      }
    }
  }
}

template <class R>
void lacpy(const char* uplo, const Int* m, const Int* n, const R* a, const Int* lda, R* b, const Int* ldb) {
  // Any letter but U or L means the whole matrix. An 'h' has to be replaced too, as `in_shape`
  // would take it for the Hessenberg shape.
  const char letter = (*uplo | 0x20) == 'u' || (*uplo | 0x20) == 'l' ? *uplo : 'g';
  for (Index j = 0; j < *n; ++j) {
    for (Index i = 0; i < *m; ++i) {
      if (in_shape(letter, i, j)) b[i + j * *ldb] = a[i + j * *lda];
    }
  }
}

/// Root i of 1/rho + z1^2 / (d1^2 - s^2) + z2^2 / (d2^2 - s^2), found as a shift from its lower pole so that the
/// differences keep their accuracy.
template <class R>
void lasd5(const Int* i, const R* d, const R* z, R* delta, const R* rho, R* sigma, R* work) {
  using W = long double;
  const W d1 = d[0];
  const W d2 = d[1];
  // Root 1 lies between the two poles and root 2 above the second, so the lower pole is d1 or d2.
  const W base = *i == 1 ? d1 : d2;
  const auto f = [&](W shift) {
    const W s = base + shift;
    W value = 1 / W(*rho);
    // d^2 - s^2 is split into (d - s)(d + s), and the base is subtracted before the shift. For the
    // base pole the first factor is then exactly -shift, with no digits cancelled.
    for (int j = 0; j < 2; ++j) value += W(z[j]) * W(z[j]) / ((W(d[j]) - base - shift) * (W(d[j]) + s));
    return value;
  };
  const W norm = W(z[0]) * z[0] + W(z[1]) * z[1];
  // Root 2 satisfies s^2 <= d2^2 + rho * |z|^2; the last two terms put the end well above it. With
  // d2 = 1, rho = 1 and |z| = 1 the end is 0.414 + 1 + 1 = 2.414.
  const W high = *i == 1 ? d2 - d1 : std::sqrt(d2 * d2 + W(*rho) * norm) - d2 + W(*rho) * norm + 1;
  const W shift = bisect(0, high, f);
  *sigma = static_cast<R>(base + shift);
  // Both come from the wide shift and not from the rounded `sigma`, so a small difference to a
  // pole stays accurate.
  for (int j = 0; j < 2; ++j) {
    delta[j] = static_cast<R>(W(d[j]) - base - shift);
    work[j] = static_cast<R>(W(d[j]) + base + shift);
  }
}

// Finds the root of rho + sum of z[j] / (d[j] - x), between the last two poles if `orgati` is
// nonzero and between the first two otherwise. The function increases between poles when the z[j]
// are positive, as `bisect` needs. Calls that fail are counted too, and an early failure leaves
// `tau` untouched.
template <class R>
void laed6(const Int* orgati, const R* rho, const R* d, const R* z, R* tau, Int* info) {
  ++three_pole_calls;
  using W = long double;
  // Equal poles leave no interval to search, and a NaN among them makes the test false as well.
  const bool ordered = d[0] < d[1] && d[1] < d[2];
  if (three_pole_solver_fails || !ordered) {
    *info = 1;
    return;
  }
  const auto f = [&](W x) {
    W value = *rho;
    for (int j = 0; j < 3; ++j) value += W(z[j]) / (W(d[j]) - x);
    return value;
  };
  const W root = *orgati != 0 ? bisect(d[1], d[2], f) : bisect(d[0], d[1], f);
  *tau = static_cast<R>(root);
  *info = std::isfinite(*tau) ? 0 : 1;
}

}  // namespace

void fail_three_pole_solver() { three_pole_solver_fails = true; }

Int three_pole_solver_calls() { return three_pole_calls; }

}  // namespace ryn::standin

namespace ryn {

// The sum comes back rounded to float, so 1 + 1e-10 gives exactly 1.
RYN_CORE float ryn_lapack_slamc3(const float* a, const float* b) { return *a + *b; }
RYN_CORE double ryn_lapack_dlamc3(const double* a, const double* b) { return *a + *b; }

// The two ignored integers are the band widths, which matter only for the band types, and `lascl`
// refuses those with -1.
RYN_CORE void ryn_lapack_slascl(const char* type, const Int*, const Int*, const float* cfrom, const float* cto,
                                const Int* m, const Int* n, float* a, const Int* lda, Int* info, Int) {
  standin::lascl(type, cfrom, cto, m, n, a, lda, info);
}

RYN_CORE void ryn_lapack_dlascl(const char* type, const Int*, const Int*, const double* cfrom, const double* cto,
                                const Int* m, const Int* n, double* a, const Int* lda, Int* info, Int) {
  standin::lascl(type, cfrom, cto, m, n, a, lda, info);
}

RYN_CORE void ryn_lapack_xslacpy(const char* uplo, const Int* m, const Int* n, const float* a, const Int* lda, float* b,
                                 const Int* ldb, Int) {
  standin::lacpy(uplo, m, n, a, lda, b, ldb);
}

RYN_CORE void ryn_lapack_xdlacpy(const char* uplo, const Int* m, const Int* n, const double* a, const Int* lda,
                                 double* b, const Int* ldb, Int) {
  standin::lacpy(uplo, m, n, a, lda, b, ldb);
}

RYN_CORE void ryn_lapack_slassq(const Int* n, const float* x, const Int* incx, float* scale, float* sumsq) {
  standin::lassq(n, x, incx, scale, sumsq);
}

RYN_CORE void ryn_lapack_dlassq(const Int* n, const double* x, const Int* incx, double* scale, double* sumsq) {
  standin::lassq(n, x, incx, scale, sumsq);
}

RYN_CORE void ryn_lapack_classq(const Int* n, const ComplexF* x, const Int* incx, float* scale, float* sumsq) {
  standin::lassq(n, x, incx, scale, sumsq);
}

RYN_CORE void ryn_lapack_zlassq(const Int* n, const ComplexD* x, const Int* incx, double* scale, double* sumsq) {
  standin::lassq(n, x, incx, scale, sumsq);
}

RYN_CORE void ryn_lapack_slasd5(const Int* i, const float* d, const float* z, float* delta, const float* rho,
                                float* sigma, float* work) {
  standin::lasd5(i, d, z, delta, rho, sigma, work);
}

RYN_CORE void ryn_lapack_dlasd5(const Int* i, const double* d, const double* z, double* delta, const double* rho,
                                double* sigma, double* work) {
  standin::lasd5(i, d, z, delta, rho, sigma, work);
}

// The iteration number and the starting function value are ignored, as bisection needs neither.
RYN_CORE void ryn_lapack_slaed6(const Int*, const Int* orgati, const float* rho, const float* d, const float* z,
                                const float*, float* tau, Int* info) {
  standin::laed6(orgati, rho, d, z, tau, info);
}

RYN_CORE void ryn_lapack_dlaed6(const Int*, const Int* orgati, const double* rho, const double* d, const double* z,
                                const double*, double* tau, Int* info) {
  standin::laed6(orgati, rho, d, z, tau, info);
}

}  // namespace ryn
