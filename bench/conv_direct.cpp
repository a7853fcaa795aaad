// The direct method of the convolution tasks: long signals through short filters, in one and two dimensions.
#include "conv/entries.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Times direct convolution in one and two dimensions, always computing the full result, which is
// longer than the signal by the filter's length less one. filter_1d measures itself against the
// arithmetic peak, filter_2d against a textbook loop. Each setup allocates its operands and result
// once, and its runs reuse them.
constexpr Int samples = 100'000;

/// The full convolution of a signal with a filter of `taps` in one dimension, against the peak of its arithmetic.
template <class T>
void filter_1d(const char* name, Int taps, double target) {
  // Each pair of a tap and a sample costs one multiplication and one addition, so 16 taps make 3.2
  // million operations. The inner parentheses are needed because name and " " are both plain
  // character pointers, which cannot be added.
  compare(name + (" " + std::to_string(taps)), target, peak<T>(2.0 * samples * taps), [=] {
    return
        [=, x = random_array<T>(taps, 1), y = random_array<T>(samples, 2), z = Array<T>(samples + taps - 1)]() mutable {
          // The zero and the last two arguments ask for all samples + taps - 1 outputs, which is
          // the exact length of z: 100,015 for 16 taps.
          conv::conv_direct_1d_convolve<T, T>(x.data(), 1, y.data(), 1, z.data(), 1, taps, samples, 0,
                                              samples + taps - 1, 1);
          keep(z);
        };
  });
}

// A full result has 256 + 5 - 1 = 260 points in each direction.
constexpr Int side = 256, filter_side = 5, full_side = side + filter_side - 1;

/// The textbook loop of the full two-dimensional convolution.
void plain_2d(const double* x, const double* y, double* z) {
  for (Int j1 = 0; j1 < full_side; ++j1) {
    for (Int j0 = 0; j0 < full_side; ++j0) {
      double sum = 0;
      for (Int k1 = 0; k1 < filter_side; ++k1) {
        for (Int k0 = 0; k0 < filter_side; ++k0) {
          const Int i0 = j0 - k0, i1 = j1 - k1;
          // Near the edges part of the filter hangs over the signal, and those products are left
          // out. The corner of z gets a single product, while points well inside get all 25.
          if (i0 >= 0 && i0 < side && i1 >= 0 && i1 < side) sum += x[k0 + filter_side * k1] * y[i0 + side * i1];
        }
      }
      z[j0 + full_side * j1] = sum;
    }
  }
}

void filter_2d(double target) {
  // Called once in each setup, so the loop and the kernel never share arrays.
  const auto data = [] {
    return std::tuple{random_array<double>(filter_side * filter_side, 1), random_array<double>(side * side, 2),
                      Array<double>(full_side * full_side)};
  };
  const Reference reference = plain([=] {
    return [d = data()]() mutable {
      plain_2d(std::get<0>(d).data(), std::get<1>(d).data(), std::get<2>(d).data());
      keep(std::get<2>(d));
    };
  });
  compare("dconv 2-d 5 x 5", target, reference, [=] {
    return [d = data()]() mutable {
      // A stride of 1 in the first dimension and a full side in the second describes the same
      // layout that plain_2d indexes by hand, with the first index running fastest. The three
      // pairs must follow any change there.
      const Int xshape[] = {filter_side, filter_side}, xstride[] = {1, filter_side};
      const Int yshape[] = {side, side}, ystride[] = {1, side};
      const Int zshape[] = {full_side, full_side}, zstride[] = {1, full_side}, start[] = {0, 0}, step[] = {1, 1};
      conv::conv_direct_nd_convolve<double, double>(2, std::get<0>(d).data(), xshape, xstride, std::get<1>(d).data(),
                                                    yshape, ystride, std::get<2>(d).data(), zshape, zstride, start,
                                                    step);
      keep(std::get<2>(d));
    };
  });
}

const Suite suite([] {
  for (const Int taps : {16, 64, 256}) {
    const double target = taps == 16 ? 0 : 0.4;
    filter_1d<double>("dconv 1-d", taps, target);
    filter_1d<float>("sconv 1-d", taps, target);
  }
  filter_2d(1.3);
});

}  // namespace
}  // namespace ryn::bench
