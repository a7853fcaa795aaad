// The symbolic values that transform networks are written with. A network is an ordinary function on `Term`s, loops
// and all, that is evaluated while the library is compiled; its arithmetic is recorded on a `Tape`, which program.h
// turns into straight-line code.
//
// Recording never regroups a sum. It only drops what is exact: zeros, negations, and steps that were taken before.
#pragma once

namespace ryn::dft {

enum class Operation {
  load,      ///< Input `row`.
  add,       ///< a + b.
  subtract,  ///< a - b.
  multiply,  ///< a times a real constant.
  turn,      ///< a times -i in a forward transform, +i in a backward one.
  store,     ///< a is output `row`.
};

/// One operation on complex values. `a` and `b` are the numbers of earlier steps.
struct Step {
  Operation operation;
  int a;
  int b;
  int row;
  double constant;
};

class Tape {
 public:
  static constexpr int capacity = 4096;

  /// Steps 0 to inputs - 1 are the loads.
  constexpr explicit Tape(int inputs) : size_(inputs) {
    for (int row = 0; row < inputs; ++row) steps_[row] = {Operation::load, 0, 0, row};
  }

  constexpr int size() const { return size_; }
  constexpr const Step& operator[](int number) const { return steps_[number]; }

  /// The number of that step, or 0 if it has not been taken.
  constexpr int find(Operation operation, int a, int b, double constant = 0) const {
    for (int k = last_user_[a]; k != 0; k = earlier_user_[k]) {
      if (steps_[k].b == b && steps_[k].operation == operation && steps_[k].constant == constant) return k;
    }
    return 0;
  }

  /// The number of that step, which is recorded unless it has been taken before.
  constexpr int take(Operation operation, int a, int b, double constant = 0) {
    if (const int known = find(operation, a, b, constant)) return known;
    steps_[size_] = {operation, a, b, 0, constant};
    earlier_user_[size_] = last_user_[a];
    last_user_[a] = size_;
    return size_++;
  }

 private:
  Step steps_[capacity]{};
  // The steps with the same first operand form a chain, latest first.
  int last_user_[capacity]{};
  int earlier_user_[capacity]{};
  int size_;
};

inline constexpr long double sin60 = __builtin_sqrtl(3) / 2;

/// `weight` times the result of a step. `Term{}` is zero.
struct Term {
  Tape* tape;
  int step;
  /// Zero, or a power of two of either sign. It costs nothing unless it meets another magnitude in a sum.
  double weight;
  /// A factor sin 60 is still to be applied: the next product takes it into its constant.
  bool owes_sin60;

  constexpr bool is_zero() const { return weight == 0; }

  constexpr bool operator==(const Term& other) const {
    return weight == other.weight && (is_zero() || (step == other.step && owes_sin60 == other.owes_sin60));
  }
};

constexpr Term operator-(const Term& x) { return {x.tape, x.step, -x.weight, x.owes_sin60}; }

/// x / 2 without a product, for a value that is going to be added to itself.
constexpr Term halved(const Term& x) { return {x.tape, x.step, x.weight / 2, x.owes_sin60}; }

/// sin 60 times x, with the product put off for as long as x is only added to values that owe the same.
constexpr Term owing_sin60(const Term& x) { return {x.tape, x.step, x.weight, true}; }

/// The constant is rounded once, after any factor that x owes has been taken into it.
constexpr Term operator*(long double factor, const Term& x) {
  if (factor == 0 || x.weight == 0) return {};
  const double magnitude = static_cast<double>(__builtin_fabsl(x.owes_sin60 ? factor * sin60 : factor));
  const int step = magnitude == 1 ? x.step : x.tape->take(Operation::multiply, x.step, 0, magnitude);
  return {x.tape, step, factor < 0 ? -x.weight : x.weight, false};
}

/// x with the weight 1 or -1, and owing nothing.
constexpr Term settled(const Term& x) { return x.weight * Term{x.tape, x.step, 1, x.owes_sin60}; }

constexpr Term operator+(const Term& x, const Term& y) {
  if (x.weight == 0) return y;
  if (y.weight == 0) return x;
  if (x.owes_sin60 != y.owes_sin60 || (x.weight != y.weight && x.weight != -y.weight)) return settled(x) + settled(y);
  if (x.step == y.step) return {x.tape, x.step, x.weight + y.weight, x.owes_sin60};

  if (x.weight == y.weight) {
    const int sum =
        x.step < y.step ? x.tape->take(Operation::add, x.step, y.step) : x.tape->take(Operation::add, y.step, x.step);
    return {x.tape, sum, x.weight, x.owes_sin60};
  }
  const Term& plus = x.weight > 0 ? x : y;
  const Term& minus = x.weight > 0 ? y : x;
  if (const int reversed = x.tape->find(Operation::subtract, minus.step, plus.step)) {
    return {x.tape, reversed, minus.weight, x.owes_sin60};
  }
  return {x.tape, x.tape->take(Operation::subtract, plus.step, minus.step), plus.weight, x.owes_sin60};
}

constexpr Term operator-(const Term& x, const Term& y) { return x + Term{y.tape, y.step, -y.weight, y.owes_sin60}; }

/// x times -i in a forward transform, +i in a backward one.
constexpr Term turned(const Term& x) {
  if (x.is_zero()) return x;
  const Term plain = settled(x);
  return {x.tape, x.tape->take(Operation::turn, plain.step, 0), plain.weight, false};
}

/// factor * x. If x is a sum of two products, the factor is merged into their stored constants instead.
constexpr Term merged_product(double factor, const Term& x) {
  if (x.is_zero()) return x;
  const Step sum = (*x.tape)[x.step];
  if (sum.operation != Operation::add && sum.operation != Operation::subtract) return factor * x;
  const Step p = (*x.tape)[sum.a];
  const Step q = (*x.tape)[sum.b];
  if (p.operation != Operation::multiply || q.operation != Operation::multiply) return factor * x;

  const Term first = (factor * p.constant) * Term{x.tape, p.a, x.weight, x.owes_sin60};
  const Term second = (factor * q.constant) * Term{x.tape, q.a, x.weight, x.owes_sin60};
  return sum.operation == Operation::add ? first + second : first - second;
}

inline constexpr int longest_network = 64;

constexpr int modulo(int k, int n) { return (k % n + n) % n; }

/// A periodic sequence: any index is taken modulo the size.
template <class T>
struct Periodic {
  int size;
  T items[longest_network];

  constexpr T& operator[](int k) { return items[(k % size + size) % size]; }
  constexpr const T& operator[](int k) const { return items[(k % size + size) % size]; }

  /// `count` items, `stride` apart.
  constexpr Periodic slice(int first, int stride, int count) const {
    Periodic result{count};
    for (int k = 0; k < count; ++k) result.items[k] = (*this)[first + k * stride];
    return result;
  }
};

using Sequence = Periodic<Term>;

}  // namespace ryn::dft
