// gemv with a transposition. The first row seeds the dot product of each column, and the others form its run. How a
// run is summed depends on the block that its column falls in, so each element type has its own schedule of blocks.
#include "blas/level2/columns.h"
#include "blas/level2/gemv.h"

namespace ryn::blas::level2 {
namespace {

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
    const auto seeds = array_of<W>([&](auto k) { return x_[0] * conj_if<Conjugate>(columns[k][0]); });
    const Run run = laid_out(p_.layout, {1, p_.m}, lead, MainStage::block);
    const auto sums = dot_columns<Conjugate, Sign::plus, MainStage, LaterStages...>(run, columns, x_, seeds);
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
