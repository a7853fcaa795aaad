// The eigenvectors of a real Schur form T, by substitution through its diagonal blocks, multiplied by the Schur
// vectors. A vector has one part for a real eigenvalue, and a real and an imaginary part for a complex pair. Whenever a
// component threatens to overflow, the whole vector shrinks.
#include "common/vec_math.h"
#include "lapack/small/geev/steps.h"

namespace ryn::lapack::small {
namespace {

RYN_FLATTEN double sum_of_magnitudes(Index n, const double* x) {
  constexpr Index longest_in_order = 6;
  const auto magnitudes = [=](Index i, auto width) { return abs(load(x + i, width)); };
  if (n <= longest_in_order) return add_in_order(0.0, 0, n, magnitudes);
  return lane_sum<SixteenSums<double>, Tree<2, 1>>(n, magnitudes);
}

class Eigenvectors {
 public:
  Eigenvectors(Index n, Matrix<const double> t, double* work)
      : n_(n),
        t_(t),
        column_sums_(work),
        x_(work + n, n),
        floor_(negligible_at_order(n)),
        ceiling_((1 - ulp) / floor_) {
    for (Index j = 0; j < n; ++j) work[j] = sum_of_magnitudes(j, t.column(j));
  }

  void compute_right(Matrix<double> v) {
    for (Index end = n_; end > 0; end = own_.begin) {
      select(block_ending_at(end));
      start_right();
      for (Index j = own_.begin; j > 0; j = block_ending_at(j).begin) substitute_upward(block_ending_at(j));
      transform_back(v, {0, own_.begin});
    }
  }

  void compute_left(Matrix<double> v) {
    for (Index begin = 0; begin < n_; begin = own_.end) {
      select(block_starting_at(begin));
      start_left();
      double largest = 1;
      for (Index j = own_.end; j < n_; j = block_starting_at(j).end) substitute_downward(block_starting_at(j), largest);
      transform_back(v, {own_.end, n_});
    }
  }

 private:
  Range block_ending_at(Index end) const { return {end > 1 && t_(end - 1, end - 2) != 0 ? end - 2 : end - 1, end}; }
  Range block_starting_at(Index j) const { return {j, j + 1 < n_ && t_(j + 1, j) != 0 ? j + 2 : j + 1}; }

  Index parts() const { return own_.size(); }

  // The elements off the diagonal of a complex pair's block.
  double above() const { return t_(own_.begin, own_.last()); }
  double below() const { return t_(own_.last(), own_.begin); }

  /// Turns to the eigenvalue of a block, and starts its vector there with the identity.
  void select(Range block) {
    own_ = block;
    eigenvalue_ = {t_(block.begin, block.begin), 0};
    x_(block.begin, 0) = 1;
    if (parts() == 1) return;
    eigenvalue_.im = std::sqrt(std::abs(below())) * std::sqrt(std::abs(above()));
    x_(block.last(), 1) = 1;
    x_(block.last(), 0) = x_(block.begin, 1) = 0;
  }

  /// The one nonzero element of a part within the eigenvalue's own block.
  double& lead(Index part) const { return x_(own_.begin + part, part); }

  void start_right() {
    if (parts() == 2 && std::abs(above()) >= std::abs(below())) {
      lead(1) = eigenvalue_.im / above();
    } else if (parts() == 2) {
      lead(0) = -eigenvalue_.im / below();
    }
    for (Index part = 0; part < parts(); ++part) {
      for (Index k = 0; k < own_.begin; ++k) x_(k, part) = -lead(part) * t_(k, own_.begin + part);
    }
  }

  void start_left() {
    if (parts() == 2 && std::abs(above()) >= std::abs(below())) {
      lead(0) = eigenvalue_.im / above();
    } else if (parts() == 2) {
      lead(1) = -eigenvalue_.im / below();
    }
    for (Index part = 0; part < parts(); ++part) {
      for (Index k = own_.end; k < n_; ++k) x_(k, part) = -lead(part) * t_(own_.begin + part, k);
    }
  }

  double column_sum(Range block) const { return std::max(column_sums_[block.begin], column_sums_[block.last()]); }

  void shrink(Range rows, double factor) {
    for (Index part = 0; part < parts(); ++part) scale(rows.size(), factor, &x_(rows.begin, part));
  }

  ShiftedSolution solve(Range block, bool transposed) const {
    ShiftedSystem system{.order = block.size(),
                         .a = t_.block(block.begin, block.begin),
                         .transposed = transposed,
                         .complex = parts() == 2,
                         .shift = transposed ? conj(eigenvalue_) : eigenvalue_,
                         .smallest_pivot = std::max(abs1(eigenvalue_) * ulp, floor_)};
    for (Index i = block.begin; i < block.end; ++i)
      system.b[i - block.begin] = {x_(i, 0), system.complex ? x_(i, 1) : 0};
    return dgeev_small_laln2(system);
  }

  /// Enters the solution for a block in the vector, whose `rows` take its scale.
  void enter(Range block, const ShiftedSolution& solution, Range rows) {
    if (solution.scale != 1) shrink(rows, solution.scale);
    for (Index i = block.begin; i < block.end; ++i) {
      x_(i, 0) = solution.x[i - block.begin].re;
      if (parts() == 2) x_(i, 1) = solution.x[i - block.begin].im;
    }
  }

  RYN_FLATTEN void substitute_upward(Range block) {
    ShiftedSolution solution = solve(block, false);
    if (solution.bound > 1 && column_sum(block) > (1 / solution.bound) * ceiling_) solution.shrink(1 / solution.bound);
    enter(block, solution, {0, own_.end});
    for (Index part = 0; part < parts(); ++part) {
      for (Index j = block.begin; j < block.end; ++j) axpy(block.begin, -x_(j, part), t_.column(j), x_.column(part));
    }
  }

  /// `largest` follows the largest magnitude in the vector.
  RYN_FLATTEN void substitute_downward(Range block, double& largest) {
    const Range rows{own_.begin, n_};
    if (column_sum(block) > ceiling_ / largest) shrink(rows, 1 / std::exchange(largest, 1.0));
    for (Index part = 0; part < parts(); ++part) {
      for (Index j = block.begin; j < block.end; ++j) {
        x_(j, part) -= dot<double>(block.begin - own_.end, &t_(own_.end, j), &x_(own_.end, part));
      }
    }
    const ShiftedSolution solution = solve(block, true);
    enter(block, solution, rows);
    for (const ComplexD x : solution.x) largest = std::max({largest, std::abs(x.re), std::abs(x.im)});
  }

  /// Replaces the eigenvalue's own columns of v by v times the vector, whose other components are those `solved`.
  RYN_FLATTEN void transform_back(Matrix<double> v, Range solved) {
    for (Index part = 0; part < parts(); ++part) {
      double* const target = v.column(own_.begin + part);
      scale(n_, lead(part), target);
      for (Index j = solved.begin; j < solved.end; ++j) axpy(n_, x_(j, part), v.column(j), target);
    }
    double largest = 0;
    for (Index i = 0; i < n_; ++i) {
      largest = std::max(largest, std::abs(v(i, own_.begin)) + (parts() == 2 ? std::abs(v(i, own_.last())) : 0));
    }
    for (Index j = own_.begin; j < own_.end; ++j) scale(n_, 1 / largest, v.column(j));
  }

  Index n_;
  Matrix<const double> t_;
  const double* column_sums_;  ///< Of the magnitudes above the diagonal: they bound the growth of the vector.
  Matrix<double> x_;           ///< The vector, a column for each part.
  double floor_;
  double ceiling_;
  Range own_{};  ///< The block of the current eigenvalue.
  ComplexD eigenvalue_{};
};

}  // namespace

void dgeev_small_trevc(Index n, Matrix<const double> t, std::optional<Matrix<double>> left,
                       std::optional<Matrix<double>> right, double* work) {
  Eigenvectors eigenvectors(n, t, work);
  if (right) eigenvectors.compute_right(*right);
  if (left) eigenvectors.compute_left(*left);
}

}  // namespace ryn::lapack::small
