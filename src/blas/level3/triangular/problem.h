// One description for both sides and all cases of a triangular operation.
//
// B is a set of independent systems: its columns when A stands on the left, its rows otherwise. Each has `order`
// elements, and element i is coupled to element k by c(i, k), which is op(A)(i, k) on the left and op(A)(k, i) on the
// right. The depth of an element is the number of others it is coupled to, so that by depth every c is lower
// triangular. A solve works from depth 0 onwards, and a product back from the deepest element.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "blas/gemm/gemm.h"

namespace ryn::blas::triangular {

enum class Direction { forward, backward };

/// Calls body(span) for the blocks of `size` that cover `whole`, from either end. The short block comes last.
template <class Body>
void walk_blocks(Span whole, Int size, Direction direction, Body&& body) {
  for_each_block({0, whole.count}, size, [&](Span block) {
    const Int offset = direction == Direction::forward ? block.first : whole.count - block.first - block.count;
    body(Span{whole.first + offset, block.count});
  });
}

/// One level of blocking: the order of its diagonal blocks, and how many systems make a panel.
struct Level {
  Int block = 0;
  Int panel = INT32_MAX;
};

/// The levels of a case, outermost first; those not needed stay empty. They decide where sums are cut, and so their
/// last bits.
using Levels = std::array<Level, 3>;

/// The coefficients c(i, k).
template <class T>
struct Coupling {
  const T* data;
  Index row_step;
  Index column_step;
  bool conjugated;

  const T* address(Index i, Index k) const { return data + i * row_step + k * column_step; }
  T operator()(Index i, Index k) const { return conjugated ? conj(*address(i, k)) : *address(i, k); }
};

/// All of a problem but its data.
struct Shape {
  Side side;
  Uplo uplo;
  Op op;
  Diag diag;
  Int order;
  Int systems;

  bool left() const { return side == Side::left; }
  bool upper() const { return uplo == Uplo::upper; }
  bool transposed() const { return op != Op::none; }
  bool unit() const { return diag == Diag::unit; }

  /// The extents of B.
  Int m() const { return left() ? order : systems; }
  Int n() const { return left() ? systems : order; }

  /// Whether c(i, k) is stored at A(i, k), and not at A(k, i).
  bool coupled_as_stored() const { return left() != transposed(); }

  /// Whether depth grows with the index.
  bool deepens() const { return upper() != coupled_as_stored(); }

  Index index_at(Index depth) const { return deepens() ? depth : order - 1 - depth; }

  Direction solve_direction() const { return deepens() ? Direction::forward : Direction::backward; }
  Direction product_direction() const { return deepens() ? Direction::backward : Direction::forward; }

  Span all_elements() const { return {0, order}; }
  Span all_systems() const { return {0, systems}; }

  /// The elements that `block` depends on, and those that depend on it.
  Span shallower_than(Span block) const { return deepens() ? before(block) : after(block); }
  Span deeper_than(Span block) const { return deepens() ? after(block) : before(block); }

  /// The rows in which the given columns of A have elements outside their diagonal block.
  Span off_diagonal(Span columns) const { return upper() ? before(columns) : after(columns); }

  static Span before(Span block) { return {0, block.first}; }
  Span after(Span block) const { return {block.first + block.count, order - block.first - block.count}; }

  /// The row of this case in a table of one side: upper before lower, for N, T and C in turn.
  int case_row() const { return 2 * static_cast<int>(op) + (upper() ? 0 : 1); }
};

inline Shape shape_of(char side, char uplo, Op op, Diag diag, Int m, Int n) {
  const bool left = side_of(side) == Side::left;
  return {side_of(side), uplo_of(uplo), op, diag, left ? m : n, left ? n : m};
}

// Decoders for the routines that make something else of an illegal letter than those of options.h do.

constexpr Op real_op_of(char letter) { return is_letter(letter, 'N') ? Op::none : Op::transpose; }
constexpr Diag non_unit_by_default(char letter) { return is_letter(letter, 'U') ? Diag::unit : Diag::non_unit; }

/// The caller's option words, for the levels of blocking that have the core compare them again.
struct Words {
  const char* side;
  const char* uplo;
  const char* transa;
  const char* diag;
};

/// The case as the core finds it, asked in the order given: 's' side against "L", 'u' uplo against "U", 't' transa
/// against "N", 'n' diag against "N" and 'd' diag against "U". A transa that is not "N" keeps the transpose it had.
inline Shape as_core_finds(Shape s, const Words& words, std::string_view order) {
  for (const char question : order) {
    switch (question) {
      case 's': s.side = core_says(words.side, "L") ? Side::left : Side::right; break;
      case 'u': s.uplo = core_says(words.uplo, "U") ? Uplo::upper : Uplo::lower; break;
      case 't': s.op = core_says(words.transa, "N") ? Op::none : s.op; break;
      case 'n': s.diag = core_says(words.diag, "N") ? Diag::non_unit : Diag::unit; break;
      case 'd': s.diag = core_says(words.diag, "U") ? Diag::unit : Diag::non_unit; break;
      default: break;
    }
  }
  return s;
}

/// What each level of a product or solve asks the core when it is called, on the left and on the right: the first of
/// `levels` for the level below the entry, and `kernel` for the kernels of the diagonal blocks.
struct Questions {
  struct OfSide {
    std::array<std::string_view, 2> levels;
    std::string_view kernel;
  };
  OfSide left;
  OfSide right;

  std::string_view at(std::size_t depth, bool on_left, bool kernel_call) const {
    const OfSide& side = on_left ? left : right;
    if (kernel_call) return side.kernel;
    return depth >= 1 && depth <= side.levels.size() ? side.levels[depth - 1] : std::string_view{};
  }
};

/// B := 0 when alpha is zero, B of m x n not read; true if so. Nothing is written when B is empty.
template <class T>
bool clears_for_zero(T alpha, Int m, Int n, Matrix<T> b) {
  if (!is_zero(alpha)) return false;
  if (m > 0 && n > 0) gemm_mscale<T>(m, n, alpha, b);
  return true;
}

template <class T>
struct Problem : Shape {
  T alpha;
  Matrix<const T> a;
  Matrix<T> b;

  Coupling<T> coupling() const {
    const bool conjugated = op == Op::conj_transpose;
    return coupled_as_stored() ? Coupling<T>{a.data, 1, a.ld, conjugated} : Coupling<T>{a.data, a.ld, 1, conjugated};
  }

  Coupling<T> coupling_by_depth() const {
    const Coupling<T> c = coupling();
    if (deepens()) return c;
    return {c.address(order - 1, order - 1), -c.row_step, -c.column_step, c.conjugated};
  }

  /// The part of B that starts at an element of a system.
  Matrix<T> b_from(Index element, Index system) const {
    return left() ? b.block(element, system) : b.block(system, element);
  }

  /// The same problem as a level that asks the core sees it.
  Problem as_core_finds(const Words* words, std::string_view order) const {
    if (words == nullptr || order.empty()) return *this;
    return {triangular::as_core_finds(*this, *words, order), alpha, a, b};
  }

  /// The same problem for some of the systems.
  Problem panel(Span span) const {
    return {{side, uplo, op, diag, order, span.count}, alpha, a, b_from(0, span.first)};
  }

  /// The problem of a diagonal block.
  Problem block(Span span) const {
    return {{side, uplo, op, diag, span.count, systems}, alpha, a.block(span.first, span.first), b_from(span.first, 0)};
  }

  /// Adds factor * c(target, source) * source to `target` in every system, for the block of A that holds that c.
  void add_product(T factor, Span target, Span source, Matrix<const T> stored) const {
    const Matrix<T> from = b_from(source.first, 0);
    const Matrix<T> to = b_from(target.first, 0);
    if (left()) {
      gemm<T>(op, Op::none, target.count, systems, source.count, factor, stored, from, one<T>, to);
    } else {
      gemm<T>(Op::none, op, systems, target.count, source.count, factor, from, stored, one<T>, to);
    }
  }

  /// The same with the block where it lies in A.
  void add_product(T factor, Span target, Span source) const {
    if (target.count == 0 || source.count == 0) return;
    add_product(factor, target, source, {coupling().address(target.first, source.first), a.ld});
  }

  /// B := factor * B. Zero clears B, and one is multiplied like any other value.
  void scale(T factor) const { gemm_mscale<T>(m(), n(), factor, b); }
};

}  // namespace ryn::blas::triangular
