// Triangular solves with the dense diagonal blocks of a sparse matrix, by columns. Each element receives its
// subtractions one column at a time, in the order in which the columns are solved, so panels change no result.
#include <array>
#include <cstring>

#include "common/options.h"
#include "common/sweep.h"
#include "ryn/sparse_solve.h"

namespace ryn::sparse {
namespace {

constexpr int panel = 8;

/// The place, among n, that is solved at a step.
template <Uplo Triangle>
constexpr int solved_at(int step, int n = panel) {
  return Triangle == Uplo::lower ? step : n - 1 - step;
}

/// Solves with a triangle of order 8, in registers.
template <Uplo Triangle, class T>
[[gnu::noinline]] RYN_FLATTEN void solve_panel(Matrix<const T> a, const T* b, T* x, const T* inv_diag) {
  using Single = Vec<T, 1>;
  std::array<Single, panel> rest;
  unrolled<panel>([&](auto i) { rest[i] = Single::load(b + i); });
  unrolled<panel>([&](auto step) {
    constexpr int j = solved_at<Triangle>(step);
    const Single solved = Single::load(inv_diag + j) * rest[j];
    solved.store(x + j);
    unrolled<panel - 1 - step>([&](int later) {
      const int i = solved_at<Triangle>(step + 1 + later);
      rest[i] -= solved * Single::load(&a(i, j));
    });
  });
}

/// Subtracts the 8 columns of `a`, times the elements just `solved`, from the rows [begin, end) of x.
template <Uplo Triangle, class T>
RYN_INLINE void eliminate_panel(Matrix<const T> a, const T* solved, Index begin, Index end, T* x) {
  std::array<Vec<T>, panel> factors;
  unrolled<panel>([&](auto j) { factors[j] = Vec<T>::load_broadcast(solved + j); });
  for (Index i = begin; i < end; i += lanes_of<T>) {
    auto rest = Vec<T>::load(x + i);
    unrolled<panel>([&](int step) {
      const int j = solved_at<Triangle>(step);
      rest -= factors[j] * Vec<T>::load(&a(i, j));
    });
    rest.store(x + i);
  }
}

template <Uplo Triangle, int Size, class T>
RYN_FLATTEN void solve_dense(const T* block, const T* b, T* x, const T* inv_diag) {
  const Matrix<const T> a(block, Size);
  if constexpr (Size == panel) {
    solve_panel<Triangle>(a, b, x, inv_diag);
  } else {
    constexpr bool lower = Triangle == Uplo::lower;
    std::memmove(x, b, Size * sizeof(T));
    for (int step = 0; step < Size / panel; ++step) {
      const Index j = solved_at<Triangle>(step, Size / panel) * panel;
      solve_panel<Triangle>(a.block(j, j), x + j, x + j, inv_diag + j);
      eliminate_panel<Triangle>(a.block(0, j), x + j, lower ? j + panel : 0, lower ? Size : j, x);
    }
  }
}

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

#define RYN_ENTRY(name, T, triangle, size)                                 \
  RYN_API void name(const T* block, const T* b, T* x, const T* inv_diag) { \
    sparse::solve_dense<Uplo::triangle, size>(block, b, x, inv_diag);      \
  }
RYN_ENTRY(ryn_sparse_s_dense_l_sv8x8_i4_avx, float, lower, 8)
RYN_ENTRY(ryn_sparse_d_dense_l_sv8x8_i4_avx, double, lower, 8)
RYN_ENTRY(ryn_sparse_c_dense_l_sv8x8_i4_avx, ComplexF, lower, 8)
RYN_ENTRY(ryn_sparse_z_dense_l_sv8x8_i4_avx, ComplexD, lower, 8)
RYN_ENTRY(ryn_sparse_s_dense_u_sv8x8_i4_avx, float, upper, 8)
RYN_ENTRY(ryn_sparse_d_dense_u_sv8x8_i4_avx, double, upper, 8)
RYN_ENTRY(ryn_sparse_c_dense_u_sv8x8_i4_avx, ComplexF, upper, 8)
RYN_ENTRY(ryn_sparse_z_dense_u_sv8x8_i4_avx, ComplexD, upper, 8)
RYN_ENTRY(ryn_sparse_s_dense_l_sv64x64_i4_avx, float, lower, 64)
RYN_ENTRY(ryn_sparse_d_dense_l_sv64x64_i4_avx, double, lower, 64)
RYN_ENTRY(ryn_sparse_c_dense_l_sv64x64_i4_avx, ComplexF, lower, 64)
RYN_ENTRY(ryn_sparse_z_dense_l_sv64x64_i4_avx, ComplexD, lower, 64)
RYN_ENTRY(ryn_sparse_s_dense_u_sv64x64_i4_avx, float, upper, 64)
RYN_ENTRY(ryn_sparse_d_dense_u_sv64x64_i4_avx, double, upper, 64)
RYN_ENTRY(ryn_sparse_c_dense_u_sv64x64_i4_avx, ComplexF, upper, 64)
RYN_ENTRY(ryn_sparse_z_dense_u_sv64x64_i4_avx, ComplexD, upper, 64)
#undef RYN_ENTRY

}  // namespace ryn
