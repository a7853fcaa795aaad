// gesvd_square: the singular value decomposition by the two-sided Jacobi method. Each step diagonalises the 2 by 2
// block of a pair of indices, a complex one after making it real. U and VT take the inverse of all that is done to A.
#include <complex>

#include "lapack/machine.h"
#include "lapack/small/safe_range.h"
#include "lapack/small/vectors.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

/// U or VT as the caller gives it.
template <class T>
struct SingularVectors {
  char job;
  Index set_up;  ///< How many columns of U, or rows of VT, the job Y sets to those of the identity.
  Matrix<T> matrix;
};

template <class T>
void set_to_identity(Index rows, Index columns, Matrix<T> a) {
  for (Index j = 0; j < columns; ++j) {
    for (Index i = 0; i < rows; ++i) a(i, j) = i == j ? one<T> : T{};
  }
}

template <class R>
R modulus(Complex<R> z) {
  return std::abs(std::complex<R>(z.re, z.im));
}

/// |z| / z, formed in the next wider format.
template <class R>
Complex<R> inverse_phase(Complex<R> z) {
  const Complex<Wider<R>> wide{z.re, z.im};
  const auto phase = Wider<R>{modulus(z)} * conj(wide) / (wide.re * wide.re + wide.im * wide.im);
  return {static_cast<R>(phase.re), static_cast<R>(phase.im)};
}

template <class T>
class Jacobi {
  using R = RealOf<T>;

 public:
  /// Works on the leading square block of the m by n matrix `a`.
  Jacobi(Index m, Index n, Matrix<T> a, SingularVectors<T> u, SingularVectors<T> vt)
      : order_(std::min(m, n)),
        a_(a),
        u_(u.matrix),
        vt_(vt.matrix),
        u_rows_(u.job == 'N' ? 0 : m),
        vt_columns_(vt.job == 'N' ? 0 : n),
        tenth_of_diagonal_(is_complex<T> && order_ > 2 && (m != n || n > 4)) {
    if (is_complex<T> || m != 1 || n != 1) {
      epsilon_ = lamch<T>("e");
      safe_minimum_ = lamch<T>("s");
    }
    for (Index i = 0; i < order_; ++i) watch_diagonal(i, i);
    if (u.job == 'Y') set_to_identity(m, u.set_up, u_);
    if (vt.job == 'Y') set_to_identity(vt.set_up, n, vt_);
  }

  /// Reaching the limit on the sweeps is no failure: the threshold lies below the level of rounding.
  void diagonalise() {
    constexpr int sweeps_per_order = 5;
    if (order_ == 2) {
      pair_step(0, 1);
      return;
    }
    bool rotated = order_ > 2;
    for (Index sweeps = 0; rotated && sweeps < sweeps_per_order * order_; ++sweeps) {
      rotated = false;
      for (Index i = 1; i < order_; ++i) {
        for (Index j = 0; j < i; ++j) rotated |= pair_step(i, j);
      }
    }
  }

  /// Moves the signs and phases of the diagonal into U, and sorts it into `s`.
  void finish(R* s) {
    for (Index i = 0; i < order_; ++i) make_non_negative(i);
    for (Index i = 0; i < order_; ++i) {
      const Index largest = first_largest(order_, i, order_, [&](Index k) { return abs1(a_(k, k)); });
      if (largest != i) {
        std::swap(a_(i, i), a_(largest, largest));
        if (u_rows_ > 0) exchange(u_rows_, u_.column(i), u_.column(largest));
        if (vt_columns_ > 0) exchange(vt_columns_, vt_.row(i), vt_.row(largest));
      }
      s[i] = real_part(a_(i, i));
    }
  }

 private:
  void watch_diagonal(Index i, Index j) { largest_ = std::max({largest_, abs1(a_(i, i)), abs1(a_(j, j))}); }

  // The thresholds are formed in double precision.
  double negligible() const { return (0.1 * epsilon_) * largest_; }
  double worth_a_step() const {
    return std::max<double>(safe_minimum_, tenth_of_diagonal_ ? (0.1 * largest_) * epsilon_ : negligible());
  }

  bool exceeds(Index i, Index j, double threshold) const {
    return abs1(a_(i, j)) > static_cast<R>(threshold) || abs1(a_(j, i)) > static_cast<R>(threshold);
  }

  bool has_phase(T z) const { return std::abs(imag_part(z)) > safe_minimum_; }

  /// Returns whether the pair needed a step.
  bool pair_step(Index i, Index j) {
    if (!exceeds(i, j, worth_a_step())) return false;
    if constexpr (is_complex<T>) {
      pair_prepare(i, j);
      if (!exceeds(i, j, negligible())) return true;
    }
    rotate_real_pair(i, j);
    return true;
  }

  /// Makes the block of a complex pair real, with a zero at (j, i).
  void pair_prepare(Index i, Index j) {
    const R length = safe_hypot(modulus(a_(i, i)), modulus(a_(j, i)));
    if (length != 0) {
      combine_rows(i, j, a_(i, i) / length, a_(j, i) / length);
      make_real_by_column(i, j);
    } else {
      a_(i, i) = a_(j, i) = T{};
      make_real_by_row(i, j);
    }
    make_real_by_row(j, j);
    watch_diagonal(i, j);
  }

  /// Applies to rows i and j the unitary transformation that takes (p, q) to (1, 0).
  RYN_FLATTEN void combine_rows(Index i, Index j, T p, T q) {
    const auto by = [](T c, T s) {
      return [=](auto x, auto y) { return std::pair(c * x + s * y, conj(c) * y - conj(s) * x); };
    };
    map_pairs(order_, a_.row(i), a_.row(j), by(conj(p), conj(q)));
    if (u_rows_ > 0) map_pairs(u_rows_, u_.column(i), u_.column(j), by(p, q));
  }

  void make_real_by_row(Index i, Index j) {
    if (!has_phase(a_(i, j))) return;
    const T factor = inverse_phase(a_(i, j));
    scale(order_, factor, a_.row(i));
    if (u_rows_ > 0) scale(u_rows_, conj(factor), u_.column(i));
  }

  void make_real_by_column(Index i, Index j) {
    if (!has_phase(a_(i, j))) return;
    const T factor = inverse_phase(a_(i, j));
    scale(order_, factor, a_.column(j));
    if (vt_columns_ > 0) scale(vt_columns_, conj(factor), vt_.row(j));
  }

  /// The rotation from the left that makes a block with this trace, and this difference off its diagonal, symmetric.
  Rotation<R> symmetrising(R trace, R asymmetry) const {
    if (std::abs(asymmetry) < safe_minimum_) return {};
    const R cotangent = trace / asymmetry;
    const R length = safe_hypot(cotangent, R{1});
    return {cotangent / length, 1 / length};
  }

  /// The rotation from both sides that makes a symmetric block diagonal; `gap` is the difference on its diagonal.
  Rotation<R> diagonalising(R gap, R coupling) const {
    if (2 * std::abs(coupling) < safe_minimum_) return {};
    const R zeta = gap * R{0.5} / coupling;
    const R tangent = (zeta > 0 ? 1 : -1) / (std::abs(zeta) + safe_hypot(zeta, R{1}));
    const R cosine = 1 / safe_hypot(tangent, R{1});
    return {cosine, cosine * tangent};
  }

  void rotate_real_pair(Index i, Index j) {
    const R ii = real_part(a_(i, i));
    const R ij = real_part(a_(i, j));
    const R ji = real_part(a_(j, i));
    const R jj = real_part(a_(j, j));
    const auto [c, s] = symmetrising(jj + ii, ji - ij);
    const Rotation<R> right = diagonalising((jj - ii) * c + (-(s * ij) - s * ji), c * ij + s * jj);
    const Rotation<R> left{c * right.c + s * right.s, s * right.c - c * right.s};
    rotate(order_, a_.row(i), a_.row(j), left);
    if (u_rows_ > 0) rotate(u_rows_, u_.column(i), u_.column(j), left);
    rotate(order_, a_.column(j), a_.column(i), right);
    if (vt_columns_ > 0) rotate(vt_columns_, vt_.row(j), vt_.row(i), right);
    watch_diagonal(i, j);
  }

  void make_non_negative(Index i) {
    const T element = a_(i, i);
    if constexpr (is_complex<T>) {
      if (has_phase(element)) {
        a_(i, i) = from_real<T>(modulus(element));
        if (u_rows_ > 0) scale(u_rows_, element / a_(i, i).re, u_.column(i));
        return;
      }
    }
    if (real_part(element) < 0) {
      a_(i, i) = from_real<T>(-real_part(element));
      for (Index k = 0; k < u_rows_; ++k) u_(k, i) = -u_(k, i);
    }
  }

  Index order_;
  Matrix<T> a_;
  Matrix<T> u_;
  Matrix<T> vt_;
  Index u_rows_;      ///< 0 if U is not wanted.
  Index vt_columns_;  ///< 0 if VT is not wanted.

  /// The complex sweeps, except on the square orders 3 and 4, group the product in their threshold differently.
  bool tenth_of_diagonal_;

  R epsilon_ = 0;
  R safe_minimum_ = 0;
  R largest_ = 0;  ///< The largest magnitude that the diagonal has held.
};

template <class T>
void gesvd_square_small_jacobi(Index m, Index n, Matrix<T> a, RealOf<T>* s, SingularVectors<T> u,
                               SingularVectors<T> vt) {
  Jacobi<T> jacobi(m, n, a, u, vt);
  jacobi.diagonalise();
  jacobi.finish(s);
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

RYN_API void ryn_lapack_ps_avx_sgesvd_square_small(const char* jobu, const char* jobvt, const Int* m, const Int* n,
                                                   float* a, const Int* lda, float* s, const Int* ncu, float* u,
                                                   const Int* ldu, const Int* nrvt, float* vt, const Int* ldvt,
                                                   const void*, const void*, Int* info) {
  small::gesvd_square_small_jacobi(*m, *n, Matrix(a, *lda), s, {*jobu, *ncu, {u, *ldu}}, {*jobvt, *nrvt, {vt, *ldvt}});
  *info = 0;
}

RYN_API void ryn_lapack_ps_avx_dgesvd_square_small(const char* jobu, const char* jobvt, const Int* m, const Int* n,
                                                   double* a, const Int* lda, double* s, const Int* ncu, double* u,
                                                   const Int* ldu, const Int* nrvt, double* vt, const Int* ldvt,
                                                   const void*, const void*, Int* info) {
  small::gesvd_square_small_jacobi(*m, *n, Matrix(a, *lda), s, {*jobu, *ncu, {u, *ldu}}, {*jobvt, *nrvt, {vt, *ldvt}});
  *info = 0;
}

RYN_API void ryn_lapack_ps_avx_cgesvd_square_small(const char* jobu, const char* jobvt, const Int* m, const Int* n,
                                                   ComplexF* a, const Int* lda, float* s, const Int* ncu, ComplexF* u,
                                                   const Int* ldu, const Int* nrvt, ComplexF* vt, const Int* ldvt,
                                                   const void*, const void*, const void*, Int* info) {
  small::gesvd_square_small_jacobi(*m, *n, Matrix(a, *lda), s, {*jobu, *ncu, {u, *ldu}}, {*jobvt, *nrvt, {vt, *ldvt}});
  *info = 0;
}

RYN_API void ryn_lapack_ps_avx_zgesvd_square_small(const char* jobu, const char* jobvt, const Int* m, const Int* n,
                                                   ComplexD* a, const Int* lda, double* s, const Int* ncu, ComplexD* u,
                                                   const Int* ldu, const Int* nrvt, ComplexD* vt, const Int* ldvt,
                                                   const void*, const void*, const void*, Int* info) {
  small::gesvd_square_small_jacobi(*m, *n, Matrix(a, *lda), s, {*jobu, *ncu, {u, *ldu}}, {*jobvt, *nrvt, {vt, *ldvt}});
  *info = 0;
}

}  // namespace ryn
