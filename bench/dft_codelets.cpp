// The codelets, the column codelets and the two-input kernels, on data in cache.
#include <cmath>

#include "dft/codelets/codelets.h"
#include "dft/codelets/columns.h"
#include "dft/codelets/scaled_transform.h"
#include "dft/codelets/two_input.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

/// `kernel(src, dst)` transforms `columns` columns of length n. A run has several calls, each on a block of its own.
template <class T, class Kernel>
void blocks(const std::string& name, Int n, Int columns, double target, Kernel kernel) {
  constexpr Int calls = 8;
  const Int block = n * columns;
  compare(name + (is_single<T> ? " c " : " z ") + std::to_string(n), target, peak<T>(calls * 5 * block * std::log2(n)),
          [=] {
            return [=, src = random_array<T>(calls * block), dst = Array<T>(calls * block)]() mutable {
              for (Int k = 0; k < calls; ++k) kernel(&src[k * block], &dst[k * block]);
            };
          });
}

struct Scales {
  double commit_forward_scale = 1;
  double commit_backward_scale = 1;
};

void codelet(Int n, double target) {
  static constexpr Scales scales;
  blocks<ComplexD>("codelet", n, 1, target, [kernel = dft::dft_zcodelet_fwd_table<const Scales>[n - 2]](auto... data) {
    kernel(data..., &scales, nullptr);
  });
}

/// The codelet of 64 points with one complex number to a vector, beside the codelet itself.
[[gnu::noinline]] void narrow_codelet_64(const ComplexD* src, ComplexD* dst, const double* scale) {
  dft::narrow_transform<64>(src, dst, *scale, dft::Direction::forward);
}

void narrow_codelet_64_row() {
  static constexpr double scale = 1;
  blocks<ComplexD>("codelet narrow", 64, 1, 0,
                   [](const ComplexD* src, ComplexD* dst) { narrow_codelet_64(src, dst, &scale); });
}

template <class T>
void small_kernels(const dft::ColumnCodeletTables<T>& columns, const dft::TwoInputTables<RealOf<T>>& two_input) {
  constexpr Int full = 32 / sizeof(T);
  for (const Int n : {8, 16, 32}) {
    blocks<T>("columns", n, full, 0.65,
              [kernel = columns.full.forward[n - 1]](T* src, T* dst) { kernel(src, full, dst, full); });
  }
  for (const Int n : {8, 16}) {
    blocks<T>("remainder", n, full - 1, 0, [kernel = columns.remainder.forward[n - 1]](T* src, T* dst) {
      kernel(src, full - 1, dst, full - 1, full - 1);
    });
    blocks<T>("two-input", n, 2 * full, 0, [kernel = two_input.forward[n - 1]](T* src, T* dst) {
      kernel(as_reals(src), as_reals(src + full), 2 * full, as_reals(dst), as_reals(dst + full), 2 * full, full, 1);
    });
  }
}

const Suite suite([] {
  for (const Int n : {12, 15, 60}) codelet(n, 0.45);
  codelet(47, 0);
  codelet(64, 0);
  narrow_codelet_64_row();
  small_kernels(dft::dft_column_tables_c, dft::dft_two_input_tables_s);
  small_kernels(dft::dft_column_tables_z, dft::dft_two_input_tables_d);
});

}  // namespace
}  // namespace ryn::bench
