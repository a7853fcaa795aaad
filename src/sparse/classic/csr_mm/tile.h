// A few neighbouring columns of a dense matrix, one to a lane. The columns of a product or a solve never mix, so a
// kernel is written as if for one of them, and gives the same bits in both layouts and for every width of tile.
#pragma once

#include "common/inline_lambda.h"
#include "common/lane_sum.h"
#include "sparse/classic/range.h"
#include "sparse/classic/variant.h"

namespace ryn::classic::csr_mm {

/// W elements of one row, in registers. `Segment{}` is zero.
template <class T, int W>
struct Segment {
  static constexpr int lanes = std::min(W, lanes_of<T>);
  static constexpr int count = W / lanes;
  using Vector = Vec<T, lanes>;

  std::array<Vector, count> vectors;

  template <class VectorAt>
  RYN_INLINE static Segment generate(VectorAt vector_at) {
    Segment result;
    unrolled<count>([&](auto k) RYN_INLINE_LAMBDA { result.vectors[k] = vector_at(k); });
    return result;
  }

  /// *x in every lane of one vector, to multiply a segment by.
  RYN_INLINE static Vector factor(const T* x) { return Vector::load_broadcast(x); }

  template <class Function>
  RYN_INLINE Segment map(Function function) const {
    return generate([&](int k) RYN_INLINE_LAMBDA { return function(vectors[k]); });
  }

  RYN_INLINE friend Segment operator+(Segment a, Segment b) {
    return generate([&](int k) RYN_INLINE_LAMBDA { return a.vectors[k] + b.vectors[k]; });
  }
  RYN_INLINE friend Segment operator-(Segment a, Segment b) {
    return generate([&](int k) RYN_INLINE_LAMBDA { return a.vectors[k] - b.vectors[k]; });
  }
  RYN_INLINE friend Segment operator*(Vector a, Segment b) {
    return generate([&](int k) RYN_INLINE_LAMBDA { return a * b.vectors[k]; });
  }
  RYN_INLINE friend Segment operator*(T a, Segment b) { return Vector::broadcast(a) * b; }
  RYN_INLINE Segment& operator+=(Segment other) { return *this = *this + other; }
};

/// W columns of a matrix of possibly constant elements. tile[i] loads their part of row i.
template <class Element, Layout L, int W>
class Tile {
 public:
  using Row = Segment<std::remove_const_t<Element>, W>;
  static constexpr Layout layout = L;

  /// A matrix stored by rows is given as its transpose.
  RYN_INLINE Tile(Matrix<Element> stored, Index first_column)
      : stored_(L == Layout::by_rows ? stored.block(first_column, 0) : stored.block(0, first_column)) {}

  Element* data() const { return stored_.data; }

  RYN_INLINE Row operator[](Index i) const {
    return Row::generate([&](int k) RYN_INLINE_LAMBDA { return load(row(i) + k * Row::lanes, Width<Row::lanes>{}); });
  }

  RYN_INLINE void store(Index i, Row values) const {
    unrolled<Row::count>([&](auto k) RYN_INLINE_LAMBDA { ryn::store(row(i) + k * Row::lanes, values.vectors[k]); });
  }

 private:
  RYN_INLINE auto row(Index i) const {
    if constexpr (L == Layout::by_rows) {
      return stored_.column(i);
    } else {
      return stored_.row(i);
    }
  }

  Matrix<Element> stored_;
};

/// Vectors in the widest tile of a kernel that keeps one segment in registers, and of one that keeps two.
inline constexpr int one_live_segment = 4;
inline constexpr int two_live_segments = vector_registers / 4;

/// Columns in the widest tile of a matrix stored by columns. More would contend for the same sets of the cache.
inline constexpr int gathered_columns = 4;

/// The columns that one walk down the sparse matrix serves.
template <class T, Layout L>
struct Strip {
  Range columns;

  /// Covers them with calls of body(first column, width), in tiles of up to `Vectors` vectors.
  template <int Vectors, class Body>
  RYN_INLINE void for_each_tile(Body body) const {
    constexpr int widest = L == Layout::by_rows ? Vectors * lanes_of<T> : gathered_columns;
    Index j = columns.first;
    for (; columns.past - j >= widest; j += widest) body(j, Width<widest>{});
    sweep_rest<widest / 2>(j, columns.past, body);
  }

  template <class Element, int W>
  RYN_INLINE static Tile<Element, L, W> tile(Matrix<Element> stored, Index first_column, Width<W>) {
    return {stored, first_column};
  }
};

/// Covers a range with calls of visit(run), for runs of `length` numbers and a shorter last one.
template <class Visit>
void for_each_run(Range rest, Index length, Visit visit) {
  while (!rest.empty()) {
    const Index past = rest.first + std::min(length, rest.size());
    visit(Range{rest.first, past});
    rest.first = past;
  }
}

/// Calls walk(strip): once for matrices stored by rows, and for every `width` columns of others.
template <class T, class Walk>
void for_each_strip(Layout layout, Range columns, Index width, Walk walk) {
  if (columns.empty()) return;
  if (layout == Layout::by_rows) return walk(Strip<T, Layout::by_rows>{columns});
  for_each_run(columns, width, [&](Range run) { walk(Strip<T, Layout::by_columns>{run}); });
}

/// `sum` plus the segments term(0) to term(n - 1). Each lane gets the bits of `lane_sum<Stage>`.
template <class Stage, class Row, class Term>
RYN_INLINE Row ordered_sum(Row sum, Index n, Term term) {
  using Folding = typename Stage::Folding;
  Index k = 0;
  if (n >= Stage::block) {
    std::array<Row, Folding::size> partial;
    unrolled<Folding::size>([&](auto s) RYN_INLINE_LAMBDA { partial[s] = s == 0 ? sum : Row{}; });
    for (; k < n - n % Stage::block; k += Folding::size) {
      unrolled<Folding::size>([&](auto s) RYN_INLINE_LAMBDA { partial[s] += term(k + s); });
    }
    sum = fold_registers(partial, Folding{});
  }
  for (; k < n; ++k) sum += term(k);
  return sum;
}

}  // namespace ryn::classic::csr_mm
