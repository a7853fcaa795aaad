// The real Schur form of a Hessenberg matrix, by the double-shift QR iteration. Blocks of order 1 or 2 split off at the
// bottom of the active block, whose rows run from `top` to `bottom`, both included.
#include "lapack/small/geev/steps.h"

namespace ryn::lapack::small {
namespace {

template <int Order>
using Bulge = std::array<double, Order>;

/// The length of a vector whose last two elements are not both zero. It is taken relative to the larger of them unless
/// the first element outweighs both; squares that have underflowed cannot tell that.
double length_of(const Bulge<3>& v) {
  const double head = std::abs(v[0]);
  double larger = std::abs(v[1]);
  double smaller = std::abs(v[2]);
  if (!(larger >= smaller)) std::swap(larger, smaller);
  const double tail = (smaller / larger) * (smaller / larger) + 1;
  const bool underflowed = head * head == 0 && head < larger;
  if (head * head >= (larger * larger) * tail && !underflowed) {
    return head * std::sqrt((larger / head) * (larger / head) * tail + 1);
  }
  return larger * std::sqrt((head / larger) * (head / larger) + tail);
}

/// Replaces v by beta and the tail of its reflector. Returns tau.
double generate_reflector(Bulge<3>& v) {
  if (v[1] == 0 && v[2] == 0) return 0;
  const Reflector reflector = reflector_of(v[0], length_of(v), 2, &v[1], [&] { return safe_hypot(v[1], v[2]); });
  const double reciprocal = 1 / reflector.divisor;
  v = {reflector.beta, v[1] * reciprocal, v[2] * reciprocal};
  return reflector.tau;
}

double generate_reflector(Bulge<2>& v) {
  if (v[1] == 0) return 0;
  const Reflector reflector = reflector_of(v[0], safe_hypot(v[0], v[1]), 1, &v[1], [&] { return v[1]; });
  v = {reflector.beta, v[1] / reflector.divisor};
  return reflector.tau;
}

/// Applies a reflector to the elements `range` of the rows or columns line(0) to line(Order - 1).
template <int Order, class Line>
RYN_FLATTEN void reflect(Bulge<Order> v, double tau, Range range, Line line) {
  v[0] = 1;
  along(line(0), range.size(), [&](Index i, auto width) {
    const auto place = [&](Index k) { return line(k) + (range.begin + i); };
    auto sum = load(place(0), width);
    unrolled<Order - 1>([&](auto k) { sum += v[k + 1] * load(place(k + 1), width); });
    unrolled<Order>([&](auto k) { store(place(k), load(place(k), width) - (tau * v[k]) * sum); });
  });
}

/// A shift re + i im, to be used together with its conjugate: an eigenvalue of the block, if real the one nearer to d.
ComplexD shift_from(TwoByTwo block) {
  const double size = ((std::abs(block.b) + std::abs(block.c)) + std::abs(block.a)) + std::abs(block.d);
  if (size == 0) return {};
  const auto [a, b, c, d] = TwoByTwo{block.a / size, block.b / size, block.c / size, block.d / size};
  const double mean = (a + d) * 0.5;
  const double determinant = (a - mean) * (d - mean) - b * c;
  const double root = std::sqrt(std::abs(determinant));
  if (determinant >= 0) return {mean * size, root * size};
  const bool upper_is_nearer = std::abs((mean - root) - d) >= std::abs((mean + root) - d);
  return {(upper_is_nearer ? mean + root : mean - root) * size, 0};
}

class QrIteration {
 public:
  QrIteration(Index n, Range block, Matrix<double> h, std::optional<Matrix<double>> z)
      : n_(n), block_(block), h_(h), z_(z), floor_(negligible_at_order(block.size())) {}

  Int dgeev_small_lahqr(double* wr, double* wi) {
    // The sweeps read the two diagonals below the subdiagonal.
    for (Index j = block_.begin; j < block_.end; ++j) {
      for (Index i = j + 2; i < std::min(j + 4, block_.end); ++i) h_(i, j) = 0;
    }
    for (bottom_ = block_.last(); bottom_ >= block_.begin; bottom_ = top_ - 1) {
      if (!iterate_until_split()) return bottom_ + 1;
      if (top_ == bottom_) {
        wi[top_] = 0;
      } else {
        standardise_pair();
        const bool real = h_(bottom_, top_) == 0;
        wi[top_] = real ? 0 : std::sqrt(size(top_, bottom_)) * std::sqrt(size(bottom_, top_));
        wi[bottom_] = real ? 0 : -wi[top_];
      }
      for (Index i = top_; i <= bottom_; ++i) wr[i] = h_(i, i);
    }
    return 0;
  }

 private:
  double size(Index i, Index j) const { return std::abs(h_(i, j)); }

  /// The rows and columns of H that are kept up to date: all for the Schur form, otherwise the active block.
  Range reach() const { return z_ ? Range{0, n_} : Range{top_, bottom_ + 1}; }

  bool iterate_until_split() {
    const Index most_passes = 30 * std::max<Index>(10, block_.size()) + 1;
    top_ = block_.begin;
    for (Index pass = 0; pass < most_passes; ++pass) {
      Index k = bottom_;
      while (k > top_ && !splits_above(k)) --k;
      top_ = k;
      if (top_ > block_.begin) h_(top_, top_ - 1) = 0;
      if (top_ >= bottom_ - 1) return true;
      dgeev_small_qr_sweep(shift_from(shift_block(pass)));
    }
    return false;
  }

  /// Whether the subdiagonal element of row k is negligible, by the test of Ahues and Tisseur.
  bool splits_above(Index k) const {
    const double below = size(k, k - 1);
    if (below <= floor_) return true;
    double neighbours = size(k - 1, k - 1) + size(k, k);
    if (neighbours == 0) {
      if (k - 2 >= block_.begin) neighbours += size(k - 1, k - 2);
      if (k + 1 < block_.end) neighbours += size(k + 1, k);
    }
    if (!(below <= ulp * neighbours)) return false;
    const auto [off_small, off_large] = std::minmax({below, size(k - 1, k)});
    const auto [on_small, on_large] = std::minmax({size(k, k), std::abs(h_(k - 1, k - 1) - h_(k, k))});
    const double sum = off_large + on_large;
    return off_small * (off_large / sum) <= std::max(floor_, (ulp * on_small) * (on_large / sum));
  }

  /// The trailing block, or on two of the passes an arbitrary one that breaks cycles.
  TwoByTwo shift_block(Index pass) const {
    const auto exceptional = [](double s, double diagonal) {
      return TwoByTwo{s * 0.75 + diagonal, s * -0.4375, s, s * 0.75 + diagonal};
    };
    if (pass == 10) return exceptional(size(top_ + 1, top_) + size(top_ + 2, top_ + 1), h_(top_, top_));
    if (pass == 20)
      return exceptional(size(bottom_, bottom_ - 1) + size(bottom_ - 1, bottom_ - 2), h_(bottom_, bottom_));
    return block_at(bottom_ - 1);
  }

  TwoByTwo block_at(Index k) const { return {h_(k, k), h_(k, k + 1), h_(k + 1, k), h_(k + 1, k + 1)}; }

  /// The direction of the first column of (H - shift)(H - conj(shift)), were the block to start at row m.
  Bulge<3> bulge_at(Index m, ComplexD shift) const {
    const double gap = h_(m, m) - shift.re;
    const double s = std::abs(gap) + shift.im + size(m + 1, m);
    const double below = h_(m + 1, m) / s;
    const Bulge<3> v{(gap * (gap / s) + shift.im * (shift.im / s)) + below * h_(m, m + 1),
                     below * ((gap - shift.re) + h_(m + 1, m + 1)), below * h_(m + 2, m + 1)};
    const double sum = (std::abs(v[0]) + std::abs(v[1])) + std::abs(v[2]);
    return {v[0] / sum, v[1] / sum, v[2] / sum};
  }

  /// Whether a sweep that starts at row m with the bulge v spills only a negligible amount into column m - 1.
  bool can_start_at(Index m, const Bulge<3>& v) const {
    const double diagonal = (size(m - 1, m - 1) + size(m, m)) + size(m + 1, m + 1);
    return size(m, m - 1) * (std::abs(v[1]) + std::abs(v[2])) <= diagonal * ulp * std::abs(v[0]);
  }

  /// Starts a bulge as low as it can, and chases it off the bottom.
  void dgeev_small_qr_sweep(ComplexD shift) {
    Index start = bottom_ - 2;
    Bulge<3> v = bulge_at(start, shift);
    while (start > top_ && !can_start_at(start, v)) v = bulge_at(--start, shift);
    const double tau = generate_reflector(v);
    if (start > top_) h_(start, start - 1) *= 1 - tau;
    transform<3>(start, v, tau);
    for (Index k = start + 1; k < bottom_ - 1; ++k) chase<3>(k);
    chase<2>(bottom_ - 1);
  }

  /// Clears column k - 1 below row k, which moves the bulge on by one.
  template <int Order>
  void chase(Index k) {
    Bulge<Order> v;
    unrolled<Order>([&](auto i) { v[i] = std::exchange(h_(k + i, k - 1), 0.0); });
    const double tau = generate_reflector(v);
    h_(k, k - 1) = v[0];
    transform<Order>(k, v, tau);
  }

  template <int Order>
  void transform(Index k, Bulge<Order> v, double tau) {
    const auto columns_of = [k](Matrix<double> a) { return [=](Index j) { return a.column(k + j); }; };
    reflect<Order>(v, tau, {k, reach().end}, [h = h_, k](Index i) { return h.row(k + i); });
    reflect<Order>(v, tau, {reach().begin, std::min(k + 3, bottom_) + 1}, columns_of(h_));
    if (z_) reflect<Order>(v, tau, block_, columns_of(*z_));
  }

  void standardise_pair() {
    TwoByTwo pair = block_at(top_);
    const Rotation<double> rotation = standardise(pair);
    h_(top_, top_) = pair.a;
    h_(top_, bottom_) = pair.b;
    h_(bottom_, top_) = pair.c;
    h_(bottom_, bottom_) = pair.d;
    if (!z_) return;
    if (const Index next = bottom_ + 1; next < n_)
      rotate(n_ - next, h_.row(top_) + next, h_.row(bottom_) + next, rotation);
    rotate(top_, h_.column(top_), h_.column(bottom_), rotation);
    rotate(block_.size(), &(*z_)(block_.begin, top_), &(*z_)(block_.begin, bottom_), rotation);
  }

  Index n_;
  Range block_;
  Matrix<double> h_;
  std::optional<Matrix<double>> z_;
  double floor_;
  Index top_ = 0;
  Index bottom_ = 0;
};

}  // namespace

Int dgeev_small_hseqr(Index n, Range block, Matrix<double> h, double* wr, double* wi, std::optional<Matrix<double>> z) {
  const bool triangular = block.size() == 1;
  for (Index i = 0; i < n; ++i) {
    if (triangular || i < block.begin || i >= block.end) {
      wr[i] = h(i, i);
      wi[i] = 0;
    }
  }
  if (triangular) return 0;
  const Int info = QrIteration(n, block, h, z).dgeev_small_lahqr(wr, wi);
  if (z || info != 0) {
    for (Index j = 0; j + 2 < n; ++j) std::fill(h.column(j) + j + 2, h.column(j) + n, 0.0);
  }
  return info;
}

}  // namespace ryn::lapack::small
