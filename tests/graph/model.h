// The members of a graph family as values, so that one test body serves all twenty, and a scalar model of their
// arithmetic. Every number is held as a long double, which is exact for all five types.
#pragma once

#include <utility>
#include <vector>

#include "ryn/graph.h"
#include "support/testing.h"

namespace ryn::test {

using graph::i64;
using Number = long double;
using Numbers = std::vector<Number>;

enum class Type { bl, fp32, fp64, i32, i64 };

inline bool is_real(Type type) { return type == Type::fp32 || type == Type::fp64; }
std::size_t size_of(Type type);

Number convert(Type to, Number value, Type from);
Number add(Type type, Number a, Number b);
/// Bytes multiply as 32-bit integers.
Number multiply(Type type, Number a, Number b);
/// sum + term, added in floating point if the term is, and then converted to the type of the sum.
Number add_mixed(Type sum_type, Number sum, Type term_type, Number term);

/// Ordinary values, with fractions if the type has them, and one in `rarity` that wraps, rounds or is no number.
Numbers random_values(Type type, Index n, Random& random, Int rarity = 12);

/// Equal, zeros in their sign too; a NaN is matched by any NaN.
::testing::AssertionResult identical(const Numbers& actual, const Numbers& expected);

/// A guarded array of one of the five types, `offset` bytes past a 64-byte boundary.
class Array {
 public:
  Array(Type type, const Numbers& values, std::size_t offset = 0);

  void* at(Index i) const { return static_cast<char*>(bytes_.data()) + i * size_of(type_); }
  Numbers values() const;

 private:
  Type type_;
  Index size_;
  GuardedBytes bytes_;
};

/// An integer or an address, for a parameter of any width or element type.
struct Argument {
  i64 integer = 0;
  void* address = nullptr;

  Argument(i64 value) : integer(value) {}
  Argument(int value) : integer(value) {}
  Argument(void* pointer) : address(pointer) {}
  Argument(const Array& array) : address(array.at(0)) {}

  template <class T>
  T as() const {
    if constexpr (std::is_pointer_v<T>) {
      return static_cast<T>(address);
    } else {
      return static_cast<T>(integer);
    }
  }
};

inline void* const absent = nullptr;

struct Member {
  const char* name;
  Type pointer;
  Type index;
  Type value;
  void (*routine)();
  i64 (*call)(void (*routine)(), const Argument* arguments);

  template <class... Arguments>
  i64 operator()(const Arguments&... arguments) const {
    const Argument list[] = {arguments...};
    return call(routine, list);
  }
};

template <class Function>
struct Caller;

template <class Result, class... Parameters>
struct Caller<Result(Parameters...)> {
  static i64 call(void (*routine)(), const Argument* arguments) {
    return [=]<std::size_t... K>(std::index_sequence<K...>) {
      return reinterpret_cast<Result (*)(Parameters...)>(routine)(arguments[K].template as<Parameters>()...);
    }
    (std::index_sequence_for<Parameters...>{});
  }
};

using Family = std::vector<Member>;

#define RYN_TEST_MEMBER(name, P, I, V, ...) \
  {#name, Type::P, Type::I, Type::V, reinterpret_cast<void (*)()>(graph::name), Caller<decltype(graph::name)>::call},
#define FAMILY(stem) (Family{RYN_GRAPH_FAMILY(RYN_TEST_MEMBER, stem)})

/// The rows of a sparse matrix, as lists of columns.
using Pattern = std::vector<std::vector<Int>>;

/// Ascending rows, every fifth one empty, that hold each column with a chance of `percent`.
Pattern random_pattern(Int rows, Int columns, Int percent, Random& random);

/// A matrix in compressed form, and the same as arrays of a member's types.
struct Sparse {
  Sparse(const Member& member, const Pattern& pattern, Numbers entries);
  Sparse(const Member& member, const Pattern& pattern, Random& random, Int rarity = 12);

  /// The value at (i, j), or null.
  const Number* find(Int i, Int j) const;
  Number value(Int i, Index k) const { return numbers[starts[i] + k]; }

  Pattern rows;
  std::vector<Int> starts;
  Numbers numbers;
  Array pointers;
  Array indices;
  Array values;
};

Numbers columns_of(const Pattern& pattern);
std::vector<Int> starts_of(const Pattern& pattern);

template <class Range>
Numbers numbers_of(const Range& range) {
  return {range.begin(), range.end()};
}

}  // namespace ryn::test
