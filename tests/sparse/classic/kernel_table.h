// Tables of classic kernels, and the matrix that each name stands for. A table is made from a list of names:
//
//   #define RYN_KERNEL(name) {#name, name},
//   const Kernel table[] = {
//   #include "ryn/spblas/csr_sv.def"
//   };
//
// The letters are read here once more, so that the tests share no decoding with the library.
#pragma once

#include <span>
#include <string_view>

#include "support/staged_sum.h"
#include "support/testing.h"

namespace ryn::test {

struct Kernel {
  template <class Routine>
  Kernel(std::string_view full_name, Routine* routine)
      : name(full_name), address(reinterpret_cast<void (*)()>(routine)) {}

  std::string_view name;
  void (*address)();
  std::string_view letters = name.substr(std::string_view("ryn_spblas_avx_").size());
  char type = letters[0];
  Int base = letters[4] - '0';
  char op = letters[5];
  char structure = letters[6];
  bool lower = letters[7] == 'l';
  bool unit = letters[8] == 'u';
  bool by_rows = letters[9] == 'c';

  template <class Routine>
  Routine* as() const {
    return reinterpret_cast<Routine*>(address);
  }

  bool mirrored() const { return structure == 's' || structure == 'h' || structure == 'a'; }
  bool transposed() const { return op == 't' || op == 'c'; }
  bool strictly_inside(Index i, Index j) const { return lower ? j < i : j > i; }

  /// Whether a value stored at (i, j) is part of the matrix.
  bool uses(Index i, Index j) const {
    if (structure == 'g') return true;
    if (i == j) return !unit && structure != 'a';
    return structure != 'd' && strictly_inside(i, j);
  }

  /// op(A), given all that is stored.
  Dense matrix(const Dense& stored) const {
    const Dense a = Dense::generate(stored.rows, stored.columns, [&](Index i, Index j) -> Wide {
      if (uses(i, j)) return stored(i, j);
      if (i == j) return unit ? 1 : 0;
      if (structure == 'h') return std::conj(stored(j, i));
      if (structure == 'a') return -stored(j, i);
      return structure == 's' ? stored(j, i) : 0;
    });
    // Transposing a Hermitian matrix is done by conjugating it, which also reaches a diagonal that is not real.
    const bool only_conjugated = op == 's' || (op == 'c' && structure == 'a') || (op == 't' && structure == 'h');
    return only_conjugated ? a.op('C').op('T') : a.op(op);
  }
};

/// Calls check(kernel) for the kernels of element type T, with each one's name on any failure.
template <class T, class Check>
void for_each_kernel(std::span<const Kernel> table, Check check) {
  for (const Kernel& kernel : table) {
    if (kernel.type != by_type<T>('s', 'd', 'c', 'z')) continue;
    SCOPED_TRACE(kernel.name);
    check(kernel);
  }
}

}  // namespace ryn::test
