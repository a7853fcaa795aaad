// DIA products. The matrix is walked in tiles, and within a tile diagonal by diagonal in stored order, which fixes the
// order of the terms of each sum. The share of a diagonal in a tile is a run down contiguous rows.
#include <span>

#include "common/inline_lambda.h"
#include "ryn/spblas/dia.h"
#include "sparse/classic/dense_vector.h"
#include "sparse/classic/dia/dia.h"
#include "sparse/classic/run_time_variant.h"

namespace ryn::classic {
namespace {

/// The terms (alpha * op(value)) * operand for consecutive rows of the result.
template <class T>
struct Run {
  Range rows;
  const T* values;    ///< From the first row on.
  const T* operands;  ///< Likewise, in the first column.
  Conjugation<T> op;

  /// The same run in some of its rows.
  Run within(Range part) const {
    const Index skipped = part.first - rows.first;
    return {part, values + skipped, operands + skipped, op};
  }
};

enum class Sign { plus, minus };

/// The columns of B and C that are multiplied together, so that they share each product of alpha and a value.
template <class T>
struct Panel {
  static constexpr int wide = 4;

  Matrix<const T> b;
  Matrix<T> c;
  Index columns;  ///< 1 or `wide`.
};

/// Applies `Count` runs, one after the other, to rows that they all have.
template <int Count, Sign S, int Columns, class T>
[[gnu::noinline]] RYN_FLATTEN void apply_runs(const Run<T>* runs, Range rows, T alpha, Index ldb, Matrix<T> c) {
  std::array<Run<T>, Count> parts;
  unrolled<Count>([&](auto k) { parts[k] = runs[k].within(rows); });
  const Matrix<T> target = c.block(rows.first, 0);
  sweep_aligned<Columns == 1 ? 2 : 1>(target.data, rows.size(), [&](Index i, auto width) RYN_INLINE_LAMBDA {
    std::array<Vec<T, width>, Count> scaled;
    unrolled<Count>([&](auto k)
                        RYN_INLINE_LAMBDA { scaled[k] = alpha * parts[k].op(load(parts[k].values + i, width)); });
    unrolled<Columns>([&](auto q) RYN_INLINE_LAMBDA {
      auto sum = load(&target(i, q), width);
      unrolled<Count>([&](auto k) RYN_INLINE_LAMBDA {
        const auto term = scaled[k] * load(parts[k].operands + i + q * ldb, width);
        sum = S == Sign::plus ? sum + term : sum - term;
      });
      store(&target(i, q), sum);
    });
  });
}

/// Applies runs to a panel in the order given. Real ones are held back until several can share each load and store
/// of C.
template <class T>
class RunQueue {
 public:
  RunQueue(T alpha, Panel<T> panel) : alpha_(alpha), panel_(panel) {}
  ~RunQueue() { flush(); }

  void add(const Run<T>& run) {
    const Range shared = reaching(shared_, 0, run.rows);
    if (size_ == capacity || shared.size() < min_shared_rows) flush();
    shared_ = size_ == 0 ? run.rows : shared;
    runs_[size_++] = run;
  }

  void subtract(const Run<T>& run) {
    flush();
    apply<1, Sign::minus>(&run, run.rows);
  }

 private:
  static constexpr int capacity = is_complex<T> ? 1 : 4;
  static constexpr Index min_shared_rows = 32;

  template <int Count, Sign S = Sign::plus>
  void apply(const Run<T>* runs, Range rows) const {
    with_constant<1, Panel<T>::wide>(panel_.columns, [&](auto columns) {
      apply_runs<Count, S, columns>(runs, rows, alpha_, panel_.b.ld, panel_.c);
    });
  }

  void flush() {
    for (const Run<T>& run : std::span(runs_.data(), size_)) {
      for (const Range end : {Range{run.rows.first, shared_.first}, Range{shared_.past, run.rows.past}}) {
        if (!end.empty()) apply<1>(&run, end);
      }
    }
    unrolled<capacity>([&](auto k) {
      if (size_ == k + 1) apply<k + 1>(runs_.data(), shared_);
    });
    size_ = 0;
  }

  T alpha_;
  Panel<T> panel_;
  std::array<Run<T>, capacity> runs_;
  int size_ = 0;
  Range shared_{};  ///< The rows that all waiting runs have.
};

/// Rows and columns of op(A).
struct Tile {
  Range rows;
  Range columns;
};

/// A tile is at most 20,000 rows of C and of the values by 5,000 rows of B (the last ones up to twice that, less one),
/// so that the diagonals of one tile touch a bounded slice of each. As a row of C takes its terms tile by tile, the
/// sizes are part of the results, and tuning must leave them.
constexpr Index tile_height = 20000;
constexpr Index tile_width = 5000;

/// Cuts [0, n) into blocks of `size`, of which the last also takes the remainder.
template <class Visit>
void for_each_block(Index n, Index size, Visit visit) {
  for (Index first = 0; first < n;) {
    const Index past = n - first < 2 * size ? n : first + size;
    visit(Range{first, past});
    first = past;
  }
}

/// Which of its two terms from one mirrored diagonal an element receives first.
enum class ImageOrder {
  after_diagonal,  ///< The image follows the whole diagonal.
  row_by_row       ///< Each image follows its own entry, so above the main diagonal it arrives first.
};

/// How a kernel reads the stored diagonals.
template <class T>
class Walk {
 public:
  Walk(const Variant& v, const Dia<T>& a, ImageOrder order)
      : v_(v),
        a_(a),
        order_(order),
        skew_(v.structure == Structure::skew),
        transposed_(v.mirrors() ? skew_ && v.op == Operation::transpose : v.transposes()),
        used_(UsedParts::of(v)) {
    if (skew_ && transposed_) std::swap(used_.below, used_.above);
  }

  bool meets(Tile tile) const {
    for (const Index p : a_.positions) {
      if (!rows_in(tile, p).empty()) return true;
    }
    return false;
  }

  /// C += alpha * (the tile and its image) * B.
  void multiply(Tile tile, T alpha, Panel<T> panel) const {
    RunQueue<T> queue(alpha, panel);
    for (const Index p : a_.positions) {
      const Range rows = rows_in(tile, p);
      if (rows.empty()) continue;
      const auto d = static_cast<Index>(distance(p));
      const Range columns{rows.first + d, rows.past + d};
      const T* const values = &a_.values(transposed_ ? columns.first : rows.first, p);
      const bool as_stored = d == 0 && v_.structure == Structure::hermitian;
      const Run<T> direct{rows, values, &panel.b(columns.first, 0), Conjugation<T>(v_.conjugates() && !as_stored)};
      const bool mirrored = v_.mirrors() && d != 0;
      const bool image_first = mirrored && order_ == ImageOrder::row_by_row && d > 0;
      if (!image_first) queue.add(direct);
      if (mirrored) {
        const Run<T> image{columns, values, &panel.b(rows.first, 0), Conjugation<T>(v_.conjugates_mirror())};
        skew_ ? queue.subtract(image) : queue.add(image);
      }
      if (image_first) queue.add(direct);
    }
  }

 private:
  std::int64_t distance(Index p) const { return transposed_ ? -std::int64_t{a_.distances[p]} : a_.distances[p]; }

  Range rows_in(Tile tile, Index p) const {
    return used_.contain(0, a_.distances[p]) ? reaching(tile.rows, distance(p), tile.columns) : Range{};
  }

  Variant v_;
  Dia<T> a_;
  ImageOrder order_;
  bool skew_;
  bool transposed_;
  UsedParts used_;
};

/// `m` and `alpha` stay addresses because the core adds a unit diagonal.
template <class T>
void multiply_tiled(const Variant& v, ImageOrder order, Range range, const Int* m, Index k, const T* alpha,
                    const Dia<T>& a, Matrix<const T> b, Matrix<T> c) {
  if (*m == 0 || k == 0 || range.empty()) return;
  if (v.unit()) {
    for (const Index q : range) core_axpy(m, alpha, b.column(q), c.column(q));
  }
  const Walk<T> walk(v, a, order);
  for_each_block(*m, tile_height, [&](Range rows) {
    for_each_block(k, tile_width, [&](Range columns) {
      if (!walk.meets({rows, columns})) return;
      for (Index q = range.first; q < range.past;) {
        const Index width = range.past - q >= Panel<T>::wide ? Panel<T>::wide : 1;
        walk.multiply({rows, columns}, *alpha, {b.block(0, q), c.block(0, q), width});
        q += width;
      }
    });
  });
}

template <class T>
[[gnu::noinline]] void multiply_matrix(const Variant& v, const Int* first, const Int* last, const Int* m, const Int* k,
                                       const T* alpha, const T* values, const Int* ld, const Int* distances,
                                       const Int* count, const T* b, const Int* ldb, T* c, const Int* ldc) {
  // A diagonal matrix gives every element its terms in stored order, tiled or not.
  const Index columns = v.structure == Structure::diagonal ? *m : *k;
  multiply_tiled<T>(v, ImageOrder::row_by_row, thread_range(*first, *last), m, columns, alpha,
                    {{values, *ld}, distances, {0, *count}}, {b, *ldb}, {c, *ldc});
}

/// Unlike all other DIA products, this one groups its terms as value * (alpha * x).
template <class T>
RYN_FLATTEN void multiply_vector_by_diagonal(Conjugation<T> op, Index m, T alpha, Dia<T> a, const T* x, T* y) {
  if (m <= 0) return;
  for (const Index p : a.positions) {
    if (a.distances[p] != 0) continue;
    const T* const values = a.values.column(p);
    sweep<T, 2>(0, m, [=](Index i, auto width) {
      store(y + i, load(y + i, width) + op(load(values + i, width)) * (alpha * load(x + i, width)));
    });
  }
}

template <class T>
[[gnu::noinline]] void multiply_vector(const Variant& v, const Int* m, const Int* k, const T* alpha, const T* values,
                                       const Int* ld, const Int* distances, const Int* count, const T* x, T* y) {
  const Dia<T> a{{values, *ld}, distances, {0, *count}};
  if (v.structure == Structure::diagonal) {
    multiply_vector_by_diagonal(Conjugation<T>(v.conjugates()), *m, *alpha, a, x, y);
  } else {
    multiply_tiled<T>(v, ImageOrder::after_diagonal, {0, 1}, m, *k, alpha, a, {x, 0}, {y, 0});
  }
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_KERNEL(name) RYN_ENTRY(name, RYN_ELEMENT_OF(name))

#define RYN_ENTRY(name, T)                                                                                             \
  RYN_API void name(const Int* first, const Int* last, const Int* m, const Int* k, const T* alpha, const T* values,    \
                    const Int* ld, const Int* distances, const Int* count, const T* b, const Int* ldb, const T*, T* c, \
                    const Int* ldc) {                                                                                  \
    classic::multiply_matrix(RYN_VARIANT_OF(name), first, last, m, k, alpha, values, ld, distances, count, b, ldb, c,  \
                             ldc);                                                                                     \
  }
#include "ryn/spblas/dia_mm.def"
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                               \
  RYN_API void name(const Int*, const Int*, const Int* m, const Int* k, const T* alpha, const T* values, \
                    const Int* ld, const Int* distances, const Int* count, const T* x, T* y) {           \
    classic::multiply_vector(RYN_VARIANT_OF(name), m, k, alpha, values, ld, distances, count, x, y);     \
  }
#include "ryn/spblas/dia_mv.def"

}  // namespace ryn
