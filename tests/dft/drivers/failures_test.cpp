// What the drivers leave behind when a routine fails, and how much scratch they take.
#include "ryn/dft_drivers.h"
#include "support/legacy.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using namespace dft;

int calls = 0;
int failing_call = 0;

/// Marks the first real of its line. From the failing call on, each call answers another bit.
template <class R>
Int marking(const void*, void* dst, const Descriptor*, void*) {
  *static_cast<R*>(dst) = 1;
  return ++calls < failing_call ? 0 : 16 << (calls - failing_call);
}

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
  d->dim_forward_c = d->dim_forward_z = d->dim_real_forward_s = d->dim_real_forward_d = marking<R>;

  std::vector<R> in(1000);
  std::vector<R> out(1000);
  calls = 0;
  failing_call = failing;
  standin::take_requests();
  const Int status = forward(*d, in.data(), out.data());
  const auto requests = standin::take_requests();
  EXPECT_TRUE(requests.empty() || (requests.size() == 1 && requests[0].alignment == 4096));
  return {status, calls, std::ranges::count(placement == Placement::in_place ? in : out, 1),
          requests.empty() ? 0 : requests[0].bytes};
}

using enum Placement;

TEST(DriverFailure, BlockIsNotWritten) {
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
  EXPECT_EQ(outcome<ComplexF>(not_in_place, 2, 2, 16, 6), (Outcome{16 + 32 + 64, 8, 4, 4 * 8 * 8}));
  EXPECT_EQ(outcome<ComplexD>(not_in_place, 2, 1, 16, 7), (Outcome{16 + 32, 8, 8, 0}));
  EXPECT_EQ(outcome<ComplexD>(not_in_place, 1, 2, 16, 7, option_destroy_input), (Outcome{16 + 32, 8, 4, 0}));
}

TEST(Drivers, OutOfPlaceDriverGathersTheLinesOfAnInPlaceDescriptor) {
  const auto d = create_descriptor<double>({2});
  set_strides(*d, {0, 2}, {0, 1});
  d->conjugate_even_storage = Storage::complex_complex;
  ASSERT_EQ(commit_legacy<double>(*d), status_ok);
  std::vector<double> data = {3, 100, 1, 100};
  EXPECT_EQ(ryn_dft_avx_xdzforward_out(d.get(), data.data(), as_complex(data.data()), 1, nullptr), status_ok);
  EXPECT_EQ(data, (std::vector<double>{4, 0, 2, 0}));
}

}  // namespace
}  // namespace ryn::test
