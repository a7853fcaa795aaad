// The names of the inspector-executor kernels, which begin ryn_sparse_<type>_ with the type s, d, c or z, and then say
// in letters and words what each one computes. The lists of names in this folder are shared by the declarations and the
// definitions, which read from a name what it says instead of repeating it beside the name.
#pragma once

#include <string_view>
#include <tuple>

#include "ryn/types.h"

namespace ryn::sparse {

inline constexpr std::string_view name_prefix = "ryn_sparse_";

/// The place of a kernel's type letter in s, d, c, z.
constexpr std::size_t type_index(std::string_view name) {
  return std::string_view("sdcz").find(name[name_prefix.size()]);
}

template <std::size_t TypeIndex>
using ElementAt = std::tuple_element_t<TypeIndex, std::tuple<float, double, ComplexF, ComplexD>>;

/// Whether the name holds `part`, such as "_beta_".
constexpr bool name_has(std::string_view name, std::string_view part) {
  return name.find(part) != std::string_view::npos;
}

/// The letter `k` places after the first `part` of the name.
constexpr char letter_after(std::string_view name, std::string_view part, std::size_t k = 0) {
  return name[name.find(part) + part.size() + k];
}

}  // namespace ryn::sparse

/// The element type of the kernel `name`.
#define RYN_SPARSE_ELEMENT_OF(name) ::ryn::sparse::ElementAt<::ryn::sparse::type_index(#name)>
