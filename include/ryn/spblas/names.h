// The names of the classic sparse kernels, which say what each one computes:
//
//   ryn_spblas_avx_<type><format><base><operation><structure><triangle><diagonal><layout>__<job>
//
//   type       s, d, c, z
//   format     csr, coo, dia, bsr
//   base       0, 1: the number of the first column
//   operation  n: A;  t: its transpose;  c: its conjugate transpose;  s: its conjugate
//   structure  g: general;  s: symmetric;  h: Hermitian;  a: skew-symmetric;  t: triangular;  d: diagonal
//   triangle   l, u: the stored one;  _: does not apply
//   diagonal   n: as stored;  u: ones;  _: does not apply
//   layout     c: dense matrices are stored by rows;  f: by columns
//
// A skew-symmetric kernel with operation c multiplies by the conjugate, which is minus the conjugate transpose.
// Every argument is passed by address, and nothing is checked.
#pragma once

#include <string_view>
#include <tuple>

#include "ryn/types.h"

namespace ryn {

inline constexpr std::string_view spblas_prefix = "ryn_spblas_avx_";

/// The place of a kernel's type letter in s, d, c, z.
constexpr std::size_t spblas_type_index(std::string_view name) {
  return std::string_view("sdcz").find(name[spblas_prefix.size()]);
}

template <std::size_t TypeIndex>
using SpblasElement = std::tuple_element_t<TypeIndex, std::tuple<float, double, ComplexF, ComplexD>>;

}  // namespace ryn

/// The element type of the kernel `name`.
#define RYN_ELEMENT_OF(name) ::ryn::SpblasElement<::ryn::spblas_type_index(#name)>
