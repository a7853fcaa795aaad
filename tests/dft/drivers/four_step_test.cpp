// The four-step method: its set-up, its routines, and its phases in slices.
#include <thread>

#include "ryn/dft_drivers.h"
#include "ryn/trans.h"
#include "support/fourier.h"
#include "support/legacy.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using namespace ryn::dft;

// Checks a transform of n = n1 * n2 points done as a column phase with twiddles followed by a row
// phase. The fixture commits descriptors that are made to take the method, and this helper reaches
// the record that the set-up hangs on the descriptor, so it may be used only where cleanup_armed
// is not null. The tests compare whole transforms with a reference, repeat the phases by hand in
// slices, and then cover refused memory, unusable children and shared use.
FourStepRecord& data_of(const OwnedDescriptor& d) { return *static_cast<FourStepRecord*>(d->cleanup_armed); }

template <class C>
class FourStep : public ::testing::Test {
 protected:
  static constexpr auto set_up =
      by_precision<C>(ryn_dft_avx_xc_init_data_1d_via_2d, ryn_dft_avx_xz_init_data_1d_via_2d);
  static constexpr auto forward_routine = by_precision<C>(&Descriptor::dim_forward_c, &Descriptor::dim_forward_z);

  /// The commit takes the method for any length that claims a high order.
  static OwnedDescriptor committed(Int n, Placement placement, bool avoid_workspace) {
    auto d = create_descriptor<C>({n});
    d->placement = placement;
    d->workspace = Allowance::avoid;
    d->forward_scale = 0.5;
    const auto core = [](Descriptor* record) {
      // Raised before the core sees the record, since short lengths would not otherwise claim the
      // order that selects the method.
      record->length_order = std::max(record->length_order, 16);
      return legacy_core_1d<C>(record);
    };
    EXPECT_EQ(commit_through(*d, core), status_ok);
    // Overrides the choice made at commit, so a test can pick the form with or without a work
    // matrix. The pointer is null when the length was not split, as for a prime.
    if (d->cleanup_armed != nullptr) data_of(d).avoid_workspace = avoid_workspace;
    return d;
  }

  // The reference, computed in wider precision and halved to match the forward scale of 0.5.
  static std::vector<Wide> halved_spectrum(const std::vector<C>& x) {
    auto bins = test::dft(widened(x), -1);
    for (Wide& bin : bins) bin /= 2;
    return bins;
  }
};
TYPED_TEST_SUITE(FourStep, ComplexTypes);

TYPED_TEST(FourStep, SplitsAndTables) {
  using C = TypeParam;
  // In these cases n1 is the greatest divisor not above the square root: 1000 gives 25 * 40, and
  // 2018 only 2 * 1009.
  for (const auto& [n, n1] :
       {std::pair{12, 3}, {1000, 25}, {100000, 250}, {196608, 384}, {1 << 16, 256}, {1 << 17, 256}, {2018, 2}}) {
    const auto d = this->committed(n, Placement::in_place, true);
    const FourStepRecord& data = data_of(d);
    EXPECT_EQ(std::pair(data.n1, data.n2), std::pair(n1, n / n1));
    // A square split such as 65536 = 256 * 256 uses one child for both phases, so the two pointers
    // may be equal.
    EXPECT_EQ(data.child1 == data.child2, n == n1 * n1);
    EXPECT_NE(d->flags & flag_four_step, 0U);
    // Rows of the work matrix are padded to an odd multiple of 64 bytes. For 40 values of 16
    // bytes, 640 bytes become 704 and ld2 is 44.
    EXPECT_TRUE(data.ld2 * sizeof(C) % 128 == 64 && data.ld2 >= data.n2 && (data.ld2 - data.n2) * sizeof(C) < 128);

    // Entry 0 lies 64 bytes into the table, which is why negative m can be read: m = -4 is the
    // very first entry for 16-byte values.
    const C* const table = static_cast<const C*>(data.table) + 64 / sizeof(C);
    for (const std::int64_t m : {-4, 0, 3, data.n1 + data.n2 - 1}) {
      EXPECT_LT(std::abs(wide(table[m]) - root_of_unity(-m * m, 4 * n)), 8 * epsilon<C>) << describe(n, m);
    }
  }
  EXPECT_EQ(this->committed(1009, Placement::in_place, true)->cleanup_armed, nullptr) << "a prime";
}

TYPED_TEST(FourStep, Transforms) {
  using C = TypeParam;
  for (const Int n : {6, 19 * 21}) {
    const auto x = Random().uniform<C>(n);
    const auto expected = this->halved_spectrum(x);
    for (const bool avoid : {false, true}) {
      for (const Placement placement : {Placement::in_place, Placement::not_in_place}) {
        const auto d = this->committed(n, placement, avoid);
        const Guarded<C> input(x);
        const Guarded<C> output(n);
        const Guarded<C>& y = placement == Placement::in_place ? input : output;
        ASSERT_EQ(forward(*d, input.data(), y.data()), status_ok);
        EXPECT_TRUE(close(y, expected, 16 * epsilon<C>)) << describe(n, avoid);

        ASSERT_EQ(backward(*d, y.data(), y.data()), status_ok) << "one array, whatever the placement";
        // The forward pass halves and the backward pass does not scale, so the round trip gives n
        // / 2 times the input.
        for (C& value : y) value *= RealOf<C>{2} / n;
        EXPECT_TRUE(close(y, x, 32 * epsilon<C>)) << describe(n, avoid);
      }
    }
  }
}

TYPED_TEST(FourStep, SlicesGiveTheWhole) {
  using C = TypeParam;
  constexpr auto columns = by_precision<C>(ryn_dft_avx_xc_4step_1_2, ryn_dft_avx_xz_4step_1_2);
  constexpr auto rows = by_precision<C>(ryn_dft_avx_xc_4step_3, ryn_dft_avx_xz_4step_3);
  constexpr Int n1 = 19;
  constexpr Int n2 = 23;
  const auto x = Random().uniform<C>(n1 * n2);
  // The three layouts in turn: a separate compact output, columns made contiguous by a
  // transposition, and a work matrix with padded rows.
  for (const auto& [placement, avoid] :
       {std::pair{Placement::not_in_place, true}, {Placement::in_place, true}, {Placement::in_place, false}}) {
    const auto d = this->committed(n1 * n2, placement, avoid);
    const FourStepRecord& data = data_of(d);
    std::vector<C> whole = x;
    ASSERT_EQ(forward(*d, whole.data(), whole.data()), status_ok);

    const bool transposed = avoid && placement == Placement::in_place;
    std::vector<C> in = x;
    std::vector<C> out(n1 * data.ld2);
    // Stores value (r, c) at c * n1 + r, so that each column is contiguous and can be transformed
    // where it lies.
    for (Int p = 0; transposed && p < n1 * n2; ++p) in[p] = x[p % n1 * n2 + p / n1];
    // The later slice runs first, which shows that slices do not depend on their order. Together
    // they cover all 23 columns.
    for (const auto& [first, count] : {std::pair{5, 18}, {0, 5}}) {
      // Both pointers must already stand at the first column of the slice: n1 values per column in
      // the compact layouts, one value per column in the row-ordered ones.
      EXPECT_EQ(columns(d.get(), n1, n2, &in[first * (transposed ? n1 : 1)], &out[first * (avoid ? n1 : 1)],
                        data.child1->*this->forward_routine, count, nullptr, &data, first, 1),
                status_ok);
    }
    // The row phase expects value (r, c) at c * n1 + r. The compact output already has that order;
    // the work matrix is read at r * ld2 + c, which skips its padding. In the transposed form the
    // column phase left its result in place.
    for (Int p = 0; !transposed && p < n1 * n2; ++p) in[p] = out[avoid ? p : p % n1 * data.ld2 + p / n1];
    for (const auto& [first, count] : {std::pair{2, 17}, {0, 2}}) {
      // The forward scale goes in here, so the column phase must leave its values unscaled.
      EXPECT_EQ(
          rows(&in[first], n1, n2, data.ld2, data.child2->*this->forward_routine, count, data.child2, nullptr, 0.5),
          status_ok);
    }
    EXPECT_TRUE(same_bits(in, whole)) << avoid;
  }
}

/// Leaves a column as it is, so that the column phase shows its twiddles alone.
Int unchanged(const void*, void*, const Descriptor*, void*) { return status_ok; }

/// The column phase on a slice with columns left as they are, against a scalar model. With the work matrix the two
/// table entries multiply each value in turn; the other forms multiply it by the twiddle formed first.
TYPED_TEST(FourStep, ColumnTwiddlesFollowTheirOrders) {
  using C = TypeParam;
  constexpr auto columns = by_precision<C>(ryn_dft_avx_xc_4step_1_2, ryn_dft_avx_xz_4step_1_2);
  constexpr Int n1 = 19;
  constexpr Int n2 = 23;
  // Written out in full because the comparison is of bits: another arrangement of the products
  // could round differently.
  const auto product = [](C p, C u) { return C{p.re * u.re - p.im * u.im, p.re * u.im + p.im * u.re}; };
  const auto x = Random().uniform<C>(n1 * n2);
  for (const auto& [placement, avoid] :
       {std::pair{Placement::not_in_place, false}, {Placement::not_in_place, true}, {Placement::in_place, true}}) {
    const auto d = this->committed(n1 * n2, placement, avoid);
    const FourStepRecord& data = data_of(d);
    const C* const table = static_cast<const C*>(data.table) + 64 / sizeof(C);
    const bool transposed = avoid && placement == Placement::in_place;
    for (const Int direction : {1, -1}) {
      SCOPED_TRACE(describe(avoid, transposed, direction));
      std::vector<C> in = x;
      std::vector<C> out(n1 * data.ld2);
      // Starting from a copy of the output keeps its zero padding in the expectation, so a write
      // past column n2 of the work matrix would be noticed.
      std::vector<C> expected = transposed ? in : out;
      for (Int c = 0; c < n2; ++c) {
        for (Int r = 0; r < n1; ++r) {
          // Table entry m has phase -m * m / (4n), so far times conj(near) has phase -((c + r)^2 -
          // (c - r)^2) / (4n) = -c * r / n. For c = 3 and r = 2 that is (25 - 1) / 4 = 6 steps of
          // 1 / n.
          const C far = table[c + r];
          const C near = table[std::abs(c - r)];
          const C y = x[r * n2 + c];
          // The backward direction conjugates the twiddle. The nesting matters as well, since both
          // forms agree in exact arithmetic but not in their last bits.
          const C result = direction == 1
                               ? (avoid ? product(product(far, conj(near)), y) : product(conj(near), product(far, y)))
                               : (avoid ? product(product(conj(far), near), y) : product(conj(far), product(near, y)));
          // The compact forms store column after column, the work matrix row after row at distance
          // ld2.
          expected[avoid ? c * n1 + r : r * data.ld2 + c] = result;
        }
      }
      for (Int p = 0; transposed && p < n1 * n2; ++p) in[p] = x[p % n1 * n2 + p / n1];
      for (const auto& [first, count] : {std::pair{5, 18}, {0, 5}}) {
        EXPECT_EQ(columns(d.get(), n1, n2, &in[first * (transposed ? n1 : 1)], &out[first * (avoid ? n1 : 1)],
                          unchanged, count, nullptr, &data, first, direction),
                  status_ok);
      }
      EXPECT_TRUE(same_bits(transposed ? in : out, expected));
    }
  }
}

TYPED_TEST(FourStep, Refusals) {
  using C = TypeParam;
  const auto x = Random().uniform<C>(35);
  const auto expected = this->halved_spectrum(x);
  for (const bool avoid : {false, true}) {
    const auto d = this->committed(35, Placement::in_place, avoid);
    // Marks the record's work matrix as taken, so a transform that wants one must allocate its
    // own. The form without a work matrix is unaffected.
    data_of(d).busy = 1;
    const int refusals = refuse_each_allocation([&] {
      auto y = x;
      const Int status = forward(*d, y.data());
      // A refusal may either be reported or be survived, but a status of ok has to come with the
      // right result.
      EXPECT_TRUE(status == status_no_memory || (status == status_ok && close(y, expected, 16 * epsilon<C>)));
    });
    EXPECT_EQ(refusals, avoid ? 1 : 2) << "a block buffer, and a work matrix of its own";
  }

  const auto d = create_descriptor<C>({35});
  // The set-up is called directly here, so the length it reads is filled in by hand.
  d->first_length = 35;
  refuse_each_allocation([&] {
    if (this->set_up(d.get(), d.get()) == status_ok) {
      EXPECT_NE(data_of(d).child1->*this->forward_routine, nullptr);
      EXPECT_NE(data_of(d).child2->*this->forward_routine, nullptr);
    }
    // Runs after failed set-ups too, so whatever a refused round had built is released before the
    // next one starts.
    d->release(d.get());
  });
}

TYPED_TEST(FourStep, AChildWithoutRecordRoutinesFailsTheSetUp) {
  using C = TypeParam;
  // Where the core's node declines a child, a later node takes it and leaves unset the record routines that the method
  // calls.
  const auto d = create_descriptor<C>({35});
  d->first_length = 35;
  standin::dft_settings().declines_four_step_children = true;
  const Int status = this->set_up(d.get(), d.get());
  // Switched back before the first assertion, because a failing ASSERT leaves the test and would
  // carry the setting into later ones.
  standin::dft_settings().declines_four_step_children = false;
  EXPECT_EQ(status, status_failed);
  ASSERT_NE(d->cleanup_armed, nullptr) << "the record stays until the release";
  EXPECT_EQ(data_of(d).child1->*this->forward_routine, nullptr);
  d->release(d.get());
  EXPECT_EQ(d->cleanup_armed, nullptr);
}

// Four threads use one descriptor, with a shared input that is only read and an output for each.
// The record's work matrix serves one call at a time, so calls that find it busy need their own,
// and the results must still agree to the bit. A final busy of 0 shows that the matrix was given
// back.
TYPED_TEST(FourStep, ConcurrentCallsShareOneRecord) {
  using C = TypeParam;
  const auto d = this->committed(1000, Placement::not_in_place, false);
  auto x = Random().uniform<C>(1000);
  std::vector results(4, x);
  std::vector<std::thread> threads;
  for (auto& y : results) {
    threads.emplace_back([&] {
      for (int round = 0; round < 20; ++round) forward(*d, x.data(), y.data());
    });
  }
  for (std::thread& thread : threads) thread.join();
  for (const auto& y : results) EXPECT_TRUE(same_bits(y, results[0]));
  EXPECT_EQ(data_of(d).busy, 0);
}

}  // namespace
}  // namespace ryn::test
