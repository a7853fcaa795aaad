// The walks over a range of block rows among which the default product chooses.
#pragma once

#include <optional>

#include "common/options.h"
#include "sparse/ie/bsr/blocks.h"
#include "sparse/ie/scaling.h"
#include "sparse/ie/selection.h"

namespace ryn::sparse::bsr {

/// The operands of one call.
template <class T>
struct RangeProduct {
  Index first;
  Index end;
  BsrMatrix<T> a;
  Index size;
  bool by_columns;
  Scaling<T> scaling;
  const T* x;
  T* y;
};

/// What a descriptor takes of the stored blocks. Nothing else is read.
struct UsedBlocks {
  Selection whole;
  std::optional<Uplo> cut;  ///< The triangle of each diagonal block, if those are not among the whole ones.
  Diag diag;

  /// Calls on_whole(block column, elements) and on_cut(elements) in storage order. Returns whether the identity block
  /// is still due: a cut block brings its own unit diagonal.
  template <class T, class OnWhole, class OnCut>
  RYN_INLINE bool for_each_in_row(BsrMatrix<T> a, Index i, Index size, OnWhole on_whole, OnCut on_cut) const {
    bool identity_due = diag == Diag::unit;
    a.for_each_in_row(i, size, [&](Index j, const T* block) RYN_INLINE_LAMBDA {
      if (static_cast<std::uint32_t>(j - i) - whole.first <= whole.span) {
        on_whole(j, block);
      } else if (j == i && cut) {
        on_cut(block);
        identity_due = false;
      }
    });
    return identity_due;
  }
};

/// Which of the two places of a stored element take its conjugate.
struct Conjugation {
  bool own;
  bool mirrored;
};

/// How the two conjugated products of a block of size 2 reach y.
enum class ConjugatedPair { summed_first, one_by_one };

/// y := alpha * A * x + beta * y on the range.
template <class T>
Status multiply_by_row_sums(const RangeProduct<T>& p, UsedBlocks used);

/// Adds the range's share of the product with the transpose, or its conjugate, into y.
template <class T>
void add_transposed(const RangeProduct<T>& p, UsedBlocks used, bool conjugate,
                    ConjugatedPair pair = ConjugatedPair::summed_first);

/// Adds the range's share of the product with a matrix that is stored as one triangle, which `used` must cut.
template <class T>
void add_mirrored(const RangeProduct<T>& p, UsedBlocks used, Conjugation conjugation);

/// y := alpha * op(D) * x + beta * y on the range, for the diagonal elements or the diagonal blocks.
template <class T>
void multiply_by_diagonal(const RangeProduct<T>& p, bool conjugate);

template <class T>
void multiply_by_block_diagonal(const RangeProduct<T>& p, Operation operation);

}  // namespace ryn::sparse::bsr
