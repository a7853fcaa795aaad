// From a network to straight-line code: `program<Network, N>` is its list of steps, and `run` performs them on vectors.
#pragma once

#include <algorithm>
#include <span>
#include <utility>

#include "common/unroll.h"
#include "dft/networks/term.h"

namespace ryn::dft {

/// Maps the inputs of a transform of any length that it knows to its outputs, in natural order.
using Network = Sequence (*)(const Sequence&);

struct Program {
  int size;
  Step steps[Tape::capacity];

  constexpr int count(Operation operation) const {
    int total = 0;
    for (int k = 0; k < size; ++k) total += steps[k].operation == operation;
    return total;
  }
};

namespace detail {

/// Orders the steps that the outputs need. They keep the order of the tape, except that, to spare registers, an input
/// is loaded at its first use and an output is finished and stored as soon as it can be. Every output depends on every
/// input, so no store comes before the last load.
class Scheduler {
 public:
  constexpr Scheduler(const Tape& tape, std::span<const double> stored) : tape_(tape), stored_(stored) {}

  constexpr Program schedule(const Sequence& outputs) {
    int ready[longest_network]{};
    bool finishes_output[Tape::capacity]{};
    bool needed[Tape::capacity]{};
    for (int row = 0; row < outputs.size; ++row) {
      ready[row] = ready_after(outputs[row].step);
      finishes_output[ready[row]] = true;
      needed[outputs[row].step] = true;
    }
    for (int k = tape_.size() - 1; k >= outputs.size; --k) {
      if (needed[k]) needed[tape_[k].a] = needed[tape_[k].b] = true;
    }
    for (int k = 0; k < tape_.size(); ++k) {
      if (needed[k] && k >= outputs.size) place(k);
      for (int row = 0; finishes_output[k] && row < outputs.size; ++row) {
        if (ready[row] == k) append({Operation::store, place(outputs[row].step), 0, row});
      }
    }
    return program_;
  }

 private:
  static constexpr bool is_sum(Operation operation) {
    return operation == Operation::add || operation == Operation::subtract;
  }

  /// The step after which only turns, products and one last sum remain to be done for an output.
  constexpr int ready_after(int output) const {
    const auto source = [this](int k) {
      while (tape_[k].operation == Operation::turn || tape_[k].operation == Operation::multiply) k = tape_[k].a;
      return k;
    };
    const Step& last = tape_[output];
    return is_sum(last.operation) ? std::max(source(last.a), source(last.b)) : output;
  }

  /// The number in the program of step k of the tape, which is appended, after its operands, if it is not there yet.
  constexpr int place(int k) {
    if (size_after_[k] == 0) {
      Step step = tape_[k];
      if (step.operation != Operation::load) step.a = place(step.a);
      if (is_sum(step.operation)) step.b = place(step.b);
      if (step.operation == Operation::multiply) step.constant = as_stored(step.constant);
      append(step);
      size_after_[k] = program_.size;
    }
    return size_after_[k] - 1;
  }

  constexpr void append(const Step& step) { program_.steps[program_.size++] = step; }

  constexpr double as_stored(double constant) const {
    const double* const values = stored_.data();
    for (int k = 0, count = static_cast<int>(stored_.size()); k < count; ++k) {
      if (__builtin_fabs(values[k] - constant) < 1e-15) return values[k];
    }
    return constant;
  }

  const Tape& tape_;
  std::span<const double> stored_;
  int size_after_[Tape::capacity]{};
  Program program_{};
};

inline constexpr std::span<const double> nearest_constants{};

}  // namespace detail

/// The steps of a network for one length, the same in both directions. Each constant is the double nearest to its
/// value, unless `stored` lists a magnitude that is within rounding of it.
constexpr Program compile(Network network, int length, std::span<const double> stored = {}) {
  Tape tape(length);
  Sequence inputs{length};
  for (int row = 0; row < length; ++row) inputs[row] = {&tape, row, 1, false};
  const Sequence outputs = network(inputs);
  for (int row = 0; row < length; ++row) {
    // Input 0 enters every output with the weight 1, and a sum is only carried negated if both its terms are.
    if (outputs[row].weight != 1 || outputs[row].owes_sin60) __builtin_trap();
  }
  return detail::Scheduler(tape, stored).schedule(outputs);
}

template <Network Net, int Length, const auto& Stored = detail::nearest_constants>
inline constexpr Program program = compile(Net, Length, Stored);

namespace detail {

template <Operation Op, class Rows, class Value>
RYN_INLINE Value perform(const Rows& rows, Value a, Value b, int row, double constant) {
  if constexpr (Op == Operation::load) {
    return rows.load(row);
  } else if constexpr (Op == Operation::add) {
    return a + b;
  } else if constexpr (Op == Operation::subtract) {
    return a - b;
  } else if constexpr (Op == Operation::multiply) {
    return Rows::times(constant, a);
  } else if constexpr (Op == Operation::turn) {
    return rows.turn(a);
  } else {
    rows.store(row, a);
    return a;
  }
}

template <const Program& P, int First, class Rows, class Values, int... K>
RYN_INLINE void perform_batch(const Rows& rows, Values& v, std::integer_sequence<int, K...>) {
  ((v[First + K] = perform<P.steps[First + K].operation>(rows, v[P.steps[First + K].a], v[P.steps[First + K].b],
                                                         P.steps[First + K].row, P.steps[First + K].constant)),
   ...);
}

/// The time to compile a fold grows with the square of its length.
inline constexpr int batch_size = 64;

template <const Program& P, class Rows, int... Batch>
RYN_INLINE void perform_batches(const Rows& rows, std::integer_sequence<int, Batch...>) {
  // Every subscript is a constant, so the array dissolves into registers and spill slots.
  typename Rows::Value v[P.size];
  v[0] = typename Rows::Value{};
  (perform_batch<P, Batch * batch_size>(
       rows, v, std::make_integer_sequence<int, std::min(batch_size, P.size - Batch * batch_size)>{}),
   ...);
}

/// The same as a loop. Instrumented straight-line code would take minutes to compile.
template <class Rows>
void interpret(const Program& program, const Rows& rows) {
  using enum Operation;
  typename Rows::Value v[Tape::capacity];
  v[0] = typename Rows::Value{};
  for (int k = 0; k < program.size; ++k) {
    const Step& step = program.steps[k];
    with_constant<load, add, subtract, multiply, turn, store>(step.operation, [&](auto operation) {
      v[k] = perform<operation()>(rows, v[step.a], v[step.b], step.row, step.constant);
    });
  }
}

}  // namespace detail

/// Performs a program. `Rows` has a type `Value` with + and -, and `load`, `store`, `times` and `turn` as in
/// rows.h. All rows are loaded before the first is stored, so input and output may overlap in any way.
template <const Program& P, class Rows>
RYN_INLINE void run(const Rows& rows) {
#ifdef RYN_SANITIZED
  detail::interpret(P, rows);
#else
  detail::perform_batches<P>(rows, std::make_integer_sequence<int, (P.size - 1) / detail::batch_size + 1>{});
#endif
}

}  // namespace ryn::dft
