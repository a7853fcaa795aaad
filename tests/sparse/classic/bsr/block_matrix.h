// The block kernels in tables, and square block matrices to call them with.
#pragma once

#include <functional>

#include "ryn/spblas/bsr.h"
#include "sparse/classic/kernel_table.h"

namespace ryn::test {

struct BlockKernel {
  std::string_view name;
  void (*address)();

  bool is(std::string_view word) const { return name.find(word) != std::string_view::npos; }
  Int base() const { return is("cspblas") || is("bsr0") ? 0 : 1; }

  template <class Routine>
  Routine* as() const {
    return reinterpret_cast<Routine*>(address);
  }
};

#define RYN_KERNEL(name) {#name, reinterpret_cast<void (*)()>(name)},
inline const BlockKernel block_kernels[] = {
#include "ryn/spblas/bsr/diagonal_mm.def"
#include "ryn/spblas/bsr/gauss.def"
#include "ryn/spblas/bsr/general_mm.def"
#include "ryn/spblas/bsr/general_mv.def"
#include "ryn/spblas/bsr/invdiag.def"
#include "ryn/spblas/bsr/skew_mm.def"
#include "ryn/spblas/bsr/symmetric_mm.def"
#include "ryn/spblas/bsr/symmetric_mv.def"
#include "ryn/spblas/bsr/triangular_mm.def"
};
#undef RYN_KERNEL

/// Calls check(kernel, lb) for each order, and each kernel of element type T with `word` in its name.
template <class T>
void for_each_case(std::string_view word, const std::vector<Int>& orders,
                   const std::function<void(const BlockKernel&, Int)>& check) {
  int found = 0;
  for (const BlockKernel& kernel : block_kernels) {
    if (!kernel.is(word) || !kernel.is(by_type<T>("_sbs", "_dbs", "_cbs", "_zbs"))) continue;
    ++found;
    for (const Int lb : orders) {
      SCOPED_TRACE(describe(kernel.name, "order", lb));
      check(kernel, lb);
    }
  }
  EXPECT_GT(found, 0);
}

/// The block columns of each block row, in storage order.
using Pattern = std::vector<std::vector<Int>>;

/// The selectors of a product with a dense matrix. The kernels that take one selector take `op`.
struct Selectors {
  Int op;
  Int uplo = 0;
  Int diag = 0;
};

/// A dense matrix in the layout of a base, with poison in the gaps. A single column is contiguous.
template <class T>
struct Operand {
  Operand(Int layout_base, Index row_count, Int column_count, const std::vector<T>& by_columns)
      : base(layout_base), rows(row_count), n(column_count) {
    for (Index e = 0; e < rows * n; ++e) (*this)(e % rows, e / rows) = by_columns[e];
  }

  Int base;
  Index rows;
  Int n;
  Int ld = n == 1 ? 1 : static_cast<Int>(base == 0 ? n + 1 : rows + 2);
  std::vector<T> values = std::vector<T>(n == 1 ? rows : ld * (base == 0 ? rows : n), poison<T>());

  Index offset(Index row, Index k = 0) const { return base == 0 ? row * ld + k : row + k * ld; }
  T& operator()(Index row, Index k) { return values[offset(row, k)]; }
  T operator()(Index row, Index k) const { return values[offset(row, k)]; }

  /// The leading dimension as an argument: none where it must not be read.
  const Int* ld_argument() const { return n == 1 ? nullptr : &ld; }

  Dense dense() const {
    return Dense::generate(rows, n, [&](Index i, Index k) { return wide((*this)(i, k)); });
  }
};

template <class T>
struct BlockMatrix {
  static constexpr Int origin = 7;

  /// element(i, j) is stored at row i and column j of the matrix.
  BlockMatrix(Int index_base, Int order, const Pattern& blocks, const std::function<T(Index, Index)>& element)
      : base(index_base), lb(order), pattern(blocks) {
    for (Index i = 0; i < mb; ++i) {
      for (const Int j : pattern[i]) {
        columns.push_back(j + base);
        for (Index e = 0; e < lb * lb; ++e) {
          values.push_back(element(i * lb + (base == 0 ? e / lb : e % lb), j * lb + (base == 0 ? e % lb : e / lb)));
        }
      }
      pointers.push_back(origin + static_cast<Int>(columns.size()));
    }
  }

  Int base;
  Int lb;
  Pattern pattern;
  Int mb = static_cast<Int>(pattern.size());
  std::vector<Int> pointers = {origin};
  std::vector<Int> columns;
  std::vector<T> values;

  Index rows() const { return mb * lb; }
  Index position(Index i) const { return pointers[i] - origin; }
  Int shift(Int first) const { return base == 0 ? first : -first; }

  T at(Index p, Index r, Index c) const { return values[p * lb * lb + (base == 0 ? r * lb + c : c * lb + r)]; }

  /// Calls visit(p, i, j) for each block, i and j being its first row and column.
  void for_each_block(const std::function<void(Index, Index, Index)>& visit) const {
    for (Index i = 0; i < mb; ++i) {
      for (Index p = position(i); p < position(i + 1); ++p) visit(p, i * lb, (columns[p] - base) * lb);
    }
  }

  /// A product with a vector over the block rows `first` to `last`, counted from 1.
  std::vector<T> multiply(const BlockKernel& kernel, Int first, Int last, T alpha, const std::vector<T>& x, T beta,
                          const std::vector<T>& old_y) const {
    const Guarded<T> y(old_y);
    if (kernel.is("gemv")) {
      kernel.as<BsrGeneralMv<T>>()(&first, &last, nullptr, &lb, &alpha, values.data(), columns.data(), &pointers[0],
                                   &pointers[1], x.data(), &beta, y.data());
    } else {
      const Index skipped = kernel.is("nsun") ? (first - 1) * lb : 0;
      kernel.as<BsrSymmetricMv<T>>()(&first, &last, nullptr, &lb, &alpha, values.data(), columns.data(), &pointers[0],
                                     &pointers[1], x.data() + skipped, y.data() + skipped);
    }
    return y.values();
  }

  /// A product with a dense matrix, as a slice of the block rows before `cut` and then one of the rest.
  std::vector<T> multiply(const BlockKernel& kernel, Selectors with, T alpha, const Operand<T>& b,
                          const Operand<T>& old_c, Int cut = 0) const {
    const Guarded<T> c(old_c.values);
    for (const auto& [first, count] : {std::pair{0, cut}, std::pair{cut, mb - cut}}) {
      const auto call = [&](auto* routine, auto... selectors) {
        routine(selectors..., &count, &b.n, &lb, &alpha, values.data() + position(first) * lb * lb,
                columns.data() + position(first), &pointers[first], &pointers[first + 1],
                &b.values[b.offset(first * lb)], b.ld_argument(), c.data() + old_c.offset(first * lb),
                old_c.ld_argument(), ptr(shift(first)));
      };
      if (kernel.is("mmsym") || kernel.is("mmher") || kernel.is("mmtr")) {
        call(kernel.as<BsrTriangleMm<T>>(), &with.op, &with.uplo, &with.diag);
      } else {
        call(kernel.as<BsrMm<T>>(), &with.op);
      }
    }
    return c.values();
  }
};

template <class T>
T conj_when(bool conjugate, T a) {
  return conjugate ? conj(a) : a;
}

}  // namespace ryn::test
