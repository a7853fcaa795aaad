// The product straight from the caller's matrices: for problems too small to pack, and when there is no memory.
//
// The column form adds multiples of the columns of op(A) to those of C, term by term in the order of k. The dot form
// sums each element of op(A) * op(B) first, and multiplies the sum by alpha.
#include <array>

#include "blas/gemm/gemm.h"
#include "common/lane_sum.h"

namespace ryn::blas {
namespace {

template <class T>
struct Product {
  Index m;
  Index n;
  Index k;
  T alpha;
  Operand<T> a;
  Operand<T> b;
  T beta;
  Matrix<T> c;

  /// The last step of the dot form. A beta of one is multiplied like any other value.
  RYN_INLINE void update(Index i, Index j, T sum) const {
    c(i, j) = is_zero(beta) ? alpha * sum : beta * c(i, j) + alpha * sum;
  }
};

/// Adds `Steps` terms from l on to `Columns` columns from j on, which are read and written once.
template <int Columns, int Steps, class T, class ColumnOfA>
RYN_INLINE void add_terms(const Product<T>& p, Index j, Index l, ColumnOfA column_of_a) {
  std::array<std::array<T, Steps>, Columns> multipliers;
  unrolled<Columns>([&](auto column) {
    unrolled<Steps>([&](auto q) { multipliers[column][q] = p.alpha * p.b(l + q, j + column); });
  });
  sweep<T>(0, p.m, [&](Index i, auto width) {
    std::array<Vec<T, width>, Columns> sums;
    unrolled<Columns>([&](auto column) { sums[column] = load(&p.c(i, j + column), width); });
    unrolled<Steps>([&](auto q) {
      const auto x = load(column_of_a(l + q) + i, width);
      unrolled<Columns>([&](auto column) { sums[column] += multipliers[column][q] * x; });
    });
    unrolled<Columns>([&](auto column) { store(&p.c(i, j + column), sums[column]); });
  });
}

/// The column form, for the columns of op(A) that `column_of_a` gives.
template <int Steps, class T, class ColumnOfA>
RYN_FLATTEN void column_form(const Product<T> p, ColumnOfA column_of_a) {
  if (!is_one(p.beta)) gemm_mscale(p.m, p.n, p.beta, p.c);
  const auto update_columns = [&](Index j, auto columns) {
    const auto add = [&](Index l, auto steps) { add_terms<columns, steps>(p, j, l, column_of_a); };
    Index l = 0;
    for (; l + Steps <= p.k; l += Steps) add(l, Width<Steps>{});
    sweep_rest<Steps / 2>(l, p.k, add);
  };
  constexpr int columns = is_complex<T> ? 1 : 2;
  Index j = 0;
  for (; j + columns <= p.n; j += columns) update_columns(j, Width<columns>{});
  sweep_rest<columns / 2>(j, p.n, update_columns);
}

/// An order of summation: whole groups of `group` terms go to the partial sums l mod `lanes`, which are folded by
/// halves. With a pair stage, two sums then take the terms that remain in turn. What is left is added one by one.
struct Schedule {
  int group;
  int lanes;
  bool pair_stage = false;
};

/// The dot form for the `Rows` x `Columns` elements from (i, j) on, which share their loads. A is transposed.
template <int Rows, int Columns, Schedule Order, class T, class ColumnOfB>
RYN_INLINE void dot_products(const Product<T>& p, Index i, Index j, ColumnOfB column_of_b) {
  const Conjugation<T> conjugate_a(p.a.conjugated());
  const Conjugation<T> conjugate_b(p.b.conjugated());
  const auto terms_of = [&](int element) {
    return [&, x = p.a.stored.column(i + element % Rows), y = column_of_b(j + element / Rows)](Index l, auto width) {
      return conjugate_a(load(x + l, width)) * conjugate_b(load(y + l, width));
    };
  };
  std::array<PartialSums<T, Order.lanes>, Rows * Columns> partial;
  Index grouped = 0;
  for (; grouped + Order.group <= p.k; grouped += Order.group) {
    unrolled<Rows * Columns>(
        [&](auto element) { partial[element].template add<Order.group>(grouped, terms_of(element)); });
  }
  unrolled<Rows * Columns>([&](auto element) {
    const auto terms = terms_of(element);
    const auto& registers = partial[element].sums;
    T sum = fold_halves(registers.size() == 1 ? registers.front() : registers.front() + registers.back());
    Index l = grouped;
    if constexpr (Order.pair_stage) {
      auto pair = PartialSums<T, 2>::starting_at(sum);
      l = pair.add_blocks(l, p.k, terms);
      if (l > grouped) sum = pair.fold(Tree<1>{});
    }
    p.update(i + element % Rows, j + element / Rows, add_in_order(sum, l, p.k, terms));
  });
}

/// Real A^T * B: pairs of columns row by row, and an odd last column four rows at a time.
template <class T>
RYN_FLATTEN void real_dot_form(const Product<T> p) {
  constexpr Schedule long_groups = {16, 2 * lanes_of<T>};
  constexpr Schedule single_vectors = {lanes_of<T>, lanes_of<T>};
  const auto column_of_b = [&](Index j) { return p.b.stored.column(j); };
  Index j = 0;
  for (; j + 2 <= p.n; j += 2) {
    for (Index i = 0; i < p.m; ++i) dot_products<1, 2, long_groups>(p, i, j, column_of_b);
  }
  if (j == p.n) return;
  Index i = 0;
  for (; i + 4 <= p.m; i += 4) dot_products<4, 1, single_vectors>(p, i, j, column_of_b);
  for (; i < p.m; ++i) dot_products<1, 1, long_groups>(p, i, j, column_of_b);
}

/// Real A^T * B^T, with the vectors along the rows of C. Four terms are added together before they join the sum.
template <class T>
RYN_FLATTEN void real_transposed_dot_form(const Product<T> p) {
  sweep<T>(0, p.n, [&](Index j, auto width) {
    for (Index i = 0; i < p.m; ++i) {
      const auto term = [&](Index l) { return p.a.stored(l, i) * load(&p.b.stored(j, l), width); };
      Vec<T, width> sums{};
      Index l = 0;
      for (; l + 4 <= p.k; l += 4) {
        sums += is_single<T> ? (term(l) + term(l + 1)) + (term(l + 2) + term(l + 3))
                             : ((term(l + 3) + term(l + 2)) + term(l + 1)) + term(l);
      }
      for (; l < p.k; ++l) sums += term(l);
      unrolled<width>([&](auto lane) { p.update(i, j + lane, sums[lane]); });
    }
  });
}

/// The complex dot form: rows in pairs, and an odd last row by a schedule of its own.
template <class T, class ColumnOfB>
RYN_FLATTEN void complex_dot_form(const Product<T> p, ColumnOfB column_of_b) {
  constexpr Schedule paired_rows = {2 * lanes_of<T>, lanes_of<T>};
  constexpr Schedule last_row = {8, lanes_of<T>};
  constexpr Schedule last_row_of_ct_and_cc = {8, lanes_of<T>, !is_single<T>};
  for (Index j = 0; j < p.n; ++j) {
    Index i = 0;
    for (; i + 2 <= p.m; i += 2) dot_products<2, 1, paired_rows>(p, i, j, column_of_b);
    if (i == p.m) continue;
    if (last_row_of_ct_and_cc.pair_stage && p.a.conjugated() && p.b.transposed()) {
      dot_products<1, 1, last_row_of_ct_and_cc>(p, i, j, column_of_b);
    } else {
      dot_products<1, 1, last_row>(p, i, j, column_of_b);
    }
  }
}

}  // namespace

template <class T>
void gemm_unblocked(const GemmCall<T>& call) {
  if (call.empty()) return;
  const Product<T> p{*call.m, *call.n, *call.k, *call.alpha, call.op_a(), call.op_b(), *call.beta, call.result()};
  const Matrix<const T> a = p.a.stored;
  const Matrix<const T> b = p.b.stored;
  if (!p.a.transposed()) return column_form<8>(p, [a](Index l) { return a.column(l); });
  if constexpr (is_complex<T>) {
    if (!p.b.transposed()) return complex_dot_form(p, [b](Index j) { return b.column(j); });
    if (!p.a.conjugated() && p.b.conjugated()) return column_form<2>(p, [a](Index l) { return a.row(l); });
    complex_dot_form(p, [b](Index j) { return b.row(j); });
  } else {
    if (!p.b.transposed()) return real_dot_form(p);
    real_transposed_dot_form(p);
  }
}

template void gemm_unblocked(const GemmCall<float>&);
template void gemm_unblocked(const GemmCall<double>&);
template void gemm_unblocked(const GemmCall<ComplexF>&);
template void gemm_unblocked(const GemmCall<ComplexD>&);

}  // namespace ryn::blas
