// The level-1 kernels that other parts of the library build on, for all four element types. Each gives the bits of the
// exported routine of the same name; a length of 0 or less touches nothing.
#pragma once

#include "common/views.h"

namespace ryn::blas {

/// y := alpha * x + y. Nothing is read when alpha is zero.
template <class T>
void axpy(Index n, T alpha, ConstStrided<T> x, Strided<T> y);

/// y := x.
template <class T>
void copy(Index n, ConstStrided<T> x, Strided<T> y);

/// Exchanges x and y.
template <class T>
void swap(Index n, Strided<T> x, Strided<T> y);

/// x := alpha * x, for an alpha of type T or RealOf<T>. Zero and one are multiplied like any other value.
template <class Factor, class T>
void scal(Index n, Factor alpha, Strided<T> x);

/// x . y.
float dot(Index n, Strided<const float> x, Strided<const float> y);
double dot(Index n, Strided<const double> x, Strided<const double> y);
ComplexF dotu(Index n, Strided<const ComplexF> x, Strided<const ComplexF> y);
ComplexD dotu(Index n, Strided<const ComplexD> x, Strided<const ComplexD> y);

/// conj(x) . y.
ComplexF dotc(Index n, Strided<const ComplexF> x, Strided<const ComplexF> y);
ComplexD dotc(Index n, Strided<const ComplexD> x, Strided<const ComplexD> y);

}  // namespace ryn::blas
