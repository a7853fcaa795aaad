// The products: exact results on every path, the orders of summation, and what happens without memory.
#include "blas/gemm/problem.h"

namespace ryn::test {
namespace {

// Takes the arguments of gemm, then a path and a descriptor, which Problem::run hands on as its
// trailing arguments. The tests also check its result, 0 or 1.
template <class T>
constexpr auto gemm_par = RYN_TYPED(x, gemm_par);
// Exists for the complex types only, so its tests belong to ComplexGemm.
template <class T>
constexpr auto gemm3m = by_precision<T>(ryn_blas_avx_xcgemm3m, ryn_blas_avx_xzgemm3m);

using enum GemmPath;
/// The paths that pack both operands themselves.
constexpr GemmPath packing_paths[] = {standard, interleaved_a, interleaved_b};
/// Every path, and all but the one that reads both operands packed.
constexpr GemmPath every_path[] = {standard, stored_b,    packed_a,      packed_a_stored_b,
                                   packed_b, packed_both, interleaved_a, interleaved_b};
// The test of a zero alpha runs over these. On packed_both the alpha argument has no say, since
// alpha was multiplied into A when it was packed.
constexpr GemmPath all_but_packed_both[] = {standard, stored_b,      packed_a,     packed_a_stored_b,
                                            packed_b, interleaved_a, interleaved_b};

/// The number of a path, for messages.
Int code(GemmPath path) { return static_cast<Int>(path); }

template <class T>
struct Gemm : ::testing::Test {};
TYPED_TEST_SUITE(Gemm, AllTypes);

TYPED_TEST(Gemm, IsExactOnIntegers) {
  using T = TypeParam;
  // The first three sizes take away one extent each; with k = 0 no term is summed, yet C must
  // still become beta * C. {8, 4, 4} is the unroll of float and {9, 5, 5} lies one past it in each
  // extent, so the pair covers a full tile and one with leftovers on every side.
  constexpr GemmExtents sizes[] = {{0, 3, 3},   {3, 0, 3}, {3, 3, 0}, {1, 1, 1},    {1, 15, 39}, {23, 1, 39},
                                   {23, 15, 3}, {8, 4, 4}, {9, 5, 5}, {31, 11, 21}, {26, 6, 258}};
  for (const char* letters : all_letters) {
    for (const GemmExtents size : sizes) {
      for (const T beta : betas<T>()) {
        Problem<T> p(letters, size, beta);
        p.run(gemm<T>);
        EXPECT_TRUE(p.solved());
      }
    }
  }
}

TYPED_TEST(Gemm, IsExactOverSeveralBlocksOfRows) {
  using T = TypeParam;
  // 1291 rows leave a remainder for each unroll: 161 * 8 + 3, 322 * 4 + 3 and 645 * 2 + 1. Five
  // columns and five terms lie above every unroll too, which is what makes the product pack.
  Problem<T> p("NN", {1291, 5, 5}, one<T>);
  p.run(gemm<T>);
  EXPECT_TRUE(p.solved());
}

TYPED_TEST(Gemm, ReadsNoOperandWhenAlphaIsZero) {
  using T = TypeParam;
  for (const T beta : betas<T>()) {
    Problem<T> p("NN", {9, 9, 9}, beta);
    p.alpha = {};
    // Poison is NaN, and zero times NaN is still NaN, so one product formed with A would show in
    // C.
    std::ranges::fill(p.a.values, poison<T>());
    p.run(gemm<T>);
    // With no terms the model is beta * C alone. For a zero beta C starts as poison and must be
    // overwritten with zero, not multiplied.
    EXPECT_TRUE(p.solved(0));
    for (const GemmPath path : all_but_packed_both) {
      auto descriptor = descriptor_with<T>();
      // Paths that expect packed operands get the plain ones here, which works only because a zero
      // alpha keeps them from being read.
      EXPECT_EQ(p.run(gemm_par<T>, path, &descriptor), 0);
      EXPECT_TRUE(p.solved(0)) << code(path);
    }
  }
}

TYPED_TEST(Gemm, PacksOnlyAboveTheThresholds) {
  using T = TypeParam;
  // Tells whether a product of this size asked for memory. It checks the product as well, so that
  // work left out cannot pass for a buffer left out.
  const auto allocates = [](GemmExtents size, GemmPath path) {
    auto descriptor = descriptor_with<T>();
    Problem<T> p("NN", size, T{});
    EXPECT_EQ(p.run(gemm_par<T>, path, &descriptor), 0);
    EXPECT_TRUE(p.solved());
    return !standin::take_requests().empty();
  };
  const auto [m, n, k] = unroll<T>;
  for (const GemmPath path : {automatic, standard, interleaved_a, interleaved_b}) {
    EXPECT_TRUE(allocates({m + 1, n + 1, k + 1}, path));
    // One extent at its unroll is enough to do without buffers, however large the others are. For
    // float these are {8, 9, 9}, {9, 4, 9} and {9, 9, 4}, while {9, 5, 5} above does pack.
    EXPECT_FALSE(allocates({m, 9, 9}, path) || allocates({9, n, 9}, path) || allocates({9, 9, k}, path));
  }
  // This path has a lower threshold: it packs as soon as the extents reach the unroll, and a k one
  // short of it prevents that.
  EXPECT_TRUE(allocates({m, n, k}, stored_b));
  EXPECT_FALSE(allocates({m, n, k - 1}, stored_b));

  auto descriptor = descriptor_with<T>();
  Problem<T> p("NN", {9, 9, 9}, number<T>(2));
  // A value that names no path must be refused before C is touched. The beta of 2 would betray a
  // routine that scales C first and looks at the path later.
  constexpr GemmPath no_path{3};
  EXPECT_EQ(p.run(gemm_par<T>, no_path, &descriptor), 1);
  EXPECT_TRUE(same_bits(p.c.values, p.old_c));
}

/// Runs a path on operands packed as it wants them, with its buffers and without.
template <class T>
void check_path(GemmPath path, const char* letters, GemmExtents size, GemmExtents block, T beta) {
  SCOPED_TRACE(describe("path", code(path)));
  // These flags take the names of two enumerators, and a name already means the new variable
  // within its own initializer. That is why the enumerators are written with GemmPath:: here and
  // below.
  const bool packed_a = path == GemmPath::packed_a || path == packed_a_stored_b || path == packed_both;
  const bool packed_b = path == GemmPath::packed_b || path == packed_both;
  // With both operands packed the kernels only tell a zero beta from any other and add to C
  // unscaled, so one is the only nonzero beta for which the model holds.
  Problem<T> p(letters, size, path == packed_both && !is_zero(beta) ? one<T> : beta);
  auto descriptor = descriptor_with<T>(block);

  // The index of a letter's copy routine: N is 0, T is 1 and C is 2 in either case. For example,
  // 'c' is found at 5, and 5 / 2 = 2.
  const auto slot = [](char letter) { return std::string_view("NnTtCc").find(letter) / 2; };
  // On these paths a packed operand stands for one block of terms, so the product ends after
  // block.k of them. With k = 17 and a block of 12 only 12 terms are packed and expected in C; the
  // other paths sum all 17.
  const bool first_block_only = path == GemmPath::packed_a || path == packed_a_stored_b || path == GemmPath::packed_b;
  const Int terms = first_block_only ? std::min(p.k, block.k) : p.k;
  // Panels are padded to a multiple of 4 terms: 12 stays 12, 17 becomes 20 and 301 becomes 304.
  const Int depth = (terms + 3) / 4 * 4;
  const Int a_stride = unroll<T>.m * depth;
  const Int b_stride = unroll<T>.n * depth;
  // The last panel takes full room even if few rows are left. For float, 19 rows need (19 + 7) / 8
  // = 3 panels, each a_stride long.
  const Guarded<T> a((p.m + unroll<T>.m - 1) / unroll<T>.m * a_stride);
  const Guarded<T> b((p.n + unroll<T>.n - 1) / unroll<T>.n * b_stride);
  // Alpha goes into the packed A and not into B, or it would count twice.
  descriptor.routines.copy_a[slot(p.a.letter)](&p.m, &terms, p.a.values.data(), &p.a.ld, a.data(), &a_stride, &p.alpha);
  descriptor.routines.copy_b[slot(p.b.letter)](&terms, &p.n, p.b.values.data(), &p.b.ld, b.data(), &b_stride, nullptr);

  for (const bool refused : {false, true}) {
    standin::refuse_allocations(0, refused);
    // The round before has written to C, so each round starts again from the old values.
    std::ranges::copy(p.old_c, p.c.values.begin());
    // A packed operand is passed with its panel stride where a plain one has its leading
    // dimension.
    const Int result =
        gemm_par<T>(letters, letters + 1, &p.m, &p.n, &p.k, &p.alpha, packed_a ? a.data() : p.a.values.data(),
                    packed_a ? &a_stride : &p.a.ld, packed_b ? b.data() : p.b.values.data(),
                    packed_b ? &b_stride : &p.b.ld, &beta, p.c.values.data(), &p.c.ld, path, &descriptor);
    EXPECT_EQ(standin::stop_refusing(), refused);
    // Without memory the call answers 1 only if an operand came packed. The product is checked in
    // that case too, so the result alone does not mean that C was left alone.
    EXPECT_EQ(result, refused && (packed_a || packed_b));
    EXPECT_EQ(standin::take_warning(), refused ? routine_name<T> : "");
    EXPECT_TRUE(p.solved(terms)) << (refused ? " without buffers" : "");
  }
}

TYPED_TEST(Gemm, EveryPathIsExactWithBuffersAndWithout) {
  using T = TypeParam;
  for (const GemmPath path : every_path) {
    for (const char* letters : all_letters) {
      // The size exceeds the block in every extent and leaves a remainder: 19 = 16 + 3, 13 = 8 + 5
      // and 17 = 12 + 5.
      for (const T beta : betas<T>()) check_path<T>(path, letters, {19, 13, 17}, {16, 8, 12}, beta);
    }
    // Here one block holds the whole product, and its depth of 301 is padded to 304.
    check_path<T>(path, "NT", {19, 7, 301}, {24, 8, 304}, T{});
  }
}

/// B copies of a caller's, which check that they are handed whole panels of the B buffer, counted from its start.
template <class T>
struct WatchedB {
  // The state is static because a copy routine is called through a plain pointer and cannot carry
  // any. The test must set all three before each path.
  static inline GemmDescriptor<T>* descriptor = nullptr;
  static inline GemmRoutines<T> library{};
  static inline bool from_start = true;

  // Slot is part of the type, so each entry of the routine table knows which library routine to
  // pass its call to.
  template <int Slot>
  static void copy_b(RYN_GEMM_COPY_PARAMETERS(T)) {
    const GemmBuffer<T>& buffer = descriptor->b;
    const Index offset = panels - buffer.data;
    // Counts whole panels, padding included: for float, 5 columns take (5 + 3) / 4 = 2 strides.
    const Index written = (*columns + unroll<T>.n - 1) / unroll<T>.n * Index{*stride};
    // Once false it stays false, so one bad call among many is still seen at the end. A good call
    // starts on a panel boundary and ends within the buffer's bytes.
    from_start = from_start && offset >= 0 && offset % *stride == 0 &&
                 Index{sizeof(T)} * (offset + written) <= Index{buffer.bytes};
    // The copy must really be made, since the test checks the product as well.
    library.copy_b[Slot](rows, columns, source, ld, panels, stride, alpha);
  }
};

TYPED_TEST(Gemm, HandsACallersBCopyPanelsFromTheStartOfTheBuffer) {
  using T = TypeParam;
  using Watch = WatchedB<T>;
  for (const GemmPath path : packing_paths) {
    auto descriptor = descriptor_with<T>({16, 8, 12});
    Watch::descriptor = &descriptor;
    // The library's routines have to be saved before the entries are replaced below, or the
    // watching copy would call itself.
    Watch::library = descriptor.routines;
    Watch::from_start = true;
    descriptor.routines.copy_b[0] = Watch::template copy_b<0>;
    descriptor.routines.copy_b[1] = Watch::template copy_b<1>;
    descriptor.routines.copy_b[2] = Watch::template copy_b<2>;
    for (const char* letters : {"NN", "TT"}) {
      Problem<T> p(letters, {19, 13, 17}, one<T>);
      EXPECT_EQ(p.run(gemm_par<T>, path, &descriptor), 0);
      EXPECT_TRUE(p.solved()) << letters << " on path " << code(path);
    }
    EXPECT_TRUE(Watch::from_start) << "path " << code(path);
  }
}

TYPED_TEST(Gemm, BothOperandsPackedLeaveAlphaAndBetaToTheKernels) {
  using T = TypeParam;
  // The kernels only ask whether beta is zero, and alpha is in the packed A already.
  const GemmExtents size = {2 * unroll<T>.m + 1, 2 * unroll<T>.n + 1, 6};
  Problem<T> p("NN", size, number<T>(-3, 2));
  const Int depth = 8;
  const Int a_stride = unroll<T>.m * depth;
  const Int b_stride = unroll<T>.n * depth;
  const Guarded<T> a(3 * a_stride);
  const Guarded<T> b(3 * b_stride);
  auto descriptor = descriptor_with<T>();
  descriptor.routines.copy_a[0](&p.m, &p.k, p.a.values.data(), &p.a.ld, a.data(), &a_stride, &p.alpha);
  descriptor.routines.copy_b[0](&p.k, &p.n, p.b.values.data(), &p.b.ld, b.data(), &b_stride, nullptr);
  const T no_alpha{};
  EXPECT_EQ(gemm_par<T>("N", "N", &p.m, &p.n, &p.k, &no_alpha, a.data(), &a_stride, b.data(), &b_stride, &p.beta,
                        p.c.values.data(), &p.c.ld, GemmPath::packed_both, &descriptor),
            0);
  // The call was given another nonzero beta, but it adds to C unscaled, so the model needs one.
  // The change has to wait until after the call.
  p.beta = one<T>;
  EXPECT_TRUE(p.solved());
}

/// Terms up to a multiple of `group` go to the sums l mod `lanes`, which are folded by halves; the rest follow singly.
template <class T, class Add>
T sum_in_lanes(Index k, Index group, std::size_t lanes, Add add) {
  // With k = 23, group 8 and 4 lanes, terms 0 to 15 go to the four sums, which are folded at
  // distances 2 and 1. Terms 16 to 22 are then added to the folded sum in turn.
  std::vector<T> sums(lanes);
  Index l = 0;
  for (; l < k / group * group; ++l) sums[l % lanes] = add(sums[l % lanes], l);
  std::vector<std::size_t> distances;
  for (std::size_t distance = lanes / 2; distance > 0; distance /= 2) distances.push_back(distance);
  T sum = tree_sum(sums, distances);
  for (; l < k; ++l) sum = add(sum, l);
  return sum;
}

/// What a tile makes of x . y.
template <class T>
T tile_sum(const std::vector<T>& x, const std::vector<T>& y) {
  // The products of real and imaginary parts run in separate sums that meet only at the end.
  // Combining them term by term would round differently.
  const auto sum = [&](auto of_x, auto of_y) {
    RealOf<T> total = 0;
    for (std::size_t l = 0; l < x.size(); ++l) total += of_x(x[l]) * of_y(y[l]);
    return total;
  };
  const auto re = real_part<T>;
  const auto im = imag_part<T>;
  return number<T>(sum(re, re) - sum(im, im), sum(im, re) + sum(re, im));
}

/// What one of `rows` leftover rows makes of it.
template <class T>
T leftover_sum(const std::vector<T>& x, const std::vector<T>& y, Index rows, bool leftover_column) {
  const Index lanes = is_single<T> ? 8 : 4;
  // For 44 terms a group of 16 leaves 12 to be added singly, and a group of 8 leaves 4. Complex
  // types never have long groups, since rows is at least 1.
  const bool long_groups = leftover_column && rows <= by_type<T>(3, 1, 0, 0);
  const bool doubled = long_groups && rows == 1 && is_single<T>;
  return sum_in_lanes<T>(std::ssize(x), long_groups ? 16 : lanes, doubled ? 16 : lanes, [&](T sum, Index l) {
    return (sum + real_part(x[l]) * y[l]) + number<T>(0, imag_part(x[l])) * y[l];
  });
}

TYPED_TEST(Gemm, BlockedSumsKeepTheirOrder) {
  using T = TypeParam;
  constexpr Int k_block = 44;
  const Int whole_rows = 3 * unroll<T>.m;
  for (Int rest = 1; rest < unroll<T>.m; ++rest) {
    Problem<T> p("TN", {whole_rows + rest, 5, 2 * k_block}, number<T>(0.3, 0.7), Data::rounding);
    // Each block of terms is summed from zero and then added to C, so the block boundary shows in
    // the rounding. Alpha is multiplied into x first, as it is when A is packed. Column 4 is the
    // leftover one for every type, as 5 is one more than a multiple of both 4 and 2.
    const auto model = [&](Index i, Index j, T c) {
      for (const Int first : {0, k_block}) {
        std::vector<T> x;
        std::vector<T> y;
        for (Index l = first; l < first + k_block; ++l) {
          x.push_back(p.alpha * p.a(i, l));
          y.push_back(p.b(l, j));
        }
        c += i < whole_rows ? tile_sum(x, y) : leftover_sum(x, y, rest, j == 4);
      }
      return c;
    };
    for (const GemmPath path : packing_paths) {
      auto descriptor = descriptor_with<T>({0, 0, k_block});
      p.run(gemm_par<T>, path, &descriptor);
      EXPECT_TRUE(p.holds(model)) << code(path);
    }
  }
}

TYPED_TEST(Gemm, ColumnFormAddsTermByTerm) {
  using T = TypeParam;
  // Without buffers the product falls back to forms that work on the plain operands.
  standin::refuse_all_allocations();
  for (const char* letters : {"NN", "NT", "NC", is_complex<T> ? "TC" : "NN"}) {
    Problem<T> p(letters, {15, 5, 23}, number<T>(0.3, 0.7), Data::rounding);
    p.run(gemm<T>);
    EXPECT_TRUE(p.solved());
  }
}

TYPED_TEST(Gemm, RankOneUpdate) {
  using T = TypeParam;
  // With k = 1 the vectors are contiguous or strided as the letters make them.
  for (const char* letters : all_letters) {
    for (const T beta : betas<T>()) {
      for (const T alpha : {T{}, number<T>(0.7, 0.1)}) {
        Problem<T> p(letters, {31, 3, 1}, beta, Data::rounding);
        p.alpha = alpha;
        if (is_zero(alpha)) std::ranges::fill(p.a.values, poison<T>());
        // With k = 1 a transposed A is a single stored row, walked by its leading dimension, and a
        // plain one is a contiguous column. For B it is the other way round.
        RYN_TYPED(x, gemmger)
        (letters, letters + 1, &p.m, &p.n, &alpha, p.a.values.data(), ptr(p.a.transposed ? p.a.ld : 1),
         p.b.values.data(), ptr(p.b.transposed ? 1 : p.b.ld), &beta, p.c.values.data(), &p.c.ld);
        EXPECT_TRUE(p.solved(is_zero(alpha) ? 0 : 1));
      }
    }
  }
  const T x[] = {number<T>(1), number<T>(2)};
  std::vector<T> c(4);
  // With a negative increment the pointer names the first element taken, not the lowest address.
  // Both vectors are therefore (2, 1), and C becomes 4, 2, 2, 1 by columns.
  RYN_TYPED(x, gemmger)("N", "N", ptr(2), ptr(2), &one<T>, x + 1, ptr(-1), x + 1, ptr(-1), ptr(T{}), c.data(), ptr(2));
  EXPECT_TRUE(same_values(c, std::vector<T>{number<T>(4), x[1], x[1], x[0]}));
}

template <class T>
struct ComplexGemm : ::testing::Test {};
TYPED_TEST_SUITE(ComplexGemm, ComplexTypes);

TYPED_TEST(ComplexGemm, DotFormKeepsItsOrder) {
  using T = TypeParam;
  standin::refuse_all_allocations();
  for (const std::string letters : {"TN", "TT", "CN", "CT", "CC"}) {
    Problem<T> p(letters.c_str(), {3, 4, 23}, number<T>(0.3, 0.7), Data::rounding);
    p.run(gemm<T>);
    EXPECT_TRUE(p.holds([&](Index i, Index j, T c) {
      const auto add = [&](T sum, Index l) { return sum + p.a(i, l) * p.b(l, j); };
      // Of 23 terms, groups of 8 take 16 and leave 7 to be added singly.
      if (is_single<T>) return c + p.alpha * sum_in_lanes<T>(p.k, 8, 4, add);
      if (i < 2 || (letters != "CT" && letters != "CC"))
        return c + p.alpha * sum_in_lanes<T>(p.k, i < 2 ? 4 : 8, 2, add);
      // The third row of these forms folds its two lanes after 16 terms and goes on with the
      // result in the first lane. Terms 16 to 21 alternate between the lanes, which are folded
      // again before term 22. Alpha is applied last, as in the other cases.
      T pair[2] = {sum_in_lanes<T>(16, 8, 2, add)};
      for (Index l = 16; l < 22; ++l) pair[l % 2] = add(pair[l % 2], l);
      return c + p.alpha * add(pair[0] + pair[1], 22);
    }));
  }
}

TYPED_TEST(ComplexGemm, SomeFormsMultiplyByABetaOfOne) {
  using T = TypeParam;
  const auto makes_nan = [](auto routine, const char* letters, Int k) {
    Problem<T> p(letters, {1, 1, k}, one<T>);
    // Infinity times a complex one has the imaginary product infinity * 0, which is NaN, so a
    // multiplication by beta leaves a trace. The value goes into old_c because run copies that
    // over C.
    p.old_c[0].re = INFINITY;
    p.run(routine);
    return is_nan(p.c(0, 0));
  };
  EXPECT_FALSE(makes_nan(gemm<T>, "NN", 1));
  EXPECT_FALSE(makes_nan(gemm<T>, "TC", 1));
  EXPECT_TRUE(makes_nan(gemm<T>, "TN", 1));
  EXPECT_TRUE(makes_nan(gemm3m<T>, "NN", 0));
}

TYPED_TEST(ComplexGemm, ThreeProductsAreExactAcrossTheirBlocks) {
  using T = TypeParam;
  const auto check = [](const char* letters, GemmExtents size, T alpha, T beta) {
    Problem<T> p(letters, size, beta);
    p.alpha = alpha;
    p.run(gemm3m<T>);
    EXPECT_TRUE(p.solved());
  };
  standin::settings().watch_memory = false;
  for (const char* letters : all_letters) {
    for (const T beta : betas<T>()) check(letters, {15, 9, 11}, letters[1] == 'N' ? one<T> : T{2, -1}, beta);
  }
  standin::settings().watch_memory = true;
  for (const GemmExtents size : {GemmExtents{257, 9, 9}, {9, 1001, 9}, {9, 9, 257}, {8, 9, 9}}) {
    check("CT", size, {2, -1}, {1, 1});
  }
}

TYPED_TEST(ComplexGemm, ThreeProductsGiveWayToThePlainOne) {
  using T = TypeParam;
  Problem<T> p("NC", {9, 9, 9}, T{2, 1});
  for (const int granted : {0, 1, 2}) {
    standin::refuse_allocations(granted);
    p.run(gemm3m<T>);
    EXPECT_TRUE(p.solved());
    EXPECT_EQ(standin::take_warning(), routine_name<T> + "3M");
    auto requests = standin::take_requests();
    // The plain product that takes over may ask for buffers of its own, so only the first three
    // requests count. All three are expected even when the first is refused.
    requests.resize(3);
    constexpr std::size_t scale = is_single<T> ? 1 : 2;
    EXPECT_EQ(requests,
              (std::vector<standin::Request>{{786432 * scale, 128}, {3072000 * scale, 128}, {108000 * scale, 128}}));
    standin::stop_refusing();
  }
  // An unknown letter must leave C as it was, without even scaling it by beta.
  p.b.letter = 'R';
  p.run(gemm3m<T>);
  EXPECT_TRUE(same_bits(p.c.values, p.old_c));
}

}  // namespace
}  // namespace ryn::test
