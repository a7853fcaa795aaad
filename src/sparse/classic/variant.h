// What a classic kernel computes, decoded from its name (see ryn/spblas/names.h) at compile time. A Variant can be a
// template argument: `multiply<variant_of(#name)>(...)`.
#pragma once

#include <string_view>

#include "common/options.h"
#include "common/scalar.h"
#include "ryn/spblas/names.h"

namespace ryn::classic {

// Each option has the value of its letter.
enum class Operation : char { none = 'n', transpose = 't', conj_transpose = 'c', conjugate = 's' };
enum class Structure : char {
  general = 'g',
  symmetric = 's',
  hermitian = 'h',
  skew = 'a',
  triangular = 't',
  diagonal = 'd'
};
enum class Layout : char { by_rows = 'c', by_columns = 'f' };

struct Variant {
  char type;
  int base;
  Operation op;
  Structure structure;
  Uplo uplo;  ///< Lower where the structure has no triangle.
  Diag diag;  ///< Non-unit where the structure has no choice.
  Layout layout;

  constexpr bool lower() const { return uplo == Uplo::lower; }
  constexpr bool unit() const { return diag == Diag::unit; }
  constexpr bool transposes() const { return op == Operation::transpose || op == Operation::conj_transpose; }

  /// Whether an entry off the diagonal also stands for its mirror image.
  constexpr bool mirrors() const {
    return structure == Structure::symmetric || structure == Structure::hermitian || structure == Structure::skew;
  }

  /// Whether stored values are conjugated. A mirrored matrix is never transposed in fact: a Hermitian one is
  /// conjugated instead.
  constexpr bool conjugates() const {
    if (structure == Structure::hermitian) return op == Operation::transpose || op == Operation::conjugate;
    return op == Operation::conj_transpose || op == Operation::conjugate;
  }

  /// Whether their mirror images are.
  constexpr bool conjugates_mirror() const { return conjugates() != (structure == Structure::hermitian); }
};

constexpr Variant variant_of(std::string_view name) {
  constexpr std::size_t type_and_format = 4;
  const std::string_view code = name.substr(spblas_prefix.size() + type_and_format);
  return {.type = name[spblas_prefix.size()],
          .base = code[0] - '0',
          .op = Operation{code[1]},
          .structure = Structure{code[2]},
          .uplo = uplo_of(code[3]),
          .diag = code[4] == 'u' ? Diag::unit : Diag::non_unit,
          .layout = Layout{code[5]}};
}

template <Variant V>
using ElementOf = TypeOfLetter<V.type>;

// In these tests `column` and `row` count from the same base. `column` may be a vector of integers, giving a mask.

/// Whether an entry lies in the stored triangle and off the diagonal.
template <Variant V, class Column, class Row>
constexpr auto strictly_inside(Column column, Row row) {
  return V.lower() ? column < row : column > row;
}

/// Whether the value of an entry is part of a triangular matrix.
template <Variant V, class Column, class Row>
constexpr auto in_triangle(Column column, Row row) {
  if constexpr (V.unit()) {
    return strictly_inside<V>(column, row);
  } else {
    return V.lower() ? column <= row : column >= row;
  }
}

}  // namespace ryn::classic
