// C := A + beta * op(B) by merging rows. Nothing is dropped, and a column that repeats pairs one entry of A with one
// of B at a time. An unknown request does nothing.
#include "common/sweep.h"
#include "ryn/spblas/csr_algebra.h"
#include "sparse/classic/algebra/algebra.h"
#include "sparse/classic/auxiliary/sort_rows.h"

namespace ryn::classic {
namespace {

/// A or B, whose rows may be sorted in place.
template <class T>
struct Summand {
  T* values;
  Int* columns;
  const Int* pointers;

  Compressed<const T> view() const { return {values, columns, pointers}; }
  void sort(Range rows) const { sort_rows(rows, pointers, columns, values); }
};

template <class T>
struct Sum {
  Request request;
  Int sort;
  Summand<T> a;
  const T* beta;
  Summand<T> b;
  Compressed<T> c;
  Index capacity;

  bool known() const { return request >= Request::one_pass && request <= Request::fill; }
  bool sorts_a() const { return request != Request::fill && (sort == 1 || sort == 3); }
  bool sorts_b() const { return request != Request::fill && (sort == 2 || sort == 3); }
};

Int merged_length(const Int* a_columns, Range a, const Int* b_columns, Range b) {
  Index length = 0;
  for (; !a.empty() && !b.empty(); ++length) {
    const Int a_column = a_columns[a.first];
    const Int b_column = b_columns[b.first];
    a.first += a_column <= b_column;
    b.first += b_column <= a_column;
  }
  return static_cast<Int>(length + a.size() + b.size());
}

/// Merges positions `a` of A with positions `b` of op(B), whose values times beta are scaled_b(position, width), into
/// C from `next` on. Returns false if the capacity runs out; a tail is written whole or not at all.
template <class T, class ScaledB>
bool merge(const Sum<T>& sum, Range a, const Int* b_columns, Range b, ScaledB scaled_b, Index& next) {
  const Compressed<T> c = sum.c;
  for (; !a.empty() && !b.empty(); ++next) {
    if (next >= sum.capacity) return false;
    const Int a_column = sum.a.columns[a.first];
    const Int b_column = b_columns[b.first];
    c.indices[next] = std::min(a_column, b_column);
    if (a_column < b_column) {
      c.values[next] = sum.a.values[a.first++];
    } else {
      const T term = scaled_b(b.first++, Width<1>{})[0];
      c.values[next] = a_column == b_column ? term + sum.a.values[a.first++] : term;
    }
  }

  const Index tail = a.size() + b.size();
  if (tail == 0) return true;
  if (sum.capacity < next || tail > sum.capacity - next) return false;
  T* const target = c.values + next;
  if (b.empty()) {
    std::copy_n(sum.a.columns + a.first, tail, c.indices + next);
    std::copy_n(sum.a.values + a.first, tail, target);
  } else {
    std::copy_n(b_columns + b.first, tail, c.indices + next);
    sweep<T>(0, tail, [=](Index k, auto width) { store(target + k, scaled_b(b.first + k, width)); });
  }
  next += tail;
  return true;
}

/// Meets the request for row i of C, given that row of op(B) as for `merge`.
template <class T, class ScaledB>
RYN_FLATTEN bool add_row(const Sum<T>& sum, Index i, const Int* b_columns, Range b, ScaledB scaled_b) {
  const Range a = sum.a.view().line(i);
  if (sum.request == Request::count) {
    sum.c.pointers[i + 1] = merged_length(sum.a.columns, a, b_columns, b);
    return true;
  }
  Index next = sum.c.pointers[i] - sum.c.base;
  if (!merge(sum, a, b_columns, b, scaled_b, next)) return false;
  if (sum.request == Request::one_pass) sum.c.set_pointer(i + 1, next);
  return true;
}

/// Each row is sorted just before it is merged, while it is in cache.
template <class T>
Int add(Index rows, const Sum<T>& sum) {
  if (!sum.known()) return 0;
  if (sum.request == Request::one_pass) sum.c.set_pointer(0, 0);
  const auto scaled_b = [&](Index p, auto width) { return *sum.beta * load(sum.b.values + p, width); };
  for (const Index i : Range{0, rows}) {
    if (sum.sorts_a()) sum.a.sort({i, i + 1});
    if (sum.sorts_b()) sum.b.sort({i, i + 1});
    if (!add_row(sum, i, sum.b.columns, sum.b.view().line(i), scaled_b)) return static_cast<Int>(i + 1);
  }
  return 0;
}

/// The most entries that a block of the m columns of B holds, or `no_memory`. The rows need not be sorted yet.
template <class T>
Int fullest_block(Index m, Index n, Compressed<const T> b, Index block_size) {
  if (m <= 0 || n <= 0) return 0;
  const Index blocks = ceil_div(m, block_size);
  const WorkArray<Int> entries(blocks);
  if (entries.refused()) return no_memory;
  std::fill_n(entries.data(), blocks, 0);
  transposed_entries(n, b)([&](Index column, Index, Index) {
    if (column >= 0 && column < m) ++entries[column / block_size];
  });
  return *std::max_element(entries.data(), entries.data() + blocks);
}

/// B, which is n by m, is transposed a block at a time, with the positions of its values in place of the values. All
/// scratch is obtained before anything is written.
template <class T>
Int add_transposed(Index m, Index n, Index block_size, bool conjugate, const Sum<T>& sum) {
  const Int most_entries = fullest_block(m, n, sum.b.view(), block_size);
  if (most_entries == no_memory) return no_memory;
  const ColumnBlocks<T> blocks(n, sum.b.view());
  const WorkArray<Int> pointers(std::int64_t{std::min(block_size, m)} + 1);
  const WorkArray<Int> columns(most_entries);
  const WorkArray<Int> positions(sum.request == Request::count ? 0 : most_entries);
  if (blocks.refused() || pointers.refused() || columns.refused() || positions.refused()) return no_memory;
  if (!sum.known()) return 0;

  const Compressed<Int> transposed{positions.data(), columns.data(), pointers.data()};
  const auto scaled_b = [&](Index p, auto width) {
    const auto values = load(Indexed<const T>(sum.b.values, transposed.values + p), width);
    return *sum.beta * (conjugate ? conj(values) : values);
  };
  if (sum.request == Request::one_pass) sum.c.set_pointer(0, 0);
  if (sum.sorts_b()) sum.b.sort({0, n});
  for (const Index number : Range{0, ceil_div(m, block_size)}) {
    const Range block = block_of(number, block_size, m);
    if (sum.sorts_a()) sum.a.sort(block);
    count_entries(block.size(), transposed, blocks.peek(block));
    place_entries(block.size(), transposed, blocks.take(block), [](Index p) { return static_cast<Int>(p); });
    for (const Index i : block) {
      if (!add_row(sum, i, transposed.indices, transposed.line(i - block.first), scaled_b))
        return static_cast<Int>(i + 1);
    }
  }
  return 0;
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

/// The parameters from `request` to `capacity`, which both forms of the addition take in this order.
#define RYN_SUM_PARAMETERS(T)                                                                                          \
  const Int *request, const Int *sort, T *a_values, Int *a_columns, const Int *a_pointers, const T *beta, T *b_values, \
      Int *b_columns, const Int *b_pointers, T *c_values, Int *c_columns, Int *c_pointers, const Int *capacity

/// The sum those parameters describe, for the request `asked` read from them.
#define RYN_SUM(T, asked)                                                                     \
  classic::Sum<T> {                                                                           \
    asked, *sort, {a_values, a_columns, a_pointers}, beta, {b_values, b_columns, b_pointers}, \
        {c_values, c_columns, c_pointers}, classic::capacity_for(asked, capacity)             \
  }

#define RYN_ENTRY(name, T)                                                                   \
  RYN_API void name(const Int* first, const Int* last, RYN_SUM_PARAMETERS(T), Int* info) {   \
    const classic::Request asked{*request};                                                  \
    *info = classic::add<T>(classic::thread_range(*first, *last).size(), RYN_SUM(T, asked)); \
  }
RYN_ENTRY(ryn_spblas_avx_smcsradd_notr, float)
RYN_ENTRY(ryn_spblas_avx_dmcsradd_notr, double)
RYN_ENTRY(ryn_spblas_avx_cmcsradd_notr, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zmcsradd_notr, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                        \
  RYN_API void name(const Int* conjugate, const Int* m, const Int* n, RYN_SUM_PARAMETERS(T), const Int* block,    \
                    Int* info) {                                                                                  \
    const classic::Request asked{*request};                                                                       \
    *info = classic::add_transposed<T>(std::max(*m, 0), *n, *block, classic::conjugation_flag<T>(conjugate) != 0, \
                                       RYN_SUM(T, asked));                                                        \
  }
RYN_ENTRY(ryn_spblas_avx_smcsradd_tr, float)
RYN_ENTRY(ryn_spblas_avx_dmcsradd_tr, double)
RYN_ENTRY(ryn_spblas_avx_cmcsradd_tr, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zmcsradd_tr, ComplexD)
#undef RYN_ENTRY
#undef RYN_SUM
#undef RYN_SUM_PARAMETERS

}  // namespace ryn
