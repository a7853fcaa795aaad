// gemv with a transposition. The first row seeds the dot product of each column, and the others form its run. How a
// run is summed depends on the block that its column falls in, so each element type has its own schedule of blocks.
#include "blas/level2/columns.h"
#include "blas/level2/gemv.h"

namespace ryn::blas::level2 {
namespace {

/// `v` with one of its lanes taken from `other`.
template <int Lane, class T, int N>
RYN_INLINE Vec<T, N> with_lane(Vec<T, N> v, Vec<T, N> other) {
  return [&]<int... K>(std::integer_sequence<int, K...>) { return shuffle<(K == Lane ? N + K : K)...>(v, other); }
  (std::make_integer_sequence<int, N>{});
}

/// The sums that one accumulator makes of the seeds and the rows 1 to `last`, a whole number of vectors, but with loads
/// that start at row 0, where columns are usually aligned. That moves every partial sum up by one lane, cyclically,
/// which a fold by halves does not notice.
template <bool Conjugate, class T, std::size_t W, class X>
RYN_INLINE std::array<T, W> rotated_sums(std::array<const T*, W> columns, X x, std::array<T, W> seeds, Index last) {
  constexpr Width<lanes_of<T>> full;
  const auto terms = [&](int k, Index i, auto width) {
    return dot_term<Conjugate>(load(columns[k] + i, width), load(x + i, width));
  };
  auto lanes = array_of<W>([&](auto k) {
    return with_lane<1>(Vec<T>{}, Vec<T>::broadcast(seeds[k])) + with_lane<0>(terms(k, 0, full), Vec<T>{});
  });
  for (Index i = full; i < last; i += full) unrolled<W>([&](auto k) { lanes[k] += terms(k, i, full); });
  return array_of<W>([&](auto k) { return fold_halves(lanes[k] + Vec<T>::first_lane(terms(k, last, Width<1>{})[0])); });
}

/// Works through the columns of a product from left to right. X is the type of its x, a pointer or a view.
template <class T, bool Conjugate, class X>
class ColumnDots {
 public:
  ColumnDots(const Product<T>& product, X x) : p_(product), x_(x) {}

  void run() {
    if constexpr (!is_complex<T>) {
      run_real();
    } else if constexpr (is_single<T>) {
      run_single_complex();
    } else {
      run_double_complex();
    }
  }

 private:
  void run_real() {
    const bool ordinary = p_.layout == Layout::by_address;
    const bool short_stage = ordinary && !is_single<T>;
    while (left() >= 4) take<4, OneVector<T>>(column(3));
    if (left() >= 2 && p_.y.contiguous() && !(ordinary && is_single<T>)) {
      const T* const lead = x_or_column(p_.x.contiguous(), 1);
      take_one<InBlocksOf<16, TwoVectors<T>>>(lead, short_stage);
      take_one<InBlocksOf<16, OneVector<T>>>(lead, short_stage);
    }
    while (left() >= 1) take_one<SixteenLanes<T>>(x_or_column(p_.x.contiguous(), 0), short_stage);
  }

  void run_single_complex() {
    using EightRows = InBlocksOf<8, OneVector<T>>;
    const bool unit = p_.contiguous();
    while (unit && left() >= 4) take<4, OneVector<T>>(column(3));
    while (left() >= 2) take<2, EightRows>(x_or_column(unit, 1));
    if (left() == 1) take<1, EightRows>(x_or_column(unit, 0));
  }

  void run_double_complex() {
    using FourRows = InBlocksOf<4, OneVector<T>>;
    const bool unit = p_.contiguous();
    const bool unit_transpose = unit && !Conjugate;
    while (unit_transpose && left() >= 4) take<4, OneVector<T>>(column(3));
    // Two pairs at once: the columns that lead them lie a multiple of 32 bytes apart, and so have the same peel.
    while (left() >= 4) take<4, FourRows>(column(1));
    if (left() >= 2) take<2, FourRows>(x_or_column(unit_transpose, 1));
    const bool short_stage = p_.layout == Layout::by_address ? !unit_transpose : Conjugate && !unit;
    if (left() == 1) take_one<InBlocksOf<8, OneVector<T>>>(x_or_column(unit, 0), short_stage);
  }

  /// Finishes the next W elements of y.
  template <int W, class MainStage, class... LaterStages>
  RYN_FLATTEN void take(const T* lead) {
    const auto columns = columns_of<W>(p_.a, next_);
    auto sums = array_of<W>([&](auto k) { return x_[0] * conj_if<Conjugate>(columns[k][0]); });
    Run run = laid_out(p_.layout, {1, p_.m}, lead, MainStage::block);
    if constexpr (W >= 4 && std::is_pointer_v<X>) {
      if (p_.layout == Layout::by_position && run.size() >= MainStage::block) {
        const Index last = round_down<Index>(run.size(), MainStage::block);
        sums = rotated_sums<Conjugate>(columns, x_, sums, last);
        run.begin = last + 1;
      }
    }
    sums = dot_columns<Conjugate, Sign::plus, MainStage, LaterStages...>(run, columns, x_, sums);
    unrolled<W>([&](auto k) { p_.y[next_ + k] += p_.alpha * sums[k]; });
    next_ += W;
  }

  /// Finishes one element. With `short_stage`, the rows left by the main stage go by single vectors before the tail.
  template <class MainStage>
  void take_one(const T* lead, bool short_stage) {
    if constexpr (!is_single<T>) {
      if (short_stage) return take<1, MainStage, OneVector<T>>(lead);
    }
    take<1, MainStage>(lead);
  }

  Index left() const { return p_.n - next_; }
  const T* column(Index k) const { return p_.a.column(next_ + k); }
  const T* x_or_column(bool x_leads, Index k) const { return x_leads ? p_.x.data : column(k); }

  const Product<T> p_;
  const X x_;
  Index next_ = 0;
};

template <bool Conjugate, class T>
void add_dots(const Product<T>& product) {
  with_views([&](auto x) { ColumnDots<T, Conjugate, decltype(x)>(product, x).run(); }, product.x);
}

}  // namespace

template <class T>
void add_transposed_product(Op op, const Product<T>& product) {
  if (op == Op::conj_transpose) return add_dots<is_complex<T>>(product);
  add_dots<false>(product);
}

template void add_transposed_product(Op, const Product<float>&);
template void add_transposed_product(Op, const Product<double>&);
template void add_transposed_product(Op, const Product<ComplexF>&);
template void add_transposed_product(Op, const Product<ComplexD>&);

}  // namespace ryn::blas::level2
