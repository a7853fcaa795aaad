// The options of the BLAS and LAPACK interfaces, and their letters. Only the first character counts, in either case.
// Routines differ in what they make of a letter that is not legal; one that does not agree with the decoders below
// asks `is_letter` itself.
#pragma once

#include "frame/core/services.h"

namespace ryn {

enum class Op { none, transpose, conj_transpose };
enum class Uplo { upper, lower };
enum class Diag { non_unit, unit };
enum class Side { left, right };

/// Whether `letter` is the capital `wanted` or its lower case.
constexpr bool is_letter(char letter, char wanted) { return letter == wanted || letter == wanted - 'A' + 'a'; }

constexpr Op op_of(char letter) {
  if (is_letter(letter, 'N')) return Op::none;
  return is_letter(letter, 'T') ? Op::transpose : Op::conj_transpose;
}

constexpr Uplo uplo_of(char letter) { return is_letter(letter, 'U') ? Uplo::upper : Uplo::lower; }
constexpr Diag diag_of(char letter) { return is_letter(letter, 'N') ? Diag::non_unit : Diag::unit; }
constexpr Side side_of(char letter) { return is_letter(letter, 'L') ? Side::left : Side::right; }

/// Whether `option` begins with the one-letter `letter`, asked of the core or seen directly.
inline bool option_is(bool ask_core, const char* option, const char* letter) {
  return ask_core ? core_says(option, letter) : is_letter(*option, *letter);
}

constexpr Uplo opposite(Uplo uplo) { return uplo == Uplo::upper ? Uplo::lower : Uplo::upper; }

}  // namespace ryn
