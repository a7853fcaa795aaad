// The names of the inspector-executor kernels, and what the entries read from them. The lists of names in this folder
// are shared by the declarations and the definitions, which decode a name at compile time instead of repeating its
// meaning beside it:
//
//   ryn_sparse_<type>_<kernel>_i4_avx
//
//   type      s, d, c, z: float, double, ComplexF, ComplexD
//   bsr0      blocks stored by rows;  bsr1: by columns
//   ntl, ntu  a lower or an upper triangle
//   _beta     a product that adds beta * y
//   _pattern  a sparse product that writes only the columns of its result;  _values: only the values
//   _c_ker    dense matrices stored by rows;  _f_ker: by columns
//   _alf_     a kernel that takes alpha
//   csr, csc  compressed rows or compressed columns
//
// The BSR sparse products name the layout of each operand's blocks by a letter, c (by columns) or r (by rows): after
// `_row_` those of A, B and C in the spmm kernels, after `_notr_` those of A and B in the sypr kernels, and that of all
// blocks in the syrk kernels. A name that a decoder cannot read stops the build.
#pragma once

#include <cstddef>
#include <initializer_list>
#include <string_view>
#include <tuple>

#include "ryn/types.h"

namespace ryn::sparse {

inline constexpr std::string_view name_prefix = "ryn_sparse_";

/// Not usable in a constant expression: a decoder calls it on a name that does not fit, which stops the build there.
inline void name_does_not_fit() {}

/// The place of a kernel's type letter in s, d, c, z.
consteval std::size_t type_index(std::string_view name) {
  if (!name.starts_with(name_prefix) || name.size() == name_prefix.size()) name_does_not_fit();
  const std::size_t index = std::string_view("sdcz").find(name[name_prefix.size()]);
  if (index == std::string_view::npos) name_does_not_fit();
  return index;
}

template <std::size_t TypeIndex>
using ElementAt = std::tuple_element_t<TypeIndex, std::tuple<float, double, ComplexF, ComplexD>>;

/// Whether the name holds `part`, such as "_beta_".
consteval bool name_has(std::string_view name, std::string_view part) {
  return name.find(part) != std::string_view::npos;
}

/// Which of `parts` the name holds, counted from 0. It must hold exactly one.
consteval std::size_t which_of(std::string_view name, std::initializer_list<std::string_view> parts) {
  std::size_t found = parts.size();
  std::size_t k = 0;
  for (const std::string_view part : parts) {
    if (name_has(name, part)) {
      if (found != parts.size()) name_does_not_fit();
      found = k;
    }
    ++k;
  }
  if (found == parts.size()) name_does_not_fit();
  return found;
}

/// The letter `k` places after the first `part` of the name.
consteval char letter_after(std::string_view name, std::string_view part, std::size_t k = 0) {
  const std::size_t at = name.find(part);
  if (at == std::string_view::npos || at + part.size() + k >= name.size()) name_does_not_fit();
  return name[at + part.size() + k];
}

}  // namespace ryn::sparse

/// The element type of the kernel `name`.
#define RYN_SPARSE_ELEMENT_OF(name) ::ryn::sparse::ElementAt<::ryn::sparse::type_index(#name)>
