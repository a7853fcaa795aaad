// The bit-reversal permutations.
#include <bit>
#include <utility>

#include "dft/radix2/groups.h"
#include "dft/radix2/transform.h"
#include "ryn/dft_radix2.h"

namespace ryn::dft {

/// The points that share the middle bits of their index form a square: a row for each value of the top bits, a column
/// for each value of the low ones. It trades places with the square of the reversed middle, transposed in registers.
template <class C>
RYN_FLATTEN void radix2::permute(C* data, int order) {
  constexpr int side = lanes_of<C>;
  constexpr int side_bits = std::countr_zero(unsigned{side});
  const int middle_bits = order - 2 * side_bits;
  if (middle_bits < 0) {
    for (Index i = 0; i < 1 << order; ++i) {
      if (i < reverse_bits(i, order)) std::swap(data[i], data[reverse_bits(i, order)]);
    }
    return;
  }
  const auto row = [=](Index middle, int k) {
    return data + (reverse_bits(k, side_bits) << (order - side_bits)) + middle * side;
  };
  for (Index i = 0; i < 1 << middle_bits; ++i) {
    const Index j = reverse_bits(i, middle_bits);
    if (j < i) continue;
    std::array<Vec<C>, side> first;
    std::array<Vec<C>, side> second;
    unrolled<side>([&](auto k) { first[k] = Vec<C>::load(row(i, k)); });
    transpose(first);
    unrolled<side>([&](auto k) { second[k] = Vec<C>::load(row(j, k)); });
    unrolled<side>([&](auto k) { first[k].store(row(j, k)); });
    transpose(second);
    unrolled<side>([&](auto k) { second[k].store(row(i, k)); });
  }
}

template void radix2::permute(ComplexF*, int);

namespace {

template <class C>
void permute_points(C* data, Int n) {
  if (n > 2) radix2::permute(data, std::bit_width(static_cast<std::uint32_t>(n)) - 1);
}

/// The list counts and compares in single precision.
void permute_by_list(ComplexF* data, Int n, const float* table) {
  if (n <= 2 || n == 4 || n == 8 || n == 16) return permute_points(data, n);
  const Index start = 2 * Index{n} + 2;
  const float count = table[start - 1];
  if (!(count > 0)) return;
  const auto point = [=](Index word) -> ComplexF& {
    return *as_complex(as_reals(data) + static_cast<Index>(table[word]));
  };
  for (Index word = start; static_cast<float>(word) < static_cast<float>(start) + count; word += 2) {
    std::swap(point(word), point(word + 1));
  }
}

}  // namespace

RYN_API void ryn_dft_avx_cbitrevh(ComplexF* data, const Int* n, const Int*, const void*) { permute_points(data, *n); }
RYN_API void ryn_dft_avx_cbitrevn(ComplexF* data, const Int* n, const Int*, const void*) { permute_points(data, *n); }

RYN_API void ryn_dft_avx_zbitrevh(ComplexD* data, const Int* n, const Int*, const void*) { permute_points(data, *n); }
RYN_API void ryn_dft_avx_zbitrevn(ComplexD* data, const Int* n, const Int*, const void*) { permute_points(data, *n); }

RYN_API void ryn_dft_avx_cbitrevs(ComplexF* data, const Int* n, const Int*, const void* table) {
  permute_by_list(data, *n, static_cast<const float*>(table));
}

}  // namespace ryn::dft
