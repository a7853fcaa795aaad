// The product with a symmetric or Hermitian matrix that is stored as one triangle: each block serves its own block
// row, and then, transposed, the block row of its column.
#include "sparse/ie/bsr_mv_default/walks.h"
#include "sparse/ie/bsr_mv_default/whole_block.h"

namespace ryn::sparse::bsr {
namespace {

/// A diagonal block that is completed from one triangle, seen as the lower one. `Below` and `Above` say on which side
/// of the diagonal the elements are conjugated. The diagonal itself is only if both are: a Hermitian one is used as
/// stored.
template <class T, bool Below, bool Above>
struct CompletedBlock {
  static constexpr bool symmetric = Below == Above;
  static constexpr bool conjugates_diagonal = Below && Above;

  /// The partial sums of a row's terms beyond the diagonal. They are aligned in y, not in x.
  using Stage = std::conditional_t<
      !std::is_same_v<T, ComplexF>, OneByOne,
      std::conditional_t<!symmetric, Tree<2, 1>, std::conditional_t<Above, Tree<1>, InBlocksOf<8, Tree<2, 1>>>>>;
  using UpperTerms = Terms<T, Above, Stage>;

  /// Whether those terms are summed from zero before they reach y.
  static constexpr bool sums_first = by_type<T>(symmetric && !Above, symmetric && !Above, !Above, true);

  /// `own` plus n terms beyond the diagonal. If they go straight into it, the partial sums still follow at the end.
  RYN_INLINE static Single<T> add_upper_terms(Single<T> own, Strided<const T> line, const T* x, Index n, const T* y) {
    if constexpr (sums_first) {
      return own + add_dot<UpperTerms>(Single<T>{}, line, x, n, y);
    } else {
      const Stretch stretch = aligned_stretch<Stage>(y, n);
      own = add_one_by_one<UpperTerms>(own, line, x, 0, stretch.begin);
      if (stretch.empty()) return own;
      own = add_one_by_one<UpperTerms>(own, line, x, stretch.end, n);
      return own + add_stretch<UpperTerms>(Single<T>{}, line, x, stretch);
    }
  }

  /// Column k of the triangle is added to the results after k, and, as row k, to result k.
  template <class Size>
  [[gnu::noinline]] RYN_FLATTEN static void sweep_columns(AnyBlock<T> a, Size n, Diag diag, const T* x, T* y) {
    repeat(n, [&](Index k) RYN_INLINE_LAMBDA {
      auto own = Single<T>::load(y + k);
      const auto factor = Single<T>::load(x + k);
      own = diag == Diag::unit ? own + factor
                               : Terms<T, conjugates_diagonal>::add_product(own, Single<T>::load(&a(k, k)), factor);
      const Index rest = n - k - 1;
      const Strided<const T> line(&a(rest > 0 ? k + 1 : k, k), a.row_step);
      add_multiple<Terms<T, Below>>(line, x + k, rest, y + k + 1);
      store(y + k, add_upper_terms(own, line, x + k + 1, rest, y + k + 1));
    });
  }

  /// Row R of a small block sums its terms first, in double precision if any of them is conjugated.
  template <int R, int N>
  RYN_INLINE static void add_small_row(AnyBlock<T> a, const T* x, T* y) {
    constexpr bool in_double_precision = (Below && R > 0) || (Above && R < N - 1);
    const auto term = [&](auto k) RYN_INLINE_LAMBDA {
      using Arithmetic = Terms<T, (k < R ? Below : k > R ? Above : conjugates_diagonal)>;
      auto product = Arithmetic::product(Single<T>::load(k < R ? &a(R, k) : &a(k, R)), Single<T>::load(x + k));
      if constexpr (in_double_precision) {
        return in_double(product);
      } else {
        return product;
      }
    };
    auto sum = term(constant<0>);
    unrolled<N - 1>([&](auto k) RYN_INLINE_LAMBDA { sum += term(constant<k + 1>); });
    store(y + R, Terms<T, in_double_precision>::add(Single<T>::load(y + R), sum));
  }

  /// y += the block times x.
  template <class Size>
  RYN_INLINE static void add(AnyBlock<T> a, Size n, Diag diag, const T* x, T* y) {
    if constexpr (is_small<Size>) {
      if (diag == Diag::non_unit)
        return unrolled<n>([&](auto r) RYN_INLINE_LAMBDA { add_small_row<r, Size::value>(a, x, y); });
      sweep_columns(a, Index{n}, diag, x, y);
    } else {
      sweep_columns(a, n, diag, x, y);
    }
  }
};

/// Real blocks have no partial sums here, however long their rows.
template <class T, bool Conjugate>
using BlockTerms = Terms<T, Conjugate, std::conditional_t<is_complex<T>, DotStage<T, Conjugate>, OneByOne>>;

template <bool Own, bool Mirrored, Layout Storage, class T, class Size>
[[gnu::noinline]] RYN_FLATTEN void mirror_rows(RangeProduct<T> p, Size n, UsedBlocks used) {
  for (Index i = p.first; i < p.end; ++i) {
    const T* const x = p.x + i * n;
    T* const y = p.y + i * n;
    const bool identity_due = used.for_each_in_row(
        p.a, i, n,
        [&](Index j, const T* block) RYN_INLINE_LAMBDA {
          add_block<BlockTerms<T, Own>, Storage>(block, n, p.x + j * n, y);
          add_block<BlockTerms<T, Mirrored>, transposed(Storage)>(block, n, x, p.y + j * n);
        },
        [&](const T* block) RYN_INLINE_LAMBDA {
          const auto a = AnyBlock<T>::of(block, n, Storage == Layout::column_major);
          if (*used.cut == Uplo::lower) return CompletedBlock<T, Own, Mirrored>::add(a, n, used.diag, x, y);
          CompletedBlock<T, Mirrored, Own>::add(a.transposed(), n, used.diag, x, y);
        });
    if (identity_due) add_identity(n, x, y);
  }
}

template <bool Own, bool Mirrored, class T>
void mirror(const RangeProduct<T>& p, UsedBlocks used) {
  with_shape<T, Own || Mirrored>(p.size, p.by_columns,
                                 [&](auto n, auto layout) { mirror_rows<Own, Mirrored, layout>(p, n, used); });
}

}  // namespace

template <class T>
void add_mirrored(const RangeProduct<T>& p, UsedBlocks used, Conjugation conjugation) {
  if (p.size <= 0) return;
  with_flag(conjugation.own, [&]<class Own>(Own) {
    with_flag(conjugation.mirrored, [&](auto mirrored) { mirror<Own::value, mirrored>(p, used); });
  });
}

template void add_mirrored(const RangeProduct<float>&, UsedBlocks, Conjugation);
template void add_mirrored(const RangeProduct<double>&, UsedBlocks, Conjugation);
template void add_mirrored(const RangeProduct<ComplexF>&, UsedBlocks, Conjugation);
template void add_mirrored(const RangeProduct<ComplexD>&, UsedBlocks, Conjugation);

}  // namespace ryn::sparse::bsr
