// What the drivers leave behind when a routine fails, and how much scratch they take.
#include "ryn/dft_drivers.h"
#include "support/legacy.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using namespace dft;

// Commits real descriptors, then swaps their one-dimensional routines for stubs that count calls
// and fail at a chosen one. The status, the number of calls, the lines that reached the
// destination and the scratch requested then show how a driver grouped its lines and where it
// stopped. The row pass is called directly with a stub that records each row. The stubs report
// through globals, which have to be reset before each run.
int calls = 0;
int failing_call = 0;

/// Marks the first real of its line. From the failing call on, each call answers another bit.
template <class R>
Int marking(const void*, void* dst, const Descriptor*, void*) {
  *static_cast<R*>(dst) = 1;
  // With failing_call = 6, calls 6, 7 and 8 answer 16, 32 and 64, so the sum in the final status
  // names the failed calls whose answers were combined.
  return ++calls < failing_call ? 0 : 16 << (calls - failing_call);
}

// What one run leaves to be seen. lines_written counts lines in the caller's destination, not
// those that stayed in scratch; scratch_bytes is 0 when the driver requested no memory.
struct Outcome {
  Int status;
  int calls;
  Index lines_written;
  std::size_t scratch_bytes;

  friend bool operator==(const Outcome&, const Outcome&) = default;
  friend std::ostream& operator<<(std::ostream& out, const Outcome& o) {
    return out << describe(o.status, o.calls, o.lines_written, o.scratch_bytes);
  }
};

/// 20 forward transforms of 6 points.
template <class T>
Outcome outcome(Placement placement, Int in_stride, Int out_stride, Int distance, int failing,
                std::uint32_t options = 0) {
  using R = RealOf<T>;
  const auto d = create_descriptor<T>({6});
  set_strides(*d, {0, in_stride}, {0, out_stride});
  set_batch(*d, 20, distance, distance);
  d->placement = placement;
  d->option_bits = options;
  EXPECT_EQ(commit_legacy<T>(*d), status_ok);
  // Must follow the commit, which chooses the routines itself and would replace the stubs.
  d->dim_forward_c = d->dim_forward_z = d->dim_real_forward_s = d->dim_real_forward_d = marking<R>;

  std::vector<R> in(1000);
  std::vector<R> out(1000);
  calls = 0;
  failing_call = failing;
  // Discards the requests made by the commit, so that the next call returns those of the transform
  // alone.
  standin::take_requests();
  const Int status = forward(*d, in.data(), out.data());
  const auto requests = standin::take_requests();
  EXPECT_TRUE(requests.empty() || (requests.size() == 1 && requests[0].alignment == 4096));
  // The arrays start at zero and the stub writes a single 1 per line, so the number of ones is the
  // number of lines that arrived.
  return {status, calls, std::ranges::count(placement == Placement::in_place ? in : out, 1),
          requests.empty() ? 0 : requests[0].bytes};
}

using enum Placement;

TEST(DriverFailure, BlockIsNotWritten) {
  // Distance 1 puts the lines side by side, and they are handled in blocks of 8. Call 11 falls in
  // the second block, which is dropped whole: 8 lines are written, and the calls stop at once. The
  // scratch holds 8 lines of 6 values of 16 bytes.
  EXPECT_EQ(outcome<ComplexD>(in_place, 20, 20, 1, 11), (Outcome{16, 11, 8, 8 * 6 * 16}));
  EXPECT_EQ(outcome<ComplexF>(not_in_place, 20, 20, 1, 19), (Outcome{16, 19, 16, 16 * 6 * 8}));
  EXPECT_EQ(outcome<double>(in_place, 20, 20, 1, 11), (Outcome{16, 11, 8, 8 * 8 * 8 + 1024}));
  EXPECT_EQ(outcome<float>(not_in_place, 20, 20, 1, 18), (Outcome{16, 18, 16, 16 * 8 * 4 + 512}));
}

TEST(DriverFailure, LoneLineIsWrittenBack) {
  EXPECT_EQ(outcome<ComplexF>(in_place, 2, 2, 16, 3), (Outcome{16, 3, 3, 6 * 8}));
  EXPECT_EQ(outcome<float>(in_place, 2, 2, 16, 3), (Outcome{16, 3, 3, 8 * 4}));
  EXPECT_EQ(outcome<double>(not_in_place, 1, 2, 16, 3), (Outcome{16, 3, 3, (8 + 4096) * 8}));
  EXPECT_EQ(outcome<double>(not_in_place, 2, 1, 16, 3), (Outcome{16, 3, 3, 0}));
}

TEST(DriverFailure, GroupIsFinishedAndItsStatusesCombined) {
  // Groups have four lines. Call 6 fails in the second group, yet calls 7 and 8 still run and add
  // their bits. That group stays in scratch, so only the first four lines arrive.
  EXPECT_EQ(outcome<ComplexF>(not_in_place, 2, 2, 16, 6), (Outcome{16 + 32 + 64, 8, 4, 4 * 8 * 8}));
  // The unit output stride lets the routine write straight to the destination, so the failed
  // group's lines appear there too.
  EXPECT_EQ(outcome<ComplexD>(not_in_place, 2, 1, 16, 7), (Outcome{16 + 32, 8, 8, 0}));
  EXPECT_EQ(outcome<ComplexD>(not_in_place, 1, 2, 16, 7, option_destroy_input), (Outcome{16 + 32, 8, 4, 0}));
}

int row_calls = 0;
int row_failing = 0;
std::vector<std::vector<ComplexD>> rows_seen;

/// Doubles its line, and answers 16 at the failing call.
Int doubling(const void* src, void* dst, const Descriptor* record, void*) {
  auto* const x = static_cast<ComplexD*>(dst);
  // Saved before the doubling, so the test can check what was gathered.
  rows_seen.emplace_back(x, x + record->first_length);
  for (Index j = 0; j < record->first_length; ++j) x[j] *= 2.0;
  // A call that is not in place answers 16 without being counted.
  return src == dst && ++row_calls != row_failing ? 0 : 16;
}

TEST(DriverFailure, RowPassWritesTheRowsFinishedBeforeTheFailingBlock) {
  // 17 complex rows of 3 values: in blocks of 8, 8 and 1 when they are adjacent, else one at a time.
  Descriptor second{};
  second.first_length = 3;
  Descriptor first{};
  first.first_length = 35;
  first.next_dimension = &second;
  // Call 11 lies in the second block of 8, so 8 rows are written when adjacent. At stride 2 the
  // rows go singly and the ten before the failure are written; the failing row is not.
  for (const auto& [stride1, failing, written] : {std::tuple{1, 0, 17}, {1, 11, 8}, {2, 11, 10}}) {
    const Int stride2 = 40 * stride1;
    const auto cell = [&](Index i, Index j) { return i * stride1 + j * stride2; };
    // The value -1 marks the places that belong to no row, for the last check.
    std::vector<double> data(3 * stride2, -1.0);
    for (Index i = 0; i < 34; ++i) {
      // Reals 2c and 2c + 1 form complex row c: row 3 at position 2 must arrive as 2006 + 2007i.
      for (Index j = 0; j < 3; ++j) data[cell(i, j)] = 1000.0 * j + i;
    }
    row_calls = 0;
    row_failing = failing;
    rows_seen.clear();
    Int status = -1;
    ryn_dft_avx_dz2_r_dft(data.data(), &stride1, &stride2, ptr(17), doubling, &first, &status, nullptr);
    EXPECT_EQ(status, failing == 0 ? 0 : 16);
    ASSERT_EQ(std::ssize(rows_seen), failing == 0 ? 17 : failing);
    for (Index c = 0; c < std::ssize(rows_seen); ++c) {
      for (Index j = 0; j < 3; ++j) EXPECT_EQ(rows_seen[c][j], (ComplexD{1000.0 * j + 2 * c, 1000.0 * j + 2 * c + 1}));
    }
    for (Index i = 0; i < 34; ++i) {
      for (Index j = 0; j < 3; ++j) {
        // Each cell is reset to -1 once read, so afterwards any other value in the array is a
        // write outside the rows. Two reals make a row, hence i / 2.
        EXPECT_EQ(std::exchange(data[cell(i, j)], -1.0), (i / 2 < written ? 2 : 1) * (1000.0 * j + i))
            << describe("stride", stride1, "row", i, "position", j);
      }
    }
    EXPECT_EQ(data, std::vector(data.size(), -1.0)) << "between the rows";
  }
}

TEST(Drivers, OutOfPlaceDriverGathersTheLinesOfAnInPlaceDescriptor) {
  const auto d = create_descriptor<double>({2});
  set_strides(*d, {0, 2}, {0, 1});
  d->conjugate_even_storage = Storage::complex_complex;
  ASSERT_EQ(commit_legacy<double>(*d), status_ok);
  // The samples 3 and 1 lie at stride 2, and the result overwrites the same array: 3 + 1 = 4 and 3
  // - 1 = 2, with zero imaginary parts where the 100s were. The samples have to be gathered before
  // the output is stored.
  std::vector<double> data = {3, 100, 1, 100};
  EXPECT_EQ(ryn_dft_avx_xdzforward_out(d.get(), data.data(), as_complex(data.data()), 1, nullptr), status_ok);
  EXPECT_EQ(data, (std::vector<double>{4, 0, 2, 0}));
}

}  // namespace
}  // namespace ryn::test
