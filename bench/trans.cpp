// Matrix copies and transpositions, against a plain pass over as much memory.
#include "ryn/trans.h"

#include "support/bench.h"

namespace ryn::bench {
namespace {

std::string row(const char* what, std::size_t n) { return what + (" " + std::to_string(n)); }

/// A routine that reads one array of `size` elements and writes another.
template <class T, class Copy>
void out_of_place(const std::string& name, std::size_t size, double target, Copy copy) {
  compare(name, target, stream({.read = size * sizeof(T), .written = size * sizeof(T)}),
          [=] { return [=, a = random_array<T>(size), b = Array<T>(size)]() mutable { copy(a.data(), b.data()); }; });
}

template <class T, class Kernel>
void transposition(const char* name, Kernel kernel, std::size_t n, T alpha, double target) {
  out_of_place<T>(row(name, n), n * n, target, [=](const T* a, T* b) { kernel('C', 'T', n, n, alpha, a, n, b, n); });
}

void in_place(const std::string& name, std::size_t rows, std::size_t cols, double target) {
  compare(name, target, stream({.updated = rows * cols * sizeof(double)}), [=] {
    return [=, a = random_array<double>(rows * cols)]() mutable {
      ryn_trans_avx_ryn_dimatcopy('C', 'T', rows, cols, 1, a.data(), rows, cols);
    };
  });
}

const Suite suite([] {
  for (const std::size_t n : {256, 4000}) {
    transposition("domatcopy T", ryn_trans_avx_ryn_domatcopy, n, 1.0, 0.5);
    transposition("domatcopy T scaled", ryn_trans_avx_ryn_domatcopy, n, 2.0, 0);
    transposition("somatcopy T", ryn_trans_avx_ryn_somatcopy, n, 1.0F, 0);
  }
  // One row into one column of a dense matrix: a plain copy.
  out_of_place<double>("domatcopy T 1 x 65536", 65536, 0, [](const double* a, double* b) {
    ryn_trans_avx_ryn_domatcopy('R', 'T', 1, 65536, 1.0, a, 65536, b, 1);
  });
  in_place("dimatcopy T 256", 256, 256, 0);
  in_place("dimatcopy T 4000", 4000, 4000, 0.4);
  in_place("dimatcopy T 300 x 200", 300, 200, 0);

  constexpr Int length = 1024;
  constexpr Int columns = 8;
  // The gather is not exported. It is the transposition of a matrix of 8 rows, for which zomatcopy runs the same
  // kernel.
  out_of_place<ComplexD>("gather z 8 x 1024", length * columns, 0.6, [](const ComplexD* array, ComplexD* buffer) {
    ryn_trans_avx_ryn_zomatcopy('C', 'T', columns, length, one<ComplexD>, array, columns, buffer, length);
  });
  out_of_place<ComplexD>("scatter z 8 x 1024", length * columns, 0.6, [](const ComplexD* buffer, ComplexD* array) {
    ryn_dft_avx_scatter_z_z(length, columns, buffer, length, array, columns, 1);
  });
});

}  // namespace
}  // namespace ryn::bench
