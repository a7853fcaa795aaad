// Calls with fewer columns than fill a vector. Their rows are padded into a block on the stack, which the full-width
// kernel transforms in place: a column then has the same bits however many neighbours it has, and no kernel needs more
// than one body.
#pragma once

#include "common/vec.h"

namespace ryn::dft {

/// At most `Capacity` rows of a full vector each. Strides count reals; a column is two reals.
template <class R, int Capacity>
class PaddedRows {
 public:
  using Row = Vec<Complex<R>>;
  static constexpr Int stride = lanes_of<R>;

  /// Reads 1 to Row::lanes columns and nothing beyond them. The other lanes are zero.
  PaddedRows(int rows, int columns, const R* src, Index src_stride) : rows_(rows) {
    with_columns(columns, [&](auto count) {
      for (int j = 0; j < rows; ++j) {
        const auto* const row = as_complex(src + j * src_stride);
        Row::load_first(row, count).store(as_complex(data_ + j * stride));
      }
    });
  }

  R* data() { return data_; }

  void store(int columns, R* dst, Index dst_stride) const {
    with_columns(columns, [&](auto count) {
      for (int k = 0; k < rows_; ++k) {
        Row::load(as_complex(data_ + k * stride)).store_first(as_complex(dst + k * dst_stride), count);
      }
    });
  }

 private:
  template <class Body>
  static void with_columns(int columns, Body body) {
    unrolled<Row::lanes>([&](auto k) {
      if (columns == k + 1) body(constant<k + 1>);
    });
  }

  alignas(32) R data_[Capacity * stride];
  int rows_;
};

}  // namespace ryn::dft
