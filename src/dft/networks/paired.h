// Two like steps of a program in one wide vector. The repeated small transforms of a split perform the same operations
// on different values, so two of them can share each instruction, lane by lane, with the bits of each unchanged.
#pragma once

#include "dft/networks/program.h"

namespace ryn::dft {

/// One or two steps of a program, performed together.
struct PairedNode {
  bool paired;
  /// The high lane adds its operands the other way round, which gives the same sum.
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

/// Pairs steps in one of two ways, for some shift of the rows. From the loads up: the load of row r with that of row
/// r + shift, and then every two steps that take the same operation with the same constant on two paired values, so
/// that no lane has to be moved. From the stores down: the outputs of rows r and r + shift, and then the operands of
/// every two like steps. Of all the ways tried, the one that saves the most steps net of the moves between lanes is
/// kept.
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
    rows_ = rows();
    for (int k = 0; k < p_.size; ++k) {
      const Step& step = p_.steps[k];
      level_[k] = step.operation == Operation::load ? 0 : 1 + level_[step.a];
      if (is_sum_step(step.operation) && level_[step.b] >= level_[k]) level_[k] = 1 + level_[step.b];
      if (step.operation == Operation::store) store_row_[step.row] = k;
    }
    int best_shift = 0;
    int best = 0;
    for (int shift = 1 - rows_; shift < rows_; ++shift) {
      // Splits repeat their stages on groups that lie a divisor of the length apart, and a prime-factor map puts alike
      // outputs anywhere. The compiler evaluates each shift tried as a pass over the whole program, so only programs
      // of up to 1000 steps also try every shift down; longer ones keep to the divisors, which bounds the time their
      // codelets take to compile. Pairing leaves every bit of a result, so the bound changes only speed.
      const int magnitude = shift < 0 ? -shift : shift;
      if (shift == 0) continue;
      const bool divides = rows_ % magnitude == 0 || rows_ % (rows_ - magnitude) == 0;
      if (!divides && (shift > 0 || p_.size > 1000)) continue;
      if (shift < 0 ? !pair_down(magnitude) : !pair_with(shift)) continue;
      if (const int saving = saved() - moves(); saving > best) {
        best = saving;
        best_shift = shift;
      }
    }
    if (best_shift < 0) {
      pair_down(-best_shift);
    } else {
      pair_with(best_shift);
    }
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

  /// Pairs the steps from the loads up for one shift of the rows, 0 for none.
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

  /// Pairs from the stores down: the outputs of rows r and r + shift, and then the operands of every two like steps at
  /// the same depth, as far down as they stay alike. Where they differ, their values are moved into one vector.
  constexpr bool pair_down(int shift) {
    for (int k = 0; k < p_.size; ++k) {
      partner_[k] = -1;
      swapped_[k] = false;
    }
    for (int row = 0; row < rows_; ++row) {
      const int k = store_row_[row];
      const int m = store_row_[(row + shift) % rows_];
      if (k == m || partner_[k] >= 0 || partner_[m] >= 0 || !pair_alike(p_.steps[k].a, p_.steps[m].a)) continue;
      join(k, m);
    }
    return true;
  }

  /// Whether x and y could be paired, which they then are.
  constexpr bool pair_alike(int x, int y) {
    if (x == y || partner_[x] >= 0 || partner_[y] >= 0 || level_[x] != level_[y]) return false;
    const Step& s = p_.steps[x];
    const Step& t = p_.steps[y];
    if (s.operation != t.operation || s.constant != t.constant) return false;
    join(x, y);
    if (s.operation == Operation::load) return true;
    pair_alike(s.a, t.a);
    if (is_sum_step(s.operation)) pair_alike(s.b, t.b);
    return true;
  }

  /// The arithmetic steps in a high lane.
  constexpr int saved() const {
    int count = 0;
    for (int k = 0; k < p_.size; ++k) {
      const Operation operation = p_.steps[k].operation;
      count += partner_[k] >= 0 && lane_[k] == 1 && operation != Operation::load && operation != Operation::store;
    }
    return count;
  }

  /// The moves into and out of the high lanes of vectors that the pairs cost.
  constexpr int moves() const {
    using enum Operation;
    bool extracted[Tape::capacity]{};
    int count = 0;
    const auto extract = [&](int value) {
      if (partner_[value] >= 0 && lane_[value] == 1 && !extracted[value]) {
        extracted[value] = true;
        ++count;
      }
    };
    for (int k = 0; k < p_.size; ++k) {
      const Step& s = p_.steps[k];
      if (s.operation == load) {
        count += partner_[k] >= 0 && lane_[k] == 0 && p_.steps[partner_[k]].row != s.row + 1;
        continue;
      }
      const bool sum = is_sum_step(s.operation);
      if (partner_[k] < 0) {
        extract(s.a);
        if (sum) extract(s.b);
        continue;
      }
      if (lane_[k] == 1) continue;
      const Step& t = p_.steps[partner_[k]];
      if (s.operation == store && t.row != s.row + 1) ++count;
      const bool swapped = swapped_[k];
      for (int slot = 0; slot < (sum ? 2 : 1); ++slot) {
        const int x = slot == 0 ? s.a : s.b;
        const int y = (slot == 0) != swapped ? t.a : t.b;
        if (partner_[x] == y && lane_[x] == 0) continue;
        ++count;
        extract(x);
        extract(y);
      }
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
    for (int k = 0; k < p_.size; ++k) {
      const Operation operation = p_.steps[k].operation;
      q.arithmetic += operation != Operation::load && operation != Operation::store;
    }
    q.paired = saved();
    q.moves = moves();
    return q;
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
  int store_row_[longest_network]{};
  int level_[Tape::capacity]{};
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
