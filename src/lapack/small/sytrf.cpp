// sytrf: the symmetric indefinite factorisation with Bunch-Kaufman pivoting, unblocked. The lower routine runs down the
// diagonal, and the upper one is its mirror image. All but the rank-2 update is left to the core's BLAS.
#include <cmath>
#include <utility>

#include "common/options.h"
#include "common/sweep.h"
#include "lapack/small/core_blas.h"
#include "ryn/lapack_small.h"

namespace ryn::lapack::small {
namespace {

template <class R>
class BunchKaufman {
 public:
  /// `uplo` is only handed on to the core.
  BunchKaufman(Uplo triangle, const char* uplo, Index n, Matrix<R> a)
      : lower_(triangle == Uplo::lower), step_(lower_ ? 1 : -1), uplo_(uplo), n_(n), a_(a) {}

  /// Returns the position of the first zero column met, or 0.
  Int factorise(Int* ipiv) {
    Int info = 0;
    for (Index k = lower_ ? 0 : n_ - 1; 0 <= k && k < n_; k += step_) {
      const auto [kind, row] = choose_pivot(k);
      if (kind == Kind::pair) {
        interchange(k + step_, row);
        std::swap(a_(k + step_, k), a_(row, k));
        eliminate_pair(k, k + step_);
        ipiv[k] = ipiv[k + step_] = -(row + 1);
        k += step_;
        continue;
      }
      if (kind == Kind::single) {
        interchange(k, row);
        eliminate_single(k);
      } else if (info == 0) {
        info = k + 1;
      }
      ipiv[k] = row + 1;
    }
    return info;
  }

 private:
  /// (1 + sqrt(17)) / 8, which minimises the bound on the growth of the elements.
  static constexpr R alpha = static_cast<R>(0.6403882032022076);

  enum class Kind { zero_column, single, pair };

  struct Pivot {
    Kind kind;
    Index row;
  };

  /// The rows that come after row k, in the direction of the factorisation, are `count` rows from `first` down.
  struct Rows {
    Index first;
    Index count;
  };

  Rows beyond(Index k) const { return lower_ ? Rows{k + 1, n_ - 1 - k} : Rows{0, k}; }

  /// The row of the largest element beyond the diagonal in column k, which has some.
  Index largest_in_column(Index k) const {
    const auto [first, count] = beyond(k);
    return first + core::iamax(count, core::down(a_, first, k));
  }

  /// The largest magnitude off the diagonal in row and column m, from column k on.
  R largest_beside(Index m, Index k) const {
    const Index first = lower_ ? k : m + 1;
    const R in_row = std::abs(a_(m, first + core::iamax(std::abs(m - k), core::across(a_, m, first))));
    if (beyond(m).count == 0) return in_row;
    const R in_column = std::abs(a_(largest_in_column(m), m));
    return in_row > in_column ? in_row : in_column;
  }

  Pivot choose_pivot(Index k) const {
    const R diagonal = std::abs(a_(k, k));
    const Index m = beyond(k).count > 0 ? largest_in_column(k) : k;
    const R in_column = m != k ? std::abs(a_(m, k)) : 0;
    if ((diagonal > in_column ? diagonal : in_column) == 0) return {Kind::zero_column, k};
    if (diagonal >= alpha * in_column) return {Kind::single, k};
    const R rival = largest_beside(m, k);
    if (diagonal >= (alpha * in_column) * (in_column / rival)) return {Kind::single, k};
    return {std::abs(a_(m, m)) >= alpha * rival ? Kind::single : Kind::pair, m};
  }

  /// Exchanges row and column q with the later p, in the part not yet factorised.
  void interchange(Index q, Index p) {
    if (p == q) return;
    const auto [first, count] = beyond(p);
    if (count > 0 || !lower_) core::swap(count, core::down(a_, first, q), core::down(a_, first, p));
    const Index between = std::min(p, q) + 1;
    core::swap(std::abs(p - q) - 1, core::down(a_, between, q), core::across(a_, p, between));
    std::swap(a_(q, q), a_(p, p));
  }

  /// Here and in `interchange`, the upper routine calls the core even with nothing to do.
  void eliminate_single(Index k) {
    const auto [first, count] = beyond(k);
    if (count == 0 && lower_) return;
    const R reciprocal = 1 / a_(k, k);
    core::syr(uplo_, count, -reciprocal, core::down(a_, first, k), a_.block(first, first));
    core::scal(count, reciprocal, core::down(a_, first, k));
  }

  RYN_FLATTEN void eliminate_pair(Index k, Index next) {
    if (beyond(next).count == 0) return;
    const R coupling = a_(next, k);
    const R u = a_(next, next) / coupling;
    const R v = a_(k, k) / coupling;
    const R h = (1 / (v * u - 1)) / coupling;
    R* const first = a_.column(k);
    R* const second = a_.column(next);
    for (Index j = next + step_; 0 <= j && j < n_; j += step_) {
      const R x = h * (u * first[j] - second[j]);
      const R y = h * (v * second[j] - first[j]);
      R* const target = a_.column(j);
      sweep<R>(lower_ ? j : 0, lower_ ? n_ : j + 1, [&](Index i, auto width) {
        store(target + i, (load(target + i, width) - x * load(first + i, width)) - y * load(second + i, width));
      });
      first[j] = x;
      second[j] = y;
    }
  }

  bool lower_;
  Index step_;
  const char* uplo_;
  Index n_;
  Matrix<R> a_;
};

template <class R>
Int sytrf(Uplo triangle, const char* uplo, Index n, Matrix<R> a, Int* ipiv) {
  return n <= 0 ? 0 : BunchKaufman<R>(triangle, uplo, n, a).factorise(ipiv);
}

}  // namespace
}  // namespace ryn::lapack::small

namespace ryn {

namespace small = lapack::small;

#define RYN_ENTRY(name, T, triangle)                                                              \
  RYN_API void name(const char* uplo, const Int* n, T* a, const Int* lda, Int* ipiv, Int* info) { \
    *info = small::sytrf(Uplo::triangle, uplo, *n, Matrix(a, *lda), ipiv);                        \
  }
RYN_ENTRY(ryn_lapack_ps_avx_ssytrf_l_small, float, lower)
RYN_ENTRY(ryn_lapack_ps_avx_dsytrf_l_small, double, lower)
RYN_ENTRY(ryn_lapack_ps_avx_ssytrf_u_small, float, upper)
RYN_ENTRY(ryn_lapack_ps_avx_dsytrf_u_small, double, upper)
#undef RYN_ENTRY

}  // namespace ryn
