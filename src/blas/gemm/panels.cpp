// Packing blocks of A and B into the panels that the kernels read.
//
// Both are the same job: a matrix of `count` lines (rows of op(A), columns of op(B)) by `depth` steps is cut into
// panels of `Lines` lines. What differs is whether the source is contiguous across the lines or along them.
#include <algorithm>
#include <array>

#include "blas/gemm/kernel.h"
#include "blas/gemm/operand.h"
#include "common/sweep.h"
#include "common/transpose.h"

namespace ryn::blas {
namespace {

/// Whole panels from a source with step p of line i at (i, p). A few columns at a time are read from end to end.
template <int Lines, class T, class Transform>
RYN_INLINE void pack_across(Index count, Index depth, Matrix<const T> source, Matrix<T> panels, Transform transform) {
  const auto copy_steps = [&](Index p, auto steps) {
    for (Index i = 0; i < count; i += Lines) {
      const auto from = source.block(i, p);
      T* const to = panels.column(i / Lines) + p * Lines;
      unrolled<steps>([&](auto q) { store(to + q * Lines, transform(load(from.column(q), Width<Lines>{}))); });
    }
  };
  constexpr int steps_at_once = 8;
  Index p = 0;
  for (; p + steps_at_once <= depth; p += steps_at_once) copy_steps(p, Width<steps_at_once>{});
  sweep_rest<steps_at_once / 2>(p, depth, copy_steps);
}

/// Whole panels from a source with step p of line i at (p, i), by squares that are transposed in registers.
template <int Lines, class T, class Transform>
RYN_INLINE void pack_along(Index count, Index depth, Matrix<const T> source, Matrix<T> panels, Transform transform) {
  constexpr Width<Lines> width;
  for (Index i = 0; i < count; i += Lines) {
    const auto from = source.block(0, i);
    T* const to = panels.column(i / Lines);
    Index p = 0;
    for (; p + Lines <= depth; p += Lines) {
      std::array<Vec<T, Lines>, Lines> square;
      unrolled<Lines>([&](auto line) { square[line] = load(from.column(line) + p, width); });
      transpose(square);
      unrolled<Lines>([&](auto q) { store(to + (p + q) * Lines, transform(square[q])); });
    }
    for (; p < depth; ++p) store(to + p * Lines, transform(load(from.row(p), width)));
  }
}

/// The last panel, of fewer lines. The others are zero whatever `transform` would make of a zero.
template <int Lines, bool Along, class T, class Transform>
RYN_INLINE void pack_partial(Index count, Index depth, Matrix<const T> source, T* panel, Transform transform) {
  for (Index p = 0; p < depth; ++p, panel += Lines) {
    store(panel, Vec<T, Lines>{});
    unrolled<Lines - 1>([&](auto i) {
      if (i < count) store(panel + i, transform(load(Along ? &source(p, i) : &source(i, p), Width<1>{})));
    });
  }
}

/// Column v of `panels` is panel v.
template <int Lines, bool Along, class T, class Transform>
RYN_FLATTEN void pack(Index count, Index depth, Matrix<const T> source, Matrix<T> panels, Transform transform) {
  if (count <= 0 || depth <= 0) return;
  const Index whole = round_down(count, Lines);
  if constexpr (Along) {
    pack_along<Lines>(whole, depth, source, panels, transform);
  } else {
    pack_across<Lines>(whole, depth, source, panels, transform);
  }
  if (whole < count) {
    const auto rest = Along ? source.block(0, whole) : source.block(whole, 0);
    pack_partial<Lines, Along>(count - whole, depth, rest, panels.column(whole / Lines), transform);
  }
  for (Index p = depth; p % gemm_unroll<T>.k != 0; ++p) {
    for (Index v = 0; v * Lines < count; ++v) store(panels.column(v) + p * Lines, Vec<T, Lines>{});
  }
}

}  // namespace

template <class T, Op Operation>
void gemm_copy_a(RYN_GEMM_COPY_PARAMETERS(T)) {
  const auto scaled = [factor = *alpha](auto v) { return factor * conj_if<Operation == Op::conj_transpose>(v); };
  pack<gemm_unroll<T>.m, Operation != Op::none>(*rows, *columns, Matrix(source, *ld), Matrix(panels, *stride), scaled);
}

template <class T, Op Operation>
void gemm_copy_b(const Int* rows, const Int* columns, const T* source, const Int* ld, T* panels, const Int* stride,
                 const T*) {
  const auto copied = [](auto v) { return conj_if<Operation == Op::conj_transpose>(v); };
  pack<gemm_unroll<T>.n, Operation == Op::none>(*columns, *rows, Matrix(source, *ld), Matrix(panels, *stride), copied);
}

template void gemm_copy_a<float, Op::none>(RYN_GEMM_COPY_PARAMETERS(float));
template void gemm_copy_a<float, Op::transpose>(RYN_GEMM_COPY_PARAMETERS(float));
template void gemm_copy_b<float, Op::none>(RYN_GEMM_COPY_PARAMETERS(float));
template void gemm_copy_b<float, Op::transpose>(RYN_GEMM_COPY_PARAMETERS(float));
template void gemm_copy_a<ComplexF, Op::none>(RYN_GEMM_COPY_PARAMETERS(ComplexF));
template void gemm_copy_a<ComplexF, Op::transpose>(RYN_GEMM_COPY_PARAMETERS(ComplexF));
template void gemm_copy_a<ComplexF, Op::conj_transpose>(RYN_GEMM_COPY_PARAMETERS(ComplexF));
template void gemm_copy_b<ComplexF, Op::none>(RYN_GEMM_COPY_PARAMETERS(ComplexF));
template void gemm_copy_b<ComplexF, Op::transpose>(RYN_GEMM_COPY_PARAMETERS(ComplexF));
template void gemm_copy_b<ComplexF, Op::conj_transpose>(RYN_GEMM_COPY_PARAMETERS(ComplexF));

}  // namespace ryn::blas

namespace ryn {

/// The exported packing routines of double and double complex elements, each by the op of its last letter.
#define RYN_ENTRY(name, T, packs)                                                            \
  RYN_API void name(RYN_GEMM_COPY_PARAMETERS(T)) {                                           \
    blas::packs<T, blas::op_named(#name)>(rows, columns, source, ld, panels, stride, alpha); \
  }
RYN_ENTRY(ryn_blas_avx_dgemm_copyan, double, gemm_copy_a)
RYN_ENTRY(ryn_blas_avx_dgemm_copyat, double, gemm_copy_a)
RYN_ENTRY(ryn_blas_avx_dgemm_copybn, double, gemm_copy_b)
RYN_ENTRY(ryn_blas_avx_dgemm_copybt, double, gemm_copy_b)
RYN_ENTRY(ryn_blas_avx_zgemm_copyan, ComplexD, gemm_copy_a)
RYN_ENTRY(ryn_blas_avx_zgemm_copyat, ComplexD, gemm_copy_a)
RYN_ENTRY(ryn_blas_avx_zgemm_copyac, ComplexD, gemm_copy_a)
RYN_ENTRY(ryn_blas_avx_zgemm_copybn, ComplexD, gemm_copy_b)
RYN_ENTRY(ryn_blas_avx_zgemm_copybt, ComplexD, gemm_copy_b)
RYN_ENTRY(ryn_blas_avx_zgemm_copybc, ComplexD, gemm_copy_b)
#undef RYN_ENTRY

}  // namespace ryn
