// The dot products, asum and nrm2 against scalar models of their orders of summation, bit for bit.
#include "ryn/level1.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using Distances = std::vector<std::size_t>;

/// A running sum that takes its terms stage by stage.
template <class S>
class Model {
 public:
  // The terms are all evaluated here, in order of i, and start sits in the first partial sum, so a
  // bias or an old value joins the terms dealt to that sum. For n = 0 the result is start itself.
  template <class Term>
  Model(Int n, Term term, S start = 0) : sums_{start} {
    for (Int i = 0; i < n; ++i) terms_.push_back(term(i));
  }

  /// Deals all whole blocks out over the first `count` partial sums.
  Model& deal(std::size_t count, std::size_t block = 0) {
    // With block left at 0, a block is one term per sum. deal(8, 32) on 45 terms takes 32 of them,
    // four to each sum, and leaves 13 to the next stage.
    block = std::max(block, count);
    // The sums do not shrink, so a narrower second stage adds to the first few of the old ones,
    // and all of them wait for the same fold.
    sums_.resize(std::max(count, sums_.size()));
    for (; terms_.size() - next_ >= block; next_ += block) {
      for (std::size_t k = 0; k < block; ++k) sums_[k % count] += terms_[next_ + k];
    }
    return *this;
  }

  Model& fold(const Distances& distances) {
    // The folded value becomes the only partial sum, which lets the next stage carry it on.
    sums_ = {tree_sum(sums_, distances)};
    return *this;
  }

  Model& tree(const Distances& distances) { return deal(std::size_t{1} << distances.size()).fold(distances); }

  /// Deals over `count` sums, then over half as many, and so on.
  Model& halving(std::size_t count) {
    // Each round adds the upper half of the sums to the lower half but leaves the upper values in
    // place, so no fold() may follow. Seven terms under halving(4) go as 4, then 2, and finish()
    // takes the last.
    for (; count > 1; count /= 2) {
      deal(count);
      for (std::size_t k = 0; k < count / 2; ++k) sums_[k] += sums_[k + count / 2];
    }
    return *this;
  }

  /// Even and odd terms apart, to the last one.
  S by_parity() {
    // The zero gives an odd last term a partner: five terms become three pairs, while four terms
    // leave the zero itself to finish().
    terms_.push_back(0);
    return deal(2).fold({1}).finish();
  }

  // Adds what the stages left over, term by term, to the first sum; the other sums must have been
  // folded into it before.
  S finish() { return deal(1).sums_[0]; }

 private:
  std::vector<S> terms_;
  std::vector<S> sums_;
  std::size_t next_ = 0;
};

/// A random vector argument.
template <class T>
struct Argument {
  Argument(Random& random, Int n, Int increment)
      : inc(increment), memory(spread(random.uniform<T>(n), inc), n % 4 * sizeof(RealOf<T>)), n(n) {}

  const T* data() const { return memory.data(); }
  T walked(Int i) const { return memory[place(i, n, inc)]; }
  T forward(Int i) const { return memory[i * std::abs(inc)]; }
  RealOf<T> part(Int i) const { return as_reals(data())[i]; }

  // Declared ahead of memory because the constructor spreads the values by this member, and
  // members are initialized in order of declaration.
  Int inc;
  Guarded<T> memory;
  Int n;
};

template <class T, class Check>
void for_each_case(Check check) {
  Random random;
  for (const auto& [incx, incy] : {std::pair(1, 1), {-1, -1}, {2, 2}, {-2, 3}, {1, -1}, {-3, -2}, {0, 1}}) {
    // The lengths lie on both sides of the block sizes in the models: 63 terms miss a block of 64,
    // 64 fill one, and 190 fill two and leave 62.
    for (const Int n : {0, 1, 3, 6, 8, 15, 16, 29, 63, 64, 127, 190}) {
      SCOPED_TRACE(describe("n", n, "increments", incx, incy));
      check(n, Argument<T>(random, n, incx), Argument<T>(random, n, incy));
    }
  }
}

/// The pair of elements that dsdot and the complex dots take i-th.
template <class T>
std::pair<T, T> flipped_pair(const Argument<T>& x, const Argument<T>& y, Int i) {
  // When both steps are negative, turning both vectors round keeps the pairs and changes only
  // their order, which decides the last bits.
  return x.inc < 0 && y.inc < 0 ? std::pair(x.forward(i), y.forward(i)) : std::pair(x.walked(i), y.walked(i));
}

TEST(Reductions, DoubleDotAndAxpySum) {
  for_each_case<double>([](Int n, const auto& x, const auto& y) {
    Model<double> dot(n, [&](Int i) { return x.walked(i) * y.walked(i); });
    // Of 63 contiguous terms, 32 go to eight sums, 30 more to the first two of them, and finish()
    // adds the last one after the fold.
    x.inc == 1 && y.inc == 1 ? dot.deal(8, 32).deal(2) : dot.deal(8);
    EXPECT_EQ(ryn_blas_avx_xddot(&n, x.data(), &x.inc, y.data(), &y.inc), dot.fold({2, 4, 1}).finish());

    // A step of 0 for y makes the axpy a reduction into this one element, whose old value starts
    // the first partial sum.
    double sum = 0.7;
    Model<double> model(
        n, [&](Int i) { return 0.3 * x.walked(i); }, sum);
    ryn_blas_avx_xdaxpy(&n, ptr(0.3), x.data(), &x.inc, &sum, ptr(0));
    EXPECT_EQ(sum, model.tree({4, 8, 2, 1}).tree({2, 1}).finish());
  });
}

TEST(Reductions, SingleDotAndAxpySum) {
  for_each_case<float>([](Int n, const auto& x, const auto& y) {
    Model<float> dot(n, [&](Int i) { return x.walked(i) * y.walked(i); });
    x.inc == 1 && y.inc == 1 ? dot.deal(16, 64).deal(4).fold({4, 8, 1, 2}) : dot.tree({8, 4, 2, 1});
    EXPECT_EQ(ryn_blas_avx_xsdot(&n, x.data(), &x.inc, y.data(), &y.inc), dot.finish());

    float sum = 0.7F;
    Model<float> model(
        n, [&](Int i) { return 0.3F * x.walked(i); }, sum);
    ryn_blas_avx_xsaxpy(&n, ptr(0.3F), x.data(), &x.inc, &sum, ptr(0));
    EXPECT_EQ(sum, model.tree({8, 4, 2, 1}).finish());
  });
}

TEST(Reductions, SingleDotsInDoublePrecision) {
  for_each_case<float>([](Int n, const auto& x, const auto& y) {
    Model<double> biased(
        n, [&](Int i) { return double{x.walked(i)} * y.walked(i); }, 0.7F);
    EXPECT_EQ(ryn_blas_avx_xsdsdot(&n, ptr(0.7F), x.data(), &x.inc, y.data(), &y.inc),
              static_cast<float>(biased.tree({4, 2, 1}).finish()));

    Model<double> dot(n, [&](Int i) { return double{flipped_pair(x, y, i).first} * flipped_pair(x, y, i).second; });
    // Only contiguous vectors with equal steps are split over four sums; the others add up in one
    // sum, in order.
    if (x.inc == y.inc && std::abs(x.inc) == 1) dot.halving(4);
    EXPECT_EQ(ryn_blas_avx_xdsdot(&n, x.data(), &x.inc, y.data(), &y.inc), dot.finish());
  });

  // The bias shares the first partial sum with element 0, and so cancels before the one is added.
  const float x[8] = {-1e30F, 0, 0, 0, 1};
  const float ones[8] = {1, 1, 1, 1, 1, 1, 1, 1};
  // A bias added after the fold would meet -1e30 + 1, which rounds to -1e30, and the result would
  // be 0.
  EXPECT_EQ(ryn_blas_avx_xsdsdot(ptr(8), ptr(1e30F), x, ptr(1), ones, ptr(1)), 1);
}

template <class T>
class ComplexReductions : public ::testing::Test {};
TYPED_TEST_SUITE(ComplexReductions, ComplexTypes);

TYPED_TEST(ComplexReductions, Dots) {
  using T = TypeParam;
  using R = RealOf<T>;
  for_each_case<T>([](Int n, const auto& x, const auto& y) {
    const auto sum = [&](R T::*of_x, R T::*of_y) {
      Model<R> model(n, [&](Int i) { return flipped_pair(x, y, i).first.*of_x * flipped_pair(x, y, i).second.*of_y; });
      return is_single<T> && x.inc == y.inc && std::abs(x.inc) == 1 ? model.halving(4).finish() : model.by_parity();
    };
    const R rr = sum(&T::re, &T::re);
    const R ii = sum(&T::im, &T::im);
    const R ri = sum(&T::re, &T::im);
    const R ir = sum(&T::im, &T::re);
    const auto dotu = by_precision<T>(ryn_blas_avx_xcdotu, ryn_blas_avx_xzdotu);
    const auto dotc = by_precision<T>(ryn_blas_avx_xcdotc, ryn_blas_avx_xzdotc);
    T result = poison<T>();
    EXPECT_EQ(dotu(&result, &n, x.data(), &x.inc, y.data(), &y.inc), &result);
    EXPECT_EQ(result, (T{rr - ii, ir + ri}));
    // conj(x) * y turns the sign of the imaginary part of x, so ii is added and ir subtracted.
    EXPECT_EQ(*dotc(&result, &n, x.data(), &x.inc, y.data(), &y.inc), (T{rr + ii, ri - ir}));
  });
}

template <class T>
class Norms : public ::testing::Test {};
TYPED_TEST_SUITE(Norms, AllTypes);

TYPED_TEST(Norms, Asum) {
  using T = TypeParam;
  using R = RealOf<T>;
  const auto asum = by_type<T>(ryn_blas_avx_xsasum, ryn_blas_avx_xdasum, ryn_blas_avx_xscasum, ryn_blas_avx_xdzasum);
  for_each_case<T>([&](Int n, const auto& x, const auto&) {
    // A real vector with step -1 is summed in memory order like one with step 1; a complex one is
    // walked element by element.
    const bool contiguous = x.inc == 1 || (x.inc == -1 && !is_complex<T>);
    auto model = contiguous ? Model<R>(n * parts_of<T>, [&](Int i) { return std::abs(x.part(i)); })
                            : Model<R>(n, [&](Int i) { return abs1(is_complex<T> ? x.walked(i) : x.forward(i)); });
    if (!is_single<T>) {
      model.tree({4, 8, 2, 1}).tree({2, 1});
    } else {
      // Of 63 contiguous floats, 32 fill the first tree, 24 go to the eight sums of the second,
      // and 7 are added singly.
      model.tree(contiguous ? Distances{8, 16, 4, 2, 1} : Distances{8, 4, 2, 1});
      if (contiguous || is_complex<T>) model.tree({4, 2, 1});
    }
    EXPECT_EQ(asum(&n, x.data(), &x.inc), model.finish());
  });
}

template <class T>
RealOf<T> nrm2(Int n, const T* x, Int increment) {
  const auto kernel = by_type<T>(ryn_blas_avx_xsnrm2, ryn_blas_avx_xdnrm2, ryn_blas_avx_xscnrm2, ryn_blas_avx_xdznrm2);
  return static_cast<RealOf<T>>(kernel(&n, x, &increment));
}

TYPED_TEST(Norms, Nrm2) {
  using T = TypeParam;
  using W = Wider<T>;
  for_each_case<T>([&](Int n, const auto& x, const auto&) {
    const auto square = [](W value) { return value * value; };
    W sum = Model<W>(n, [&](Int i) { return square(real_part(x.forward(i))); }).finish() +
            Model<W>(n, [&](Int i) { return square(imag_part(x.forward(i))); }).finish();
    if (std::abs(x.inc) == 1) {
      // Contiguous complex data counts as 2n reals, so real and imaginary squares share the
      // partial sums instead of being summed apart.
      sum = Model<W>(n * parts_of<T>, [&](Int i) { return square(x.part(i)); }).halving(is_single<T> ? 16 : 4).finish();
    }
    EXPECT_EQ(nrm2(n, x.data(), x.inc), static_cast<RealOf<T>>(std::sqrt(sum)));
  });
}

TYPED_TEST(Norms, Nrm2NeitherOverflowsNorUnderflows) {
  using T = TypeParam;
  // The squares leave the range of the type, 0x1p200 for float and 0x1p1800 for double, while 3, 4
  // and 5 times a power of two stay exact.
  const RealOf<T> huge = by_precision<T>(0x1p100F, 0x1p900);
  for (const auto scale : {huge, 1 / huge}) {
    const T x[] = {from_real<T>(3 * scale), from_real<T>(-4 * scale)};
    EXPECT_EQ(nrm2(2, x, 1), 5 * scale);
  }
}

TEST(Reductions, DoubleNrm2SelectsFullPrecisionAndRestoresTheCallers) {
  const auto x = Random().uniform<double>(100);
  // Computed before the control word changes, as the value the call under reduced precision must
  // reproduce.
  const long double expected = ryn_blas_avx_xdnrm2(ptr(100), x.data(), ptr(1));
  const std::uint16_t single_precision = 0x007F;
  std::uint16_t original = 0;
  std::uint16_t after = 0;
  asm volatile("fnstcw %0; fldcw %1" : "=m"(original) : "m"(single_precision));
  const long double norm = ryn_blas_avx_xdnrm2(ptr(100), x.data(), ptr(1));
  asm volatile("fnstcw %0; fldcw %1" : "=m"(after) : "m"(original));
  EXPECT_EQ(norm, expected);
  EXPECT_EQ(after, single_precision);
  EXPECT_EQ(norm != static_cast<double>(norm), is_32_bit) << "the root is unrounded where it comes back in st(0)";
}

}  // namespace
}  // namespace ryn::test
