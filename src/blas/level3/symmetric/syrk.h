// The rank-k updates, C := alpha * op(A) * op(A)^T + beta * C and its Hermitian form.
#pragma once

#include "blas/level3/symmetric/triangle.h"

namespace ryn::blas::symmetric {

/// Add a product whose `right` is the mirror image of its `left`, and whose alpha is real, without a work area.
void syrk_in_place(const SquareProduct<double>& product, Triangle<double> c);
void herk_in_place(const SquareProduct<ComplexD>& product, Triangle<ComplexD> c);

}  // namespace ryn::blas::symmetric
