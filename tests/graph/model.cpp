/*
 * Computes what the graph kernels should return, in plain scalar code that the tests compare with.
 * Values of every element type travel as Number, and convert, add and multiply bring them back to
 * the rounding or wrapping of the real type at each step. Array stores such numbers in the memory
 * layout a kernel expects and reads them back. Sparse builds on it: from one Pattern it derives
 * row starts, column indices and values, and keeps a copy that find can search.
 */
#include "graph/model.h"

#include <cmath>
#include <limits>

namespace ryn::test {
namespace {

/// Calls body(T{}) for the C++ type of `type`.
template <class Body>
auto with_type(Type type, Body body) {
  // The return type is deduced, so body must return the same type for each of these cases.
  switch (type) {
    case Type::bl: return body(std::uint8_t{});
    case Type::fp32: return body(float{});
    case Type::fp64: return body(double{});
    case Type::i32: return body(Int{});
    default: return body(i64{});
  }
}

// Going through i64 keeps negative numbers valid. Unsigned arithmetic then wraps, where signed
// overflow would be undefined.
std::uint64_t bits_of(Number integer) { return static_cast<i64>(integer); }

template <class Operation>
Number apply(Type type, Number a, Number b, Operation operation) {
  if (type == Type::fp32) return operation(static_cast<float>(a), static_cast<float>(b));
  if (type == Type::fp64) return operation(static_cast<double>(a), static_cast<double>(b));
  // The low 32 bits of a 64-bit sum or product are also the right wrapped 32-bit result: 2^31 - 1
  // plus 1 becomes -2^31.
  const std::uint64_t result = operation(bits_of(a), bits_of(b));
  return type == Type::i64 ? static_cast<i64>(result) : static_cast<Int>(result);
}

Numbers extremes(Type type) {
  constexpr Number infinity = std::numeric_limits<Number>::infinity();
  if (type == Type::bl) return {255, 200};
  if (type == Type::i32) return {0x1p31L - 1, -0x1p31L, 65536, 0x1p24L + 1};
  // The second value lies just above the midpoint of two neighbouring floats. Converted directly
  // it rounds up, but by way of double the final 1 is lost and the tie goes down to 2^60. 2^32 is
  // not zero, yet its low 32 bits are.
  if (type == Type::i64) return {0x1p63L - 1, 0x1p60L + 0x1p36L + 1, 0x1p32L + 5, 0x1p32L, 0x1p31L};
  return {-0.0L, 3e9L, -1e19L, 0x1p24L, infinity, std::numeric_limits<Number>::quiet_NaN()};
}

}  // namespace

std::size_t size_of(Type type) {
  return with_type(type, [](auto zero) { return sizeof zero; });
}

Number convert(Type to, Number value, Type from) {
  if (to == Type::fp32) return static_cast<float>(value);
  if (to == Type::fp64) return static_cast<double>(value);
  // Integers narrow by keeping their low bits, so 2^32 + 5 becomes 5 as an Int.
  if (!is_real(from)) return to == Type::i64 ? value : static_cast<Int>(bits_of(value));
  const Number limit = to == Type::i64 ? 0x1p63L : 0x1p31L;
  // Reals are cut towards zero. Anything out of range gives the lowest integer, and so does NaN,
  // because its comparison is false: 3e9 as an Int becomes -2^31.
  return std::abs(value) < limit ? static_cast<i64>(value) : -limit;
}

Number add(Type type, Number a, Number b) { return apply(type, a, b, std::plus{}); }
Number multiply(Type type, Number a, Number b) { return apply(type, a, b, std::multiplies{}); }

Number add_mixed(Type sum_type, Number sum, Type term_type, Number term) {
  // A real term is added in its own type and the sum converted afterwards, at each step. An Int
  // sum of 3 plus 0.75 is therefore 3 again, however often it is repeated.
  if (is_real(term_type)) return convert(sum_type, add(term_type, sum, term), term_type);
  return add(sum_type, sum, convert(sum_type, term, term_type));
}

Numbers random_values(Type type, Index n, Random& random, Int rarity) {
  const Numbers rare = extremes(type);
  Numbers values(n);
  for (Number& value : values) {
    value = is_real(type) ? 9 * random.uniform<double>() : random.integer(type == Type::bl ? 0 : -3, 3);
    // On average one value in `rarity` is replaced by an extreme one; a rarity of 1 replaces them
    // all.
    if (random.integer(1, rarity) == 1) value = rare[random.integer(0, std::ssize(rare) - 1)];
    value = convert(type, value, type);
  }
  return values;
}

::testing::AssertionResult identical(const Numbers& actual, const Numbers& expected) {
  // NaNs match whatever their bits, while 0.0 and -0.0 count as different.
  return detail::all_agree(actual, expected, [](Number a, Number b) {
    return std::isnan(a) ? std::isnan(b) : a == b && std::signbit(a) == std::signbit(b);
  });
}

Array::Array(Type type, const Numbers& values, std::size_t offset)
    : type_(type), size_(std::ssize(values)), bytes_(size_ * size_of(type), offset) {
  with_type(type, [&]<class T>(T) {
    for (Index i = 0; i < size_; ++i) static_cast<T*>(bytes_.data())[i] = static_cast<T>(values[i]);
  });
}

Numbers Array::values() const {
  return with_type(type_, [&]<class T>(T) { return Numbers(static_cast<T*>(at(0)), static_cast<T*>(at(size_))); });
}

Pattern random_pattern(Int rows, Int columns, Int percent, Random& random) {
  Pattern pattern(rows);
  for (Int i = 0; i < rows; ++i) {
    // Rows 3, 8, 13 and so on stay empty, so kernels meet rows without entries at any density.
    // Columns are added in ascending order, which the search in Sparse::find needs.
    for (Int j = 0; j < columns && i % 5 != 3; ++j) {
      if (random.integer(1, 100) <= percent) pattern[i].push_back(j);
    }
  }
  return pattern;
}

Numbers columns_of(const Pattern& pattern) {
  Numbers columns;
  for (const auto& row : pattern) columns.insert(columns.end(), row.begin(), row.end());
  return columns;
}

std::vector<Int> starts_of(const Pattern& pattern) {
  std::vector<Int> starts{0};
  for (const auto& row : pattern) starts.push_back(starts.back() + std::ssize(row));
  return starts;
}

// The entries are moved into numbers, so values has to be built from numbers and not from the
// parameter. One entry is expected for each index of the pattern.
Sparse::Sparse(const Member& member, const Pattern& pattern, Numbers entries)
    : rows(pattern),
      starts(starts_of(pattern)),
      numbers(std::move(entries)),
      pointers(member.pointer, numbers_of(starts)),
      indices(member.index, columns_of(pattern)),
      values(member.value, numbers) {}

Sparse::Sparse(const Member& member, const Pattern& pattern, Random& random, Int rarity)
    : Sparse(member, pattern, random_values(member.value, starts_of(pattern).back(), random, rarity)) {}

// Null means that the pattern has no such entry. A stored zero still gives a pointer, so callers
// can tell the two apart.
const Number* Sparse::find(Int i, Int j) const {
  const auto place = std::ranges::lower_bound(rows[i], j);
  return place != rows[i].end() && *place == j ? &numbers[starts[i] + (place - rows[i].begin())] : nullptr;
}

}  // namespace ryn::test
