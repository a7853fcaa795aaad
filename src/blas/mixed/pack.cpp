// Narrow operands prepared ahead of a product. As for the real types, the prepared form is a plain matrix.
#include <algorithm>
#include <cstdint>

#include "blas/gemm/gemm.h"
#include "ryn/mixed.h"

namespace ryn::blas::mixed {
namespace {

// Copies a narrow operand into a plain column-major matrix with its transposition already carried
// out. Each entry point for packing fixes the element type and passes through one shared template,
// which casts the untyped pointers; the matching size queries only hand the element size and
// extents to the common gemm routine. Elements are moved and never computed with.
template <class Bits>
void narrow_pack(char identifier, char trans, const Int* m, const Int* n, Int k, Matrix<const Bits> from,
                 Matrix<Bits> to) {
  // A packed A is m x k and a packed B is k x n. The extents come as pointers, and only the one
  // that is needed is read.
  const bool of_a = is_letter(identifier, 'A');
  const Int rows = of_a ? *m : k;
  const Int columns = of_a ? k : *n;
  // Any letter other than N is taken as a transposition.
  if (is_letter(trans, 'N')) {
    for (Index j = 0; j < columns; ++j) std::copy_n(from.column(j), rows, to.column(j));
    return;
  }
  // By strips, so that the few columns being read stay in the cache.
  for_each_block({0, rows}, 32 / sizeof(Bits), [&](Span strip) {
    // A strip of rows of `to` is a group of columns of `from`: 32 of them for bytes, 16 for
    // two-byte elements.
    for (Index j = 0; j < columns; ++j) {
      for (Index i = strip.first; i < strip.first + strip.count; ++i) to(i, j) = from(j, i);
    }
  });
}

template <class Bits>
void pack_entry(RYN_NARROW_PACK_PARAMETERS) {
  narrow_pack<Bits>(*identifier, *trans, m, n, *k, {static_cast<const Bits*>(source), *ld},
                    {static_cast<Bits*>(destination), *destination_ld});
}

}  // namespace
}  // namespace ryn::blas::mixed

namespace ryn {

RYN_API Int ryn_blas_avx_gemm_s8u8s32_pack_get_size(const char* identifier, const Int* m, const Int* n, const Int* k) {
  return blas::gemm_pack_get_size(sizeof(std::uint8_t), *identifier, m, n, *k);
}

// An unsigned type serves for signed bytes too, because a copy keeps their bits.
RYN_API void ryn_blas_avx_xgemm_s8u8s32_pack(RYN_NARROW_PACK_PARAMETERS) {
  blas::mixed::pack_entry<std::uint8_t>(identifier, trans, m, n, k, nullptr, source, ld, destination, destination_ld);
}

RYN_API Int ryn_blas_avx_gemm_s16s16s32_pack_get_size(const char* identifier, const Int* m, const Int* n,
                                                      const Int* k) {
  return blas::gemm_pack_get_size(sizeof(std::uint16_t), *identifier, m, n, *k);
}

RYN_API void ryn_blas_avx_xgemm_s16s16s32_pack(RYN_NARROW_PACK_PARAMETERS) {
  blas::mixed::pack_entry<std::uint16_t>(identifier, trans, m, n, k, nullptr, source, ld, destination, destination_ld);
}

RYN_API Int ryn_blas_avx_gemm_bf16bf16f32_pack_get_size(const char* identifier, const Int* m, const Int* n,
                                                        const Int* k) {
  return blas::gemm_pack_get_size(sizeof(Bf16), *identifier, m, n, *k);
}

RYN_API void ryn_blas_avx_xgemm_bf16bf16f32_pack(RYN_NARROW_PACK_PARAMETERS) {
  blas::mixed::pack_entry<Bf16>(identifier, trans, m, n, k, nullptr, source, ld, destination, destination_ld);
}

}  // namespace ryn
