// The one product behind all the families. They differ only in where the elements lie, and in the steps of the update.
#pragma once

#include <optional>
#include <utility>

#include "common/scalar.h"
#include "ryn/xblas.h"

namespace ryn::xblas {

/// The arguments that follow the shape of the matrix.
template <class T>
struct Operands {
  T alpha;
  const T* a;
  Int lda;
  const T* x;
  std::optional<const T*> tail_x;
  Int incx;
  T beta;
  T* y;
  Int incy;
  Int prec;

  bool split() const { return tail_x.has_value(); }
  bool known_precision() const { return prec >= prec_single && prec <= prec_extra; }
  bool change_nothing() const { return is_zero(alpha) && is_one(beta); }
};

/// Where op(A) lies: element (i, j) is a[origin + i * output_stride + j * term_stride].
struct Walk {
  enum class Kind {
    general,
    band,
    symmetric,  ///< The rule holds left of the diagonal, and element (j, i) stands for the others.
    hermitian,  ///< The same, with the other conjugation right of the diagonal and a real diagonal.
  };

  Kind kind;
  Index leny;
  Index lenx;
  Index output_stride;
  Index term_stride;
  bool conjugate = false;
  Index origin = 0;
  Index below = 0;  ///< The diagonals of a band.
  Index above = 0;

  Walk transposed() const { return {kind, lenx, leny, term_stride, output_stride, conjugate, origin, above, below}; }
};

/// Which steps of y := alpha * sum + beta * y are taken. Without a sum and without beta, y becomes zero.
struct Steps {
  bool form_sum = true;
  bool apply_alpha = true;
  bool add_beta_term = true;
  bool join_parts_first = false;  ///< The two sums of a split vector are added before alpha is applied, not after.
};

/// The precision must be a known one.
template <class T>
void multiply(const Walk& walk, Steps steps, const Operands<T>& operands);

}  // namespace ryn::xblas
