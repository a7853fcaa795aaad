// The steps of the eigenvalue driver for real double-precision matrices. Their constants are fixed powers of two; the
// core is not asked for any.
#pragma once

#include <array>
#include <optional>

#include "lapack/small/safe_range.h"
#include "lapack/small/vectors.h"

namespace ryn::lapack::small {

inline constexpr double ulp = 0x1p-52;
inline constexpr double smallest_normal = 0x1p-1022;

/// The rows and columns [begin, end) of a matrix.
struct Range {
  Index begin;
  Index end;

  Index size() const { return end - begin; }
  Index last() const { return end - 1; }
};

/// In a problem of this order, anything as small as this is negligible.
inline double negligible_at_order(Index order) { return (static_cast<double>(order) / ulp) * smallest_normal; }

/// Permutes `a` to isolate eigenvalues, and scales the block that remains, which it returns, by powers of two. The
/// `record` gets the factors inside the block, and the one-based partners of the interchanges outside. A NaN that stops
/// the scaling is reported to the core, and there is no result.
std::optional<Range> dgeev_small_gebal(Index n, Matrix<double> a, double* record);

/// Turn the eigenvectors of the balanced matrix into those of the original.
void dgeev_small_gebak_right(Index n, Range block, const double* record, Matrix<double> v);
void dgeev_small_gebak_left(Index n, Range block, const double* record, Matrix<double> v);

/// Reduces the block to Hessenberg form, leaving the reflectors below the subdiagonal and in the n - 1 elements of
/// `tau`. `work` has n elements.
void dgeev_small_gehrd(Index n, Range block, Matrix<double> a, double* tau, double* work);

/// Replaces the reflectors of the reduction, in the lower triangle of `q`, by their product.
void dgeev_small_orghr(Index n, Range block, Matrix<double> q, const double* tau);

/// The eigenvalues of a Hessenberg matrix. Given `z`, it also leaves the real Schur form in `h`, and multiplies `z` by
/// the Schur vectors. Returns 0, or the one-based row at which the iteration failed; the eigenvalues after it are good.
Int dgeev_small_hseqr(Index n, Range block, Matrix<double> h, double* wr, double* wi, std::optional<Matrix<double>> z);

/// Replaces the Schur vectors in `left` and `right` by eigenvectors whose largest component is about 1. `work` has 3 n
/// elements.
void dgeev_small_trevc(Index n, Matrix<const double> t, std::optional<Matrix<double>> left,
                       std::optional<Matrix<double>> right, double* work);

/// (A - shift) x = scale * b for a block A of order 1 or 2.
struct ShiftedSystem {
  Index order;
  Matrix<const double> a;
  bool transposed;
  bool complex;  ///< Otherwise all imaginary parts are zero.
  ComplexD shift;
  double smallest_pivot;  ///< Smaller pivots are raised to this.
  std::array<ComplexD, 2> b;
};

struct ShiftedSolution {
  std::array<ComplexD, 2> x;
  double scale;  ///< At most 1, and such that x does not overflow.
  double bound;  ///< The largest |re| + |im| in x.

  void shrink(double factor) { *this = {{factor * x[0], factor * x[1]}, factor * scale, factor * bound}; }
};

ShiftedSolution dgeev_small_laln2(const ShiftedSystem& system);

/// The rotation that takes (f, g) to (r, 0); its cosine is positive unless |g| is the larger.
Rotation<double> dgeev_small_lartg(double f, double g);

/// The matrix (a b; c d).
struct TwoByTwo {
  double a;
  double b;
  double c;
  double d;
};

/// Rotates a block into its standard form, with c = 0 if its eigenvalues are real, and otherwise a = d and b c < 0.
Rotation<double> standardise(TwoByTwo& block);

/// A reflector I - tau u u^T that takes (alpha, tail) to (beta, 0). u is (1, tail / divisor).
struct Reflector {
  double tau;
  double beta;
  double divisor;
};

/// The reflector for a vector of the given positive length. If that is too small to divide by, the n elements of the
/// tail are magnified first, and `tail_norm` measures them again. One magnification serves even the least denormal.
template <class TailNorm>
Reflector reflector_of(double alpha, double length, Index n, double* tail, TailNorm tail_norm) {
  constexpr double tiny = 0x1p-969;
  const bool magnified = length < tiny;
  if (magnified) {
    scale(n, 1 / tiny, tail);
    alpha *= 1 / tiny;
    length = safe_hypot(alpha, tail_norm());
  }
  const double beta = against_sign_of(alpha, length);
  return {-(alpha - beta) / beta, magnified ? beta * tiny : beta, alpha - beta};
}

}  // namespace ryn::lapack::small
