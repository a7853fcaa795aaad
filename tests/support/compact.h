// Batches in the compact format, addressed by the rule of the format and not through the library.
#pragma once

#include "ryn/compact.h"
#include "support/testing.h"

namespace ryn::test {

namespace code = compact::code;

/// The bytes of one part of an element position are 16, 32 or 64. An unknown format has groups of one.
template <class T>
Int group_width(Int format) {
  return format < 181 || format > 183 ? 1 : (16 << (format - 181)) / sizeof(RealOf<T>);
}

/// Whole groups of m by n matrices with a gap after each line. All of it starts as poison.
template <class T>
class CompactBatch {
 public:
  using R = RealOf<T>;

  CompactBatch(Int layout, Int format, Int m, Int n, Int groups, Int gap = 1)
      : rows(m),
        columns(n),
        ld((layout == code::column_major ? m : n) + gap),
        width(group_width<T>(format)),
        count(groups * width),
        by_columns_(layout == code::column_major),
        reals_(Index{count} * ld * (by_columns_ ? n : m) * parts_of<T>, sizeof(R)) {}

  R* data() const { return reals_.data(); }
  std::vector<R> reals() const { return reals_.values(); }

  T at(Int p, Int i, Int j) const {
    T value;
    for (int part = 0; part < parts_of<T>; ++part) as_reals(&value)[part] = reals_[offset(p, i, j) + part * width];
    return value;
  }

  void set(Int p, Int i, Int j, T value) const {
    for (int part = 0; part < parts_of<T>; ++part) reals_[offset(p, i, j) + part * width] = as_reals(&value)[part];
  }

  /// Sets every element (i, j) of matrix p to element(p, i, j).
  template <class Element>
  void fill(Element element) const {
    for (Int p = 0; p < count; ++p) {
      for (Int j = 0; j < columns; ++j) {
        for (Int i = 0; i < rows; ++i) set(p, i, j, element(p, i, j));
      }
    }
  }

  Dense matrix(Int p) const {
    return Dense::generate(rows, columns, [&](Int i, Int j) { return wide(at(p, i, j)); });
  }

  /// Whether nothing but the matrices has lost its poison.
  bool gaps_untouched() const {
    const auto poisoned = std::ranges::count_if(reals_, [](R x) { return x != x; });
    return poisoned >= reals_.size() - Index{count} * rows * columns * parts_of<T>;
  }

  const Int rows;
  const Int columns;
  const Int ld;
  const Int width;
  const Int count;

 private:
  Index offset(Int p, Int i, Int j) const {
    const Index position = p / width * ld * (by_columns_ ? columns : rows) + (by_columns_ ? i + j * ld : i * ld + j);
    return position * width * parts_of<T> + p % width;
  }

  bool by_columns_;
  Guarded<R> reals_;
};

inline char op_letter(Int op) { return "NTC"[op - code::no_transpose]; }

}  // namespace ryn::test
