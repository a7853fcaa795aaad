// Two like steps of a program in one wide vector. The repeated small transforms of a split perform the same operations
// on different values, so two of them can share each instruction, lane by lane, with the bits of each unchanged.
#pragma once

#include "dft/networks/program.h"

namespace ryn::dft {

/// One or two steps of a program, performed together.
struct PairedNode {
  bool paired;
  /// The high lane adds its operands the other way round.
  bool swapped;
  /// The steps of the low lane and of the high lane.
  int step[2];
};

/// The steps of a program as nodes in the order they are performed, and where each step's value is found.
struct PairedProgram {
  int size;
  PairedNode nodes[Tape::capacity];
  int node_of[Tape::capacity];
  int lane_of[Tape::capacity];
  /// Arithmetic steps, those of them in the high lane of a node, and the moves of single values into or out of the
  /// high lane of a vector that pairing costs.
  int arithmetic;
  int paired;
  int moves;
};

namespace detail {

constexpr bool is_sum_step(Operation operation) {
  return operation == Operation::add || operation == Operation::subtract;
}

/// Pairs the load of each row r with that of row r + shift, and then every two steps that take the same operation with
/// the same constant on two paired values, the same way round, so that no lane ever has to be moved. Of all the shifts,
/// the one that pairs the most arithmetic is kept.
class Pairing {
 public:
  explicit constexpr Pairing(const Program& program) : p_(program) {
    for (int k = 0; k < p_.size; ++k) {
      const Step& step = p_.steps[k];
      if (step.operation == Operation::load) load_of_[step.row] = k;
      if (step.operation == Operation::load || step.operation == Operation::store) continue;
      later_user_[k] = first_user_[step.a];
      first_user_[step.a] = k + 1;
    }
    for (int k = p_.size - 1; k >= 0; --k) {
      if (p_.steps[k].operation == Operation::store) store_of_[p_.steps[k].a] = k + 1;
    }
  }

  constexpr PairedProgram pair() {
    int best_shift = 0;
    int best = 0;
    rows_ = rows();
    for (int shift = 1; shift < rows_; ++shift) {
      // Splits repeat their stages on groups that lie a divisor of the length apart.
      if (rows_ % shift != 0 && rows_ % (rows_ - shift) != 0) continue;
      if (const int count = pair_with(shift); count > best) {
        best = count;
        best_shift = shift;
      }
    }
    pair_with(best_shift);
    return order();
  }

 private:
  constexpr int rows() const {
    int count = 0;
    for (int k = 0; k < p_.size; ++k) count += p_.steps[k].operation == Operation::load;
    return count;
  }

  /// The value that a paired step would need in its high lane where this one has x, or -1. An unpaired load is
  /// matched with the load `shift` rows on.
  constexpr int match(int x, int shift) const {
    if (partner_[x] >= 0) return lane_[x] == 0 ? partner_[x] : -1;
    if (p_.steps[x].operation != Operation::load) return -1;
    const int other = load_of_[(p_.steps[x].row + shift) % rows_];
    return other != x && partner_[other] < 0 ? other : -1;
  }

  /// The unpaired step that takes `operation` on a and b with that constant, or -1.
  constexpr int find(const Step& s, int a, int b) const {
    for (int m = first_user_[a] - 1; m >= 0; m = later_user_[m] - 1) {
      const Step& t = p_.steps[m];
      if (partner_[m] < 0 && t.operation == s.operation && t.constant == s.constant &&
          (!is_sum_step(s.operation) || t.b == b)) {
        return m;
      }
    }
    return -1;
  }

  /// Pairs the steps for one shift of the rows, 0 for none, and returns the number of arithmetic steps paired.
  constexpr int pair_with(int shift) {
    using enum Operation;
    for (int k = 0; k < p_.size; ++k) {
      partner_[k] = -1;
      swapped_[k] = false;
    }
    if (shift == 0) return 0;
    int count = 0;
    for (int k = 0; k < p_.size; ++k) {
      const Step& s = p_.steps[k];
      if (partner_[k] >= 0 || s.operation == load || s.operation == store) continue;
      const bool sum = is_sum_step(s.operation);
      const int a = match(s.a, shift);
      const int b = sum ? match(s.b, shift) : 0;
      if (a < 0 || b < 0 || (sum && (s.a == s.b || a == b))) continue;
      int m = find(s, a, b);
      // A sum is the same either way round, which lets the groups that wrap around the end of the rows pair too.
      const bool swapped = m < 0 && s.operation == add;
      if (swapped) m = find(s, b, a);
      if (m < 0 || m == k) continue;
      swapped_[k] = swapped;
      if (partner_[s.a] < 0) join(s.a, a);
      if (sum && partner_[s.b] < 0) join(s.b, b);
      join(k, m);
      ++count;
    }
    for (int k = 0; k < p_.size; ++k) {
      const int value = p_.steps[k].a;
      if (p_.steps[k].operation != store || partner_[k] >= 0 || partner_[value] < 0 || lane_[value] != 0) continue;
      const int m = store_of_[partner_[value]] - 1;
      if (m >= 0 && partner_[m] < 0) join(k, m);
    }
    return count;
  }

  constexpr void join(int low, int high) {
    partner_[low] = high;
    partner_[high] = low;
    lane_[low] = 0;
    lane_[high] = 1;
  }

  /// The nodes in the order of the last of their steps, each after those that it needs.
  constexpr PairedProgram order() {
    PairedProgram q{};
    for (int k = 0; k < p_.size; ++k) {
      if (partner_[k] < 0 || lane_[k] == 0) {
        q.node_of[k] = nodes_;
        if (partner_[k] >= 0) q.node_of[partner_[k]] = nodes_;
        node_[nodes_++] =
            partner_[k] < 0 ? PairedNode{false, false, {k, k}} : PairedNode{true, swapped_[k], {k, partner_[k]}};
      }
    }
    for (int k = 0; k < p_.size; ++k) {
      const int node = q.node_of[k];
      const PairedNode& n = node_[node];
      if (k == (n.paired ? (n.step[0] > n.step[1] ? n.step[0] : n.step[1]) : n.step[0])) place(node, q);
    }
    for (int k = 0; k < p_.size; ++k) {
      q.node_of[k] = position_[q.node_of[k]] - 1;
      q.lane_of[k] = partner_[k] < 0 ? 0 : lane_[k];
    }
    count_moves(q);
    return q;
  }

  constexpr void count_moves(PairedProgram& q) const {
    using enum Operation;
    bool extracted[Tape::capacity]{};
    for (int k = 0; k < p_.size; ++k) {
      const Step& s = p_.steps[k];
      const bool arithmetic = s.operation != load && s.operation != store;
      q.arithmetic += arithmetic;
      if (partner_[k] >= 0) {
        const int other = p_.steps[partner_[k]].row;
        if (lane_[k] == 0 && !arithmetic && other != s.row + 1) ++q.moves;
        q.paired += arithmetic && lane_[k] == 1;
        continue;
      }
      if (s.operation == load) continue;
      for (const int operand : {s.a, is_sum_step(s.operation) ? s.b : s.a}) {
        if (partner_[operand] >= 0 && lane_[operand] == 1 && !extracted[operand]) {
          extracted[operand] = true;
          ++q.moves;
        }
      }
    }
  }

  constexpr void place(int node, PairedProgram& q) {
    if (position_[node] != 0) return;
    const PairedNode& n = node_[node];
    for (int lane = 0; lane < (n.paired ? 2 : 1); ++lane) {
      const Step& step = p_.steps[n.step[lane]];
      if (step.operation == Operation::load) continue;
      place(q.node_of[step.a], q);
      if (is_sum_step(step.operation)) place(q.node_of[step.b], q);
    }
    q.nodes[q.size++] = n;
    position_[node] = q.size;
  }

  const Program& p_;
  int load_of_[longest_network]{};
  int rows_ = 0;
  // The users of a step, as a chain through `later_user_`; numbers here are one more than those of the steps.
  int first_user_[Tape::capacity]{};
  int later_user_[Tape::capacity]{};
  int store_of_[Tape::capacity]{};
  int partner_[Tape::capacity]{};
  int lane_[Tape::capacity]{};
  bool swapped_[Tape::capacity]{};
  PairedNode node_[Tape::capacity]{};
  int position_[Tape::capacity]{};
  int nodes_ = 0;
};

}  // namespace detail

constexpr PairedProgram pair_steps(const Program& program) { return detail::Pairing(program).pair(); }

template <const Program& P>
inline constexpr PairedProgram paired_program = pair_steps(P);

/// Whether pairing pays: below about three saved steps in twenty, the moves between lanes and the wider spills cost
/// as much as it saves.
constexpr bool pairing_pays(const PairedProgram& q) { return 20 * (q.paired - q.moves) >= 3 * q.arithmetic; }

namespace detail {

/// Performs the nodes of Q. `Rows` has the types `One` and `Two`, of one and two values, with + and -, and `load`,
/// `store`, `times` and `turn` for both.
template <const Program& P, const PairedProgram& Q, class Rows>
class PairedRun {
 public:
  using One = typename Rows::One;
  using Two = typename Rows::Two;

  RYN_INLINE explicit PairedRun(const Rows& rows) : rows_(rows) {}

  template <int... Batch>
  RYN_INLINE void perform(std::integer_sequence<int, Batch...>) {
    (perform_batch<Batch * batch_size>(
         std::make_integer_sequence<int, std::min(batch_size, Q.size - Batch * batch_size)>{}),
     ...);
  }

 private:
  template <int K>
  RYN_INLINE One single() const {
    constexpr int node = Q.node_of[K];
    if constexpr (!Q.nodes[node].paired) {
      return one_[node];
    } else if constexpr (Q.lane_of[K] == 0) {
      return two_[node].low();
    } else {
      return two_[node].high();
    }
  }

  template <int K, int M>
  RYN_INLINE Two both() const {
    constexpr int node = Q.node_of[K];
    if constexpr (Q.nodes[node].paired && Q.node_of[M] == node && Q.lane_of[K] == 0) {
      return two_[node];
    } else {
      return join(single<K>(), single<M>());
    }
  }

  template <int First, int... K>
  RYN_INLINE void perform_batch(std::integer_sequence<int, K...>) {
    (perform<First + K>(), ...);
  }

  template <int Node>
  RYN_INLINE void perform() {
    using enum Operation;
    constexpr PairedNode node = Q.nodes[Node];
    constexpr Step s = P.steps[node.step[0]];
    if constexpr (!node.paired) {
      if constexpr (s.operation == load) {
        one_[Node] = rows_.load(s.row);
      } else if constexpr (s.operation == add) {
        one_[Node] = single<s.a>() + single<s.b>();
      } else if constexpr (s.operation == subtract) {
        one_[Node] = single<s.a>() - single<s.b>();
      } else if constexpr (s.operation == multiply) {
        one_[Node] = Rows::times(s.constant, single<s.a>());
      } else if constexpr (s.operation == turn) {
        one_[Node] = rows_.turn(single<s.a>());
      } else {
        rows_.store(s.row, single<s.a>());
      }
    } else {
      constexpr Step t = P.steps[node.step[1]];
      if constexpr (s.operation == load) {
        two_[Node] = rows_.template load<s.row, t.row>();
      } else if constexpr (s.operation == add) {
        if constexpr (node.swapped) {
          two_[Node] = both<s.a, t.b>() + both<s.b, t.a>();
        } else {
          two_[Node] = both<s.a, t.a>() + both<s.b, t.b>();
        }
      } else if constexpr (s.operation == subtract) {
        two_[Node] = both<s.a, t.a>() - both<s.b, t.b>();
      } else if constexpr (s.operation == multiply) {
        two_[Node] = Rows::times(s.constant, both<s.a, t.a>());
      } else if constexpr (s.operation == turn) {
        two_[Node] = rows_.turn(both<s.a, t.a>());
      } else {
        rows_.template store<s.row, t.row>(both<s.a, t.a>());
      }
    }
  }

  const Rows& rows_;
  // Every subscript is a constant, so the arrays dissolve into registers and spill slots.
  One one_[Q.size];
  Two two_[Q.size];
};

}  // namespace detail

/// Performs a program with like steps paired. All rows are loaded before the first is stored.
template <const Program& P, class Rows>
RYN_INLINE void run_paired(const Rows& rows) {
  detail::PairedRun<P, paired_program<P>, Rows>(rows).perform(
      std::make_integer_sequence<int, (paired_program<P>.size - 1) / detail::batch_size + 1>{});
}

}  // namespace ryn::dft
