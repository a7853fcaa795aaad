// Matrix-vector products by rows and by columns, every member against a scalar model.
#include <string_view>

#include "graph/model.h"
#include "support/staged_sum.h"

namespace ryn::test {
namespace {

/// What the name of a member says about its arithmetic.
struct Variant {
  explicit Variant(const Member& member) : name(member.name), index(member.index), value(member.value) {}

  // Must stay usable during construction, since the initialisers of the fields below call it.
  bool says(std::string_view word) const { return name.find(word) != name.npos; }

  /// Takes a stored value `a` and an element of x into a sum.
  Number step(Number sum, Number a, Number x) const {
    // Both operands are converted to the result type before they are added, so the addition wraps
    // there. Without stored values the edge costs 0.
    if (min_plus) return std::min(sum, add(result, convert(result, x, value), valued ? convert(result, a, value) : 0));
    // The product is formed in the type of the values and only then converted, the reverse of the
    // matrix-matrix model.
    const Number product = convert(result, valued ? multiply(value, a, x) : x, value);
    // The sum is dropped, so by columns the last entry to reach an element wins.
    if (any) return product;
    // Without stored values x is added in its own type: a double joins a float sum in double
    // precision and the result is rounded once.
    return valued ? add(result, sum, product) : add_mixed(result, sum, value, x);
  }

  // The name must be declared first. Members are initialised in order of declaration, and those
  // below search it.
  std::string_view name;
  Type index;
  Type value;
  // The search includes "times_" because a name also ends in its element types, as in
  // "_def_i32_i32_fp32_avx", and a bare "fp32" could match there.
  Type result = says("times_fp32") ? Type::fp32 : Type::i32;
  bool valued = !says("nomatval");
  bool min_plus = says("min_plus");
  bool any = says("any_times");
  // The "_def" anchors the word to the end of the family name. A bare "_plus" would also match the
  // "_plus_times" of members that overwrite y.
  bool accumulates = says("_plus_def") || says("_min_def");
};

/// The sum of a row that starts `start` entries past a 32-byte boundary, in the order its member promises.
Number row_sum(const Variant& v, Int start, const Numbers& a, const Numbers& x) {
  const Int size = std::ssize(a);
  Index leading = 0;
  Stages stages;
  // Integer sums wrap and do not depend on their order, so they need no stages. Float sums of
  // 64-bit integers are modelled one by one as well.
  if (v.result == Type::fp32 && v.value != Type::i64) {
    const bool bytes = v.value == Type::bl;
    const Int per_boundary = v.value == Type::fp64 ? 4 : 8;
    // The mask gives the distance to the next boundary: with eight per boundary, a start of 3
    // leaves 5 leading entries and a start of 8 leaves none. A short row may end before that.
    if (bytes ? v.index == Type::i32 : v.valued) leading = std::min(size, -start & (per_boundary - 1));
    if (!v.valued) stages.push_back({16, {8, 4, 2, 1}});
    if (v.valued && !(bytes && v.index == Type::i64)) stages.push_back({8, {4, 2, 1}});
    // Valued bytes with 64-bit indices have this stage alone. Doubles without matrix values and
    // with 32-bit indices have it after the stage of sixteen.
    if (v.valued ? bytes && v.index == Type::i64 : v.value == Type::fp64 && v.index == Type::i32) {
      stages.push_back({4, {2, 1}});
    }
  }
  // The lanes are floats, whatever the sum that they start from and end in.
  const auto step = [&](auto sum, Index k) { return v.step(sum, a[k], x[k]); };
  // INT32_MAX is neutral for the minimum, as 0 is for the sum, and so is also the result of an
  // empty row.
  return staged_sum<Number, float>(size, step, stages, v.min_plus ? INT32_MAX : 0, leading);
}

/// Lines of many lengths, and so of many alignments, with repeated indices. The last is empty.
Pattern lines_of_many_lengths(Int width, Random& random) {
  Pattern pattern;
  for (const Int length : {8, 16, 0, 1, 7, 15, 3, 9, 23, 4, 17, 38, 2, 47, 21, 0}) {
    pattern.emplace_back(length);
    for (Int& index : pattern.back()) index = random.integer(0, width - 1);
  }
  return pattern;
}

/// Pointers with a base of their own, in which the empty line 2 has a negative length.
Array shifted_pointers(const Member& member, const Sparse& a) {
  Numbers pointers = numbers_of(a.starts);
  for (Index j = 0; j < std::ssize(pointers); ++j) pointers[j] += j <= 2 ? 1000 : 995;
  return {member.pointer, pointers};
}

/// The element of y for line j, after a product by rows.
Number by_rows(const Variant& v, const Sparse& a, Int j, const Numbers& x, Number y) {
  const Numbers values(a.numbers.begin() + a.starts[j], a.numbers.begin() + a.starts[j + 1]);
  Numbers gathered;
  for (const Int column : a.rows[j]) gathered.push_back(x[column]);
  // Only the first entry of a row counts, and an empty row leaves y as it was.
  if (v.any) return values.empty() ? y : v.step(y, values[0], gathered[0]);
  // The values array begins on a 64-byte boundary, so the index of the first entry is enough to
  // tell the alignment of the row.
  const Number sum = row_sum(v, a.starts[j], values, gathered);
  if (!v.accumulates) return sum;
  // The old y joins after the row is summed. Starting the sum from it could round differently.
  return v.min_plus ? std::min(sum, y) : add(v.result, sum, y);
}

void check_products(const Family& family) {
  constexpr Int width = 40;
  // Line numbers cross 2^32 after five lines, so a 32-bit counter fails. The arrays still begin
  // with the element of the first line.
  constexpr i64 first = (i64{1} << 32) - 5;
  Random random;
  for (const Member& product : family) {
    for (const Int rarity : {8, 1000}) {
      SCOPED_TRACE(describe(product.name, rarity));
      const Variant v(product);
      const Sparse a(product, lines_of_many_lengths(width, random), random, rarity);
      const Int lines = std::ssize(a.rows);
      const Numbers x = random_values(v.value, width, random, rarity);
      // There are 40 elements but 16 lines, so by rows the last 24 must survive unchanged.
      Numbers expected = random_values(v.result, width, random, rarity);
      const Array y(v.result, expected);
      // The end lies before the start, and the null pointers show that nothing may be read.
      EXPECT_EQ(product(first, 7, absent, absent, absent, absent, absent), 0);
      EXPECT_EQ(product(first, first + lines, y, Array(v.value, x), v.valued ? a.values.at(0) : absent,
                        shifted_pointers(product, a), a.indices),
                0);
      for (Int j = 0; j < lines; ++j) {
        if (!v.says("csc")) expected[j] = by_rows(v, a, j, x, expected[j]);
        for (Index k = 0; v.says("csc") && k < std::ssize(a.rows[j]); ++k) {
          // Updates are made one entry at a time, because a line can repeat an index and the
          // second update must see the first.
          expected[a.rows[j][k]] = v.step(expected[a.rows[j][k]], a.value(j, k), x[j]);
        }
      }
      EXPECT_TRUE(identical(y.values(), expected));
    }
  }
}

TEST(MatrixVector, PlusTimesByRows) {
  check_products(FAMILY(ryn_graph_mxv_plus_times_fp32));
  check_products(FAMILY(ryn_graph_mxv_plus_times_fp32_plus));
  check_products(FAMILY(ryn_graph_mxv_plus_times_fp32_nomatval));
  check_products(FAMILY(ryn_graph_mxv_plus_times_fp32_nomatval_plus));
  check_products(FAMILY(ryn_graph_mxv_plus_times_i32));
  check_products(FAMILY(ryn_graph_mxv_plus_times_i32_nomatval));
}

TEST(MatrixVector, AnyTimesByRowsSkipsEmptyRows) {
  check_products(FAMILY(ryn_graph_mxv_any_times_fp32));
  check_products(FAMILY(ryn_graph_mxv_any_times_fp32_nomatval));
  check_products(FAMILY(ryn_graph_mxv_any_times_i32));
  check_products(FAMILY(ryn_graph_mxv_any_times_i32_nomatval));
}

TEST(MatrixVector, MinPlusByRows) {
  check_products(FAMILY(ryn_graph_mxv_min_plus_i32));
  check_products(FAMILY(ryn_graph_mxv_min_plus_i32_min));
  check_products(FAMILY(ryn_graph_mxv_min_plus_i32_nomatval));
  check_products(FAMILY(ryn_graph_mxv_min_plus_i32_nomatval_min));
}

TEST(MatrixVector, ByColumns) {
  check_products(FAMILY(ryn_graph_mxv_csc_plus_times_fp32));
  check_products(FAMILY(ryn_graph_mxv_csc_plus_times_fp32_nomatval));
  check_products(FAMILY(ryn_graph_mxv_csc_plus_times_i32));
  check_products(FAMILY(ryn_graph_mxv_csc_plus_times_i32_nomatval));
  check_products(FAMILY(ryn_graph_mxv_csc_any_times_fp32));
  check_products(FAMILY(ryn_graph_mxv_csc_any_times_fp32_nomatval));
  check_products(FAMILY(ryn_graph_mxv_csc_any_times_i32));
  check_products(FAMILY(ryn_graph_mxv_csc_any_times_i32_nomatval));
  check_products(FAMILY(ryn_graph_mxv_csc_min_plus_i32));
  check_products(FAMILY(ryn_graph_mxv_csc_min_plus_i32_nomatval));
}

// At offset 0 the eight entries fill one vector: 2^24 and -2^24 share a lane and cancel, and the
// six ones survive. At offset 4 seven entries come first, one by one. Each 1 added to 2^24 is
// rounded away, -2^24 brings the sum to 0, and the last three ones give 3.
TEST(MatrixVector, RoundingDependsOnTheAddressOfTheRow) {
  const Int pointers[] = {0, 8};
  const Int columns[8] = {};
  const float x = 1;
  for (const auto& [offset, sum] : {std::pair{0, 6.0F}, {4, 3.0F}}) {
    const Guarded<float> values({0x1p24, 1, 1, 1, -0x1p24, 1, 1, 1}, offset);
    float y = 0;
    graph::ryn_graph_mxv_plus_times_fp32_def_i32_i32_fp32_avx(0, 1, &y, &x, values.data(), pointers, columns);
    EXPECT_EQ(y, sum);
  }
}

TEST(MatrixVector, DoublesThatNeverMeetABoundaryAreSummedOneByOne) {
  if (!is_32_bit) GTEST_SKIP() << "doubles lie on 8-byte boundaries here";
  const Int pointers[] = {0, 12};
  const Int columns[12] = {};
  const double x = 1;
  // Four bytes off, no element of eight bytes can start on a 32-byte boundary. One by one, the ten
  // ones vanish into 2^24 and the sum ends at 0, where exact arithmetic gives 10.
  const Guarded<double> values({0x1p24, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, -0x1p24}, 4);
  float y = -1;
  graph::ryn_graph_mxv_plus_times_fp32_def_i32_i32_fp64_avx(0, 1, &y, &x, values.data(), pointers, columns);
  EXPECT_EQ(y, 0);
}

/// Sums of bytes are exact until they pass 2^24, so only long rows show their order.
TEST(MatrixVector, LongRowsOfBytesRoundInTheirOrder) {
  const Numbers x = {255, 251, 254, 249};
  Random random;
  // Both lengths are sure to pass 2^24 = 16,777,216: at the least 2003 * 253 * 249 is about 126
  // million, and 70,001 * 249 is 17,430,249.
  for (const auto& [family, length] : {std::pair{FAMILY(ryn_graph_mxv_plus_times_fp32), 2003},
                                       {FAMILY(ryn_graph_mxv_plus_times_fp32_nomatval), 70'001}}) {
    std::vector<Int> row(length);
    for (Int& column : row) column = random.integer(0, 3);
    for (const Member& product : family) {
      if (product.value != Type::bl || product.pointer == product.index) continue;
      // The three entries of the first row make the long one start off the boundary, at entry 3.
      const Sparse a(product, {{0, 0, 0}, row}, Numbers(3 + length, 253));
      const Array y(Type::fp32, {0, 0});
      product(0, 2, y, Array(Type::bl, x), a.values, a.pointers, a.indices);
      EXPECT_EQ(y.values()[1], by_rows(Variant(product), a, 1, x, 0)) << product.name;
    }
  }
}

TEST(MatrixVector, AnyWithoutValuesCopiesEveryBit) {
  // The pattern is a NaN with its quiet bit clear. Arithmetic or a conversion would set that bit,
  // so only a plain copy passes, and the test compares integers to keep floating point out of it.
  const Int signalling = 0x7FA00001;
  const Int pointers[] = {0, 1};
  for (const auto product : {graph::ryn_graph_mxv_any_times_fp32_nomatval_def_i32_i32_fp32_avx,
                             graph::ryn_graph_mxv_csc_any_times_fp32_nomatval_def_i32_i32_fp32_avx}) {
    Int y = 0;
    // The pointers double as the index array: the single entry reads column 0 from their first
    // element.
    product(0, 1, reinterpret_cast<float*>(&y), reinterpret_cast<const float*>(&signalling), nullptr, pointers,
            pointers);
    EXPECT_EQ(y, signalling);
  }
}

}  // namespace
}  // namespace ryn::test
