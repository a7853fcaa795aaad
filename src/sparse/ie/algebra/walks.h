// The three products with a sparse result, row by row, for every phase and for numbers and blocks alike.
//
// A walk decides where each product of two entries goes, and leaves the arithmetic to its `Terms`, which hold the
// values of the two factors and of the result and are told positions:
//
//   select(p)             entry p of the left factor is the one to multiply by from now on
//   set(slot, q)          entry `slot` of the result becomes its product with entry q of the right factor
//   add(slot, q)          the product is added to that entry
//   set_run(slot, span)   `set` for consecutive entries
//   clear(span)           those entries of the result become zero; for Merging::branch_free only
#pragma once

#include <string_view>

#include "common/inline.h"
#include "ryn/sparse/names.h"
#include "sparse/ie/algebra/pattern.h"

namespace ryn::sparse::algebra {

/// What a kernel writes: columns and values, only columns, or only values. All find the same slots.
enum class Phase { full, pattern, values };

/// The phase of a kernel that writes both, or has _pattern or _values in its name.
consteval Phase phase_of(std::string_view name) {
  if (sparse::name_has(name, "_pattern_")) return Phase::pattern;
  return sparse::name_has(name, "_values_") ? Phase::values : Phase::full;
}

/// Whether a product is tested for being the first of its entry, or always added to an entry that was cleared.
enum class Merging { branching, branch_free };

/// A result whose rows have been counted. Its columns are written counting from `base`.
struct Result {
  const Int* row_start;
  Int* columns;
  Index base;
};

/// Whether the marker holds the slots of a row counted from the row's first slot, or from the start of the result.
enum class Marks { relative, absolute };

/// A row that is being gathered. Columns take the slots from `first` on as they turn up; marker[j] is the slot of
/// column j, counted as `Counted` says, or negative.
template <Phase Writes, Marks Counted = Marks::absolute>
class GrowingRow {
 public:
  /// Only the pattern phase heeds `limit`: it has nothing left to do once it has filled the slots before that.
  GrowingRow(Int* marker, Int* columns, Index base, Index first, Index limit = 0)
      : marker_(marker), columns_(columns), base_(base), first_(first), next_(first), limit_(limit) {}

  Span slots() const { return {first_, next_}; }
  bool complete() const { return Writes == Phase::pattern && next_ == limit_; }

  /// Takes in entries whose columns are known to be new.
  template <class Terms>
  RYN_INLINE void seed(const Pattern& right, Span entries, const Terms& terms) {
    terms.set_run(next_, entries);
    for (Index q = entries.begin; q < entries.end; ++q) place(right.column(q), next_++);
  }

  template <Merging Form = Merging::branching, class Terms>
  RYN_INLINE void merge(const Pattern& right, Span entries, const Terms& terms) {
#pragma GCC unroll 4
    for (Index q = entries.begin; q < entries.end; ++q) {
      const Index j = right.column(q);
      const Index mark = marker_[j];
      const Index known = slot_of(mark);
      if constexpr (Form == Merging::branch_free) {
        const Index is_new = mark < 0;
        const Index slot = known + ((next_ - known) & -is_new);
        next_ += is_new;
        place(j, slot);
        terms.add(slot, q);
      } else if (mark >= 0) {
        terms.add(known, q);
      } else {
        place(j, next_);
        terms.set(next_++, q);
      }
      if (complete()) return;
    }
  }

  /// Sets the marker entries of the columns in `used` to the negative `vacancy`.
  RYN_INLINE void release(Span used, Int vacancy) const {
    for (Index slot = used.begin; slot < used.end; ++slot) marker_[columns_[slot] - base_] = vacancy;
  }

 private:
  RYN_INLINE Index slot_of(Index mark) const { return Counted == Marks::relative ? first_ + mark : mark; }

  RYN_INLINE void place(Index j, Index slot) const {
    marker_[j] = static_cast<Int>(Counted == Marks::relative ? slot - first_ : slot);
    if constexpr (Writes != Phase::values) columns_[slot] = static_cast<Int>(j + base_);
  }

  Int* marker_;
  Int* columns_;
  Index base_;
  Index first_;
  Index next_;
  Index limit_;
};

/// C := A * B. No position counts from a base, and a column of C is one of B plus c.base. The marker holds slots
/// counted from the start of their row.
template <Phase Writes, Merging Form, class Terms>
RYN_FLATTEN void spmm(Span rows, Int* marker, Pattern a, Pattern b, Result c, Terms terms) {
  a.base = b.base = 0;
  for (Index i = rows.begin; i < rows.end; ++i) {
    const Span slots{c.row_start[i], c.row_start[i + 1]};
    if constexpr (Form == Merging::branch_free) terms.clear(slots);
    GrowingRow<Writes, Marks::relative> row(marker, c.columns, c.base, slots.begin, slots.end);
    const Span entries = a.row(i);
    if (entries.size() > 0) {
      terms.select(entries.begin);
      row.seed(b, b.row(a.column(entries.begin)), terms);
    }
    for (Index p = entries.begin + 1; p < entries.end && !row.complete(); ++p) {
      terms.select(p);
      row.template merge<Form>(b, b.row(a.column(p)), terms);
    }
    row.release(slots, -1);
  }
}

/// The scratch of a triple product, but for the values of its work row.
struct SyprWork {
  Int* marker;
  Int* columns;
  Int* cursor;
};

/// The upper triangle of C := (A * B) * T. `to_work` multiplies A and B into the work row, `to_result` that and T into
/// C.
template <Phase Writes, class Terms>
RYN_FLATTEN void sypr(Span rows, SyprWork work, Pattern a, Pattern b, Pattern t, Result c, Terms to_work,
                      Terms to_result) {
  for (Index i = rows.begin; i < rows.end; ++i) {
    GrowingRow<Phase::full> work_row(work.marker, work.columns, 0, 0);
    const Span entries = a.row(i);
    for (Index p = entries.begin; p < entries.end; ++p) {
      to_work.select(p);
      work_row.merge(b, b.row(a.column(p)), to_work);
    }
    work_row.release(work_row.slots(), symmetric_vacancy);

    const Index limit = Writes == Phase::pattern ? c.row_start[i + 1] - c.base : 0;
    GrowingRow<Writes> row(work.marker, c.columns, c.base, c.row_start[i] - c.base, limit);
    for (Index w = 0; w < work_row.slots().end && !row.complete(); ++w) {
      to_result.select(w);
      row.merge(t, t.row_from_column(work.columns[w], i, work.cursor), to_result);
    }
    row.release(row.slots(), symmetric_vacancy);
  }
}

/// The upper triangle of C := A * T. With `MarksInner`, negative marker entries at the columns of A are reset too.
template <bool MarksInner = false, class Terms>
RYN_FLATTEN void syrk(Span rows, Int* marker, Int* cursor, Pattern a, Pattern t, Result c, Terms terms) {
  for (Index i = rows.begin; i < rows.end; ++i) {
    GrowingRow<Phase::full> row(marker, c.columns, c.base, c.row_start[i] - c.base);
    const Span entries = a.row(i);
    for (Index p = entries.begin; p < entries.end; ++p) {
      const Index k = a.column(p);
      terms.select(p);
      row.merge(t, t.row_from_cursor(k, cursor), terms);
      if (MarksInner && marker[k] < 0) marker[k] = symmetric_vacancy;
    }
    row.release(row.slots(), symmetric_vacancy);
  }
}

}  // namespace ryn::sparse::algebra
