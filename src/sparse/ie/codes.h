// The status codes and options of the inspector-executor layer. They cross the interface as integers, so a value of
// one of these types need not be among those listed; each routine says what it makes of the others.
#pragma once

#include "ryn/types.h"

namespace ryn::sparse {

enum class Status : Int {
  success = 0,
  null_pointer = 1,
  allocation_failed = 2,
  invalid_value = 3,
  internal_error = 5,
  not_supported = 6,
};

/// A status as an exported routine returns it.
constexpr Int code_of(Status status) { return static_cast<Int>(status); }

enum class Operation : Int { none = 10, transpose = 11, conj_transpose = 12 };

enum class MatrixType : Int {
  general = 20,
  symmetric = 21,
  hermitian = 22,
  triangular = 23,
  diagonal = 24,
  block_triangular = 25,
  block_diagonal = 26,
};

enum class FillMode : Int { lower = 40, upper = 41, full = 42 };
enum class DiagType : Int { non_unit = 50, unit = 51 };

/// Whether an integer from a caller names a fill mode, or a diagonal type.
constexpr bool is_fill_mode(Int fill) {
  return fill >= static_cast<Int>(FillMode::lower) && fill <= static_cast<Int>(FillMode::full);
}
constexpr bool is_diag_type(Int diag) {
  return diag == static_cast<Int>(DiagType::non_unit) || diag == static_cast<Int>(DiagType::unit);
}

/// Of a dense operand, or of the blocks of a BSR matrix.
enum class Layout : Int { row_major = 101, column_major = 102 };

/// How the stored entries are to be read as a matrix.
struct Descriptor {
  MatrixType type;
  FillMode fill;
  DiagType diag;
};

constexpr Descriptor descriptor_of(Int type, Int fill, Int diag) {
  return {MatrixType{type}, FillMode{fill}, DiagType{diag}};
}

}  // namespace ryn::sparse
