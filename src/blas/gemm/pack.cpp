// Operands prepared ahead of a product. On this class of processor the prepared form is a plain matrix.
#include <algorithm>
#include <array>
#include <cstdint>

#include "blas/gemm/gemm.h"
#include "common/transpose.h"

namespace ryn::blas {
namespace {

// Writes alpha * op(X), for X one of the two operands A and B, into a destination stored by
// columns. An entry unpacks the caller's pointers, gemm_pack works out the shape of op(X) and
// picks the straight or the transposing copy, and that copy scales each element as it stores it.
// The size queries are separate from this path: they touch no matrix and return a number of bytes.
// No state is kept between calls.
template <class T>
RYN_FLATTEN void gemm_pack_copy(Index rows, Index columns, T alpha, ConstMatrix<T> from, Matrix<T> to) {
  for (Index j = 0; j < columns; ++j) {
    sweep<T, 2>(0, rows, [&](Index i, auto width) { store(&to(i, j), alpha * load(&from(i, j), width)); });
  }
}

/// Goes by squares as wide as the columns that are left allow, transposed in registers.
template <class T>
RYN_FLATTEN void gemm_pack_transpose(Index rows, Index columns, T alpha, ConstMatrix<T> from, Matrix<T> to) {
  sweep<T>(0, columns, [&](Index j, auto width) {
    constexpr int order = width;
    Index i = 0;
    for (; i + order <= rows; i += order) {
      std::array<Vec<T, order>, order> square;
      unrolled<order>([&](auto q) { square[q] = load(&from(j, i + q), width); });
      // Before this, square[q] holds rows j onwards of column i + q of `from`. Afterwards it holds
      // columns i onwards of row j + q, which is a contiguous piece of column j + q of `to`.
      transpose(square);
      unrolled<order>([&](auto q) { store(&to(i, j + q), alpha * square[q]); });
    }
    for (; i < rows; ++i) store(to.row(i) + j, alpha * load(&from(j, i), width));
  });
}

template <class T>
void gemm_pack(char identifier, char trans, const Int* m, const Int* n, Int k, T alpha, ConstMatrix<T> from,
               Matrix<T> to) {
  // op(A) is m x k and op(B) is k x n, so just one of m and n is dereferenced.
  const bool is_a = is_letter(identifier, 'A');
  const auto copy = is_letter(trans, 'N') ? gemm_pack_copy<T> : gemm_pack_transpose<T>;
  copy(is_a ? *m : k, is_a ? k : *n, alpha, from, to);
}

}  // namespace

Int gemm_pack_get_size(Int element_bytes, char identifier, const Int* m, const Int* n, Int k) {
  const std::int64_t unit = 2048 / element_bytes;
  constexpr std::int64_t overhead = 4096 + 8320;
  const std::int64_t width = std::max(is_letter(identifier, 'A') ? *m : *n, 0);
  const std::int64_t depth = round_up<std::int64_t>(std::max(k, 0), unit) + unit / 4;
  // For float, m = 100 and k = 100, unit is 512 and depth is 512 + 128 = 640, which gives (512 * 4
  // + 512) * 640 + 12416 = 1650816 bytes. The rounding is done in 64 bits, as the products can
  // exceed an Int.
  const CheckedSize bytes = CheckedSize(round_up(width, unit) * element_bytes + 512) * depth + overhead;
  // A size that an Int cannot hold is reported as INT32_MAX.
  return static_cast<Int>(std::min<std::size_t>(bytes.value(), INT32_MAX));
}

}  // namespace ryn::blas

namespace ryn {

RYN_API Int ryn_blas_avx_sgemm_pack_get_size(const char* identifier, const Int* m, const Int* n, const Int* k) {
  return blas::gemm_pack_get_size(sizeof(float), *identifier, m, n, *k);
}

RYN_API Int ryn_blas_avx_dgemm_pack_get_size(const char* identifier, const Int* m, const Int* n, const Int* k) {
  return blas::gemm_pack_get_size(sizeof(double), *identifier, m, n, *k);
}

RYN_API void ryn_blas_avx_xsgemm_pack(const char* identifier, const char* trans, const Int* m, const Int* n,
                                      const Int* k, const float* alpha, const float* source, const Int* ld,
                                      float* destination, const Int* destination_ld) {
  blas::gemm_pack(*identifier, *trans, m, n, *k, *alpha, {source, *ld}, {destination, *destination_ld});
}

RYN_API void ryn_blas_avx_xdgemm_pack(const char* identifier, const char* trans, const Int* m, const Int* n,
                                      const Int* k, const double* alpha, const double* source, const Int* ld,
                                      double* destination, const Int* destination_ld) {
  blas::gemm_pack(*identifier, *trans, m, n, *k, *alpha, {source, *ld}, {destination, *destination_ld});
}

}  // namespace ryn
