// tpmv: x := op(A) * x in place for a packed triangular A. There is one path, which tests no address. Four columns go
// together: without a transposition each row beside them takes their four products, summed first, in one pass; with
// one, each of the four dot products has a vector of partial sums. The columns left over go one at a time. The three
// kinds of data group the terms of the diagonal blocks, and some the rows beside them, in orders of their own.
#include "blas/level2/packed/triangular.h"
#include "ryn/level2_packed.h"

namespace ryn::blas::level2 {
namespace {

/// x[i] := (((p0 + p1) + p2) + p3) + x[i] for the rows of a run, p[k] being factors[k] * column k, or with the
/// products summed in pairs, (p0 + p1) + (p2 + p3), in a row on its own.
template <bool PairsInOneRow = false, class T, class X>
RYN_FLATTEN void add_block_rows(Run rows, const std::array<const T*, 4>& columns, const std::array<T, 4>& factors,
                                X x) {
  sweep_run(Layout::by_position, rows, x, [&](Index i, auto width) {
    const auto p = array_of<4>([&](auto k) { return factors[k] * load(columns[k] + i, width); });
    const auto xs = load(x + i, width);
    store(x + i,
          PairsInOneRow && width == 1 ? ((p[0] + p[1]) + (p[2] + p[3])) + xs : (((p[0] + p[1]) + p[2]) + p[3]) + xs);
  });
}

/// x[i] := x[i] + t * column[i] over a run.
template <class T, class X>
RYN_FLATTEN void add_column(Run rows, const T* column, T t, X x) {
  sweep_run(Layout::by_position, rows, x,
            [&](Index i, auto width) { store(x + i, load(x + i, width) + t * load(column + i, width)); });
}

/// The sums of four dot products over a run, from their seeds: one vector of partial sums each, folded by halves, and
/// the rows left over one at a time. Columns and x are pointers or views, indexed by the positions of the run.
template <class T, class Column, class X>
RYN_FLATTEN std::array<T, 4> dot_block_rows(Run rows, const std::array<Column, 4>& columns, X x, bool conjugated,
                                            std::array<T, 4> seeds) {
  return with_flag(conjugated, [&](auto conjugate) {
    return dot_columns<decltype(conjugate)::value, Sign::plus, OneVector<T>>(rows, columns, x, seeds);
  });
}

/// The dot product of column j alone: its diagonal term, then the rows beside it from the top.
template <class T, class X>
void dot_single_column(const PackedOperator<T, X>& op, Index j) {
  T s = op.diagonal_term(j, op.x[j]);
  const Run rows = op.a.off_diagonal(j);
  for (Index i = rows.begin; i < rows.end; ++i) s = s + op.at(i, j) * op.x[i];
  op.x[j] = s;
}

/// Complex column j alone: its diagonal term is written after the rows above it and before the rows below it.
template <class T, class X>
void multiply_complex_single_column(const PackedOperator<T, X>& op, Index j) {
  const T t = op.x[j];
  if (!op.upper()) op.x[j] = op.diagonal_term(j, t);
  add_column(op.a.off_diagonal(j), op.a.column(j), t, op.x);
  if (op.upper()) op.x[j] = op.diagonal_term(j, t);
}

/// The block of four columns without a transposition that the real and single complex routines share. The rows beside
/// the block take its four products in one pass. Each row of the block adds its terms from the left: in the upper
/// triangle the diagonal term comes first, and in the lower triangle last. The routines differ in three places:
/// - `PairsInOneRow`: a row on its own below a lower block sums the four products in pairs;
/// - `FirstRowDiagonalLast`: the first row of an upper block adds its diagonal term last;
/// - `LowerBlockFirst`: a lower block writes its own rows, last row first, before the rows below, not after them.
template <class T, class X, bool PairsInOneRow, bool FirstRowDiagonalLast, bool LowerBlockFirst>
struct ColumnBlocks : PackedOperator<T, X> {
  using PackedOperator<T, X>::a;
  using PackedOperator<T, X>::x;

  void multiply_block(Index c) const {
    const auto v = elements_of<4>(x, c);
    const auto columns = this->columns(c);
    const auto p = [&](int r, int s) { return columns[s][c + r] * v[s]; };
    const auto d = [&](int k) { return this->diagonal_term(c + k, v[k]); };
    if (this->upper()) {
      add_block_rows(Run{0, c}, columns, v, x);
      x[c] = FirstRowDiagonalLast ? ((p(0, 1) + p(0, 2)) + p(0, 3)) + d(0) : ((d(0) + p(0, 1)) + p(0, 2)) + p(0, 3);
      x[c + 1] = (d(1) + p(1, 2)) + p(1, 3);
      x[c + 2] = d(2) + p(2, 3);
      x[c + 3] = d(3);
    } else if constexpr (LowerBlockFirst) {
      x[c + 3] = ((p(3, 0) + p(3, 1)) + p(3, 2)) + d(3);
      x[c + 2] = (p(2, 0) + p(2, 1)) + d(2);
      x[c + 1] = p(1, 0) + d(1);
      x[c] = d(0);
      add_block_rows<PairsInOneRow>(Run{c + 4, a.n}, columns, v, x);
    } else {
      add_block_rows<PairsInOneRow>(Run{c + 4, a.n}, columns, v, x);
      x[c] = d(0);
      x[c + 1] = p(1, 0) + d(1);
      x[c + 2] = (p(2, 0) + p(2, 1)) + d(2);
      x[c + 3] = ((p(3, 0) + p(3, 1)) + p(3, 2)) + d(3);
    }
  }
};

/// The real routines. Without a transposition and with unit steps, the first row of an upper block adds its diagonal
/// term last, and in single precision a row on its own below a lower block sums its four products in pairs.
template <class T, class X>
struct RealProduct
    : ColumnBlocks<T, X, is_single<T> && PackedOperator<T, X>::contiguous, PackedOperator<T, X>::contiguous, false> {
  using PackedOperator<T, X>::contiguous;
  using PackedOperator<T, X>::a;
  using PackedOperator<T, X>::x;

  void block(Index c) const { this->op == Op::none ? this->multiply_block(c) : dot_block(c); }
  void single(Index j) const { this->op == Op::none ? multiply_single(j) : dot_single(j); }

  void multiply_single(Index j) const {
    const T t = x[j];
    add_column(a.off_diagonal(j), a.column(j), t, x);
    if (this->diag == Diag::non_unit) x[j] = t * a(j, j);
  }

  /// The four dot products start from the terms of the diagonal block.
  void dot_block(Index c) const {
    const auto v = elements_of<4>(x, c);
    const auto columns = this->columns(c);
    const auto p = [&](int r, int k) { return columns[k][c + r] * v[r]; };
    const auto d = [&](int k) { return this->diagonal_term(c + k, v[k]); };
    std::array<T, 4> seeds;
    if (!this->upper()) {
      seeds = {((d(0) + p(1, 0)) + p(2, 0)) + p(3, 0), (d(1) + p(2, 1)) + p(3, 1), d(2) + p(3, 2), d(3)};
    } else if (this->diag == Diag::non_unit) {
      seeds =
          contiguous
              ? std::array{d(0), d(1) + p(0, 1), (d(2) + p(1, 2)) + p(0, 2), ((p(1, 3) + p(2, 3)) + d(3)) + p(0, 3)}
              : std::array{d(0), d(1) + p(0, 1), (p(0, 2) + p(1, 2)) + d(2), ((p(0, 3) + p(1, 3)) + p(2, 3)) + d(3)};
    } else {
      seeds =
          contiguous
              ? std::array{d(0), d(1) + p(0, 1), (d(2) + p(1, 2)) + p(0, 2), ((d(3) + p(1, 3)) + p(2, 3)) + p(0, 3)}
              : std::array{d(0), d(1) + p(0, 1), (d(2) + p(0, 2)) + p(1, 2), ((d(3) + p(0, 3)) + p(1, 3)) + p(2, 3)};
    }
    const Run rows = this->upper() ? Run{0, c} : Run{c + 4, a.n};
    const auto sums = dot_columns<false, Sign::plus, OneVector<T>>(rows, columns, x, seeds);
    unrolled<4>([&](auto k) { x[c + k] = sums[k]; });
  }

  void dot_single(Index j) const { dot_single_column(*this, j); }
};

/// The single complex routine. With other steps than 1 the upper triangle goes by pairs of columns, so that an upper
/// block, whose first row adds its diagonal term last, comes only with unit steps; a lower block writes its own rows
/// before the rows below. The transposed upper triangle walks the rows above a block upwards, and with unit steps adds
/// the terms of the block last.
template <class X>
struct SingleComplexProduct : ColumnBlocks<ComplexF, X, false, true, true> {
  using T = ComplexF;
  using PackedOperator<T, X>::contiguous;
  using PackedOperator<T, X>::a;
  using PackedOperator<T, X>::x;

  void run() const {
    if (this->op != Op::none || !this->upper() || contiguous) {
      return visit_in_blocks(a.n, acts_as_upper(a.uplo, this->op), false, *this);
    }
    const Index n4 = round_down(a.n, 4);
    for (Index j = 0; j < n4; j += 2) multiply_pair(j);
    for (Index j = n4; j < a.n; ++j) multiply_single(j);
  }

  void block(Index c) const { this->op == Op::none ? this->multiply_block(c) : dot_block(c); }
  void single(Index j) const { this->op == Op::none ? multiply_single(j) : dot_single(j); }

  void multiply_pair(Index j) const {
    const T* c0 = a.column(j);
    const T* c1 = a.column(j + 1);
    const T v0 = x[j];
    const T v1 = x[j + 1];
    for (Index i = 0; i < j; ++i) x[i] = (c0[i] * v0 + c1[i] * v1) + x[i];
    x[j] = this->diagonal_term(j, v0) + c1[j] * v1;
    x[j + 1] = this->diagonal_term(j + 1, v1);
  }

  void multiply_single(Index j) const { multiply_complex_single_column(*this, j); }

  void dot_block(Index c) const {
    const auto v = elements_of<4>(x, c);
    const auto columns = this->columns(c);
    // The term of row c + q in the dot product of column c + k.
    const auto p = [&](int q, int k) { return this->at(c + q, c + k) * v[q]; };
    const auto d = [&](int k) { return this->diagonal_term(c + k, v[k]); };
    const bool conjugated = this->conjugated();
    if (!this->upper()) {
      const std::array seeds = {((d(0) + p(1, 0)) + p(2, 0)) + p(3, 0), (d(1) + p(2, 1)) + p(3, 1), d(2) + p(3, 2),
                                d(3)};
      const auto sums = dot_block_rows(Run{c + 4, a.n}, columns, x, conjugated, seeds);
      unrolled<4>([&](auto k) { x[c + k] = sums[k]; });
    } else if (!contiguous) {
      const bool unit = this->diag == Diag::unit;
      const std::array seeds = {d(0), unit ? d(1) + p(0, 1) : p(0, 1) + d(1),
                                unit ? (d(2) + p(0, 2)) + p(1, 2) : (p(0, 2) + p(1, 2)) + d(2),
                                unit ? ((d(3) + p(0, 3)) + p(1, 3)) + p(2, 3) : ((p(0, 3) + p(1, 3)) + p(2, 3)) + d(3)};
      const auto upwards = array_of<4>([&](auto k) { return backwards_from(columns[k], c - 1); });
      const auto sums = dot_block_rows(Run{0, c}, upwards, backwards_from(x, c - 1), conjugated, seeds);
      unrolled<4>([&](auto k) { x[c + k] = sums[k]; });
    } else {
      const auto l = dot_block_rows(Run{0, c}, columns, x, conjugated, std::array<T, 4>{});
      T last;
      if (this->diag == Diag::unit) {
        last = ((d(3) + p(1, 3)) + p(2, 3)) + p(0, 3);
      } else if (conjugated) {
        last = (d(3) + (p(1, 3) + p(2, 3))) + p(0, 3);
      } else {
        last = (d(3) + p(1, 3)) + (p(0, 3) + p(2, 3));
      }
      x[c] = d(0) + l[0];
      x[c + 1] = (d(1) + l[1]) + p(0, 1);
      x[c + 2] = ((d(2) + p(1, 2)) + l[2]) + p(0, 2);
      x[c + 3] = last + l[3];
    }
  }

  /// A single column has at most two rows besides its diagonal, which the strided upper triangle takes upwards.
  void dot_single(Index j) const {
    if (!this->upper() || contiguous) return dot_single_column(*this, j);
    T s = this->diagonal_term(j, x[j]);
    const Run rows = a.off_diagonal(j);
    for (Index i = rows.end - 1; i >= rows.begin; --i) s = s + this->at(i, j) * x[i];
    x[j] = s;
  }
};

/// The double complex routine: the same organisation for every increment, and the rows beside a transposed block in
/// pairs.
template <class X>
struct DoubleComplexProduct : PackedOperator<ComplexD, X> {
  using T = ComplexD;
  using PackedOperator<T, X>::a;
  using PackedOperator<T, X>::x;

  void block(Index c) const { this->op == Op::none ? multiply_block(c) : dot_block(c); }
  void single(Index j) const { this->op == Op::none ? multiply_single(j) : dot_single(j); }

  /// Row k of the diagonal block times the values v, from column `first` to column `last`.
  T block_row(Index c, int k, int first, int last, const std::array<T, 4>& v) const {
    T sum = k == first ? this->diagonal_term(c + k, v[k]) : a(c + k, c + first) * v[first];
    for (int l = first + 1; l <= last; ++l)
      sum = sum + (l == k ? this->diagonal_term(c + k, v[k]) : a(c + k, c + l) * v[l]);
    return sum;
  }

  void multiply_block(Index c) const {
    const auto v = elements_of<4>(x, c);
    const auto columns = this->columns(c);
    if (this->upper()) {
      add_block_rows(Run{0, c}, columns, v, x);
      for (int k = 0; k < 4; ++k) x[c + k] = block_row(c, k, k, 3, v);
    } else {
      for (int k = 0; k < 4; ++k) x[c + k] = block_row(c, k, 0, k, v);
      add_block_rows(Run{c + 4, a.n}, columns, v, x);
    }
  }

  void multiply_single(Index j) const { multiply_complex_single_column(*this, j); }

  /// Column k of the diagonal block dotted with the values v, from row `first` to row `last`.
  T block_column(Index c, int k, int first, int last, const std::array<T, 4>& v) const {
    const auto term = [&](int l) { return l == k ? this->diagonal_term(c + k, v[k]) : this->at(c + l, c + k) * v[l]; };
    T sum = term(first);
    for (int l = first + 1; l <= last; ++l) sum = sum + term(l);
    return sum;
  }

  void dot_block(Index c) const {
    const auto v = elements_of<4>(x, c);
    const bool upper = this->upper();
    const auto seeds =
        array_of<4>([&](auto k) { return upper ? block_column(c, k, 0, k, v) : block_column(c, k, k, 3, v); });
    const Run rows = upper ? Run{0, c} : Run{c + 4, a.n};
    const auto sums = dot_block_rows(rows, this->columns(c), x, this->conjugated(), seeds);
    unrolled<4>([&](auto k) { x[c + k] = sums[k]; });
  }

  void dot_single(Index j) const { dot_single_column(*this, j); }
};

template <class T, class X>
void tpmv(PackedOperator<T, X> op) {
  const bool forward = acts_as_upper(op.a.uplo, op.op);
  if constexpr (!is_complex<T>) {
    visit_in_blocks(op.a.n, forward, false, RealProduct<T, X>{{op}});
  } else if constexpr (is_single<T>) {
    SingleComplexProduct<X>{{op}}.run();
  } else {
    visit_in_blocks(op.a.n, forward, false, DoubleComplexProduct<X>{op});
  }
}

template <class T>
void tpmv(char uplo, char trans, char diag, Index n, const T* ap, T* x, Int incx) {
  with_packed_operator(uplo, trans, diag, n, ap, x, incx, [](auto op) { tpmv(op); });
}

}  // namespace
}  // namespace ryn::blas::level2

namespace ryn {

RYN_PACKED_TRIANGULAR_ENTRY(ryn_blas_avx_stpmv, float, tpmv)
RYN_PACKED_TRIANGULAR_ENTRY(ryn_blas_avx_dtpmv, double, tpmv)
RYN_PACKED_TRIANGULAR_ENTRY(ryn_blas_avx_ctpmv, ComplexF, tpmv)
RYN_PACKED_TRIANGULAR_ENTRY(ryn_blas_avx_ztpmv, ComplexD, tpmv)

}  // namespace ryn
