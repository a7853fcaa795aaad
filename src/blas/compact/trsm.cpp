// The triangular solve on compact batches. A solve from the right is the solve of the transposed system from the left,
// with its own rule for the diagonal.
#include <array>
#include <utility>

#include "blas/compact/operand.h"
#include "common/vec_math.h"

namespace ryn::compact {
namespace {

/// x / d for real d. Eight singles are multiplied by the refined estimate of 1 / d instead.
template <class Value, class R, int N>
RYN_INLINE Value divided(Value x, Vec<R, N> d) {
  if constexpr (is_single<R> && N == 8) {
    return refined_reciprocal(d) * x;
  } else {
    return x / d;
  }
}

/// Division by a diagonal element, whose squared modulus is not scaled.
template <class T, int N>
struct Divisor {
  using Value = Lanes<T, N>;
  Value d;

  RYN_INLINE Value divide(Value x) const {
    if constexpr (is_complex<T>) {
      return divided(x * conj(d), squared_modulus(d));
    } else {
      return divided(x, d);
    }
  }

  RYN_INLINE Value reciprocal() const {
    if constexpr (is_complex<T>) {
      return divided(conj(d), squared_modulus(d));
    } else {
      return divided(Value::broadcast(1), d);
    }
  }
};

/// A system A X = B of `order` unknowns in each of `columns` columns.
struct System {
  Index order;
  Index columns;
  bool forward;        ///< A is lower triangular.
  bool rising;         ///< An unknown takes the contributions of the others by rising index.
  bool unit;           ///< The diagonal is not read.
  bool by_reciprocal;  ///< A row is multiplied by one reciprocal, not divided.
};

template <class T, int N>
RYN_FLATTEN void substitute(const System system, Operand<T, N> a, Slice<T, N> b) {
  using Value = Lanes<T, N>;
  for (Index known = system.unit ? 1 : 0; known < system.order; ++known) {
    const Index i = system.forward ? known : system.order - 1 - known;
    const Index lowest = system.forward ? 0 : i + 1;
    const Index first = system.rising ? lowest : lowest + known - 1;
    const Index step = system.rising ? 1 : -1;
    const Divisor<T, N> diagonal{system.unit ? Value{} : a(i, i)};
    const Value reciprocal = !system.unit && system.by_reciprocal ? diagonal.reciprocal() : Value{};

    in_tiles<Value>(0, system.columns, [&](Index j, auto count) {
      std::array<Value, count> x;
      unrolled<count>([&](int t) { x[t] = b(i, j + t); });
      for (Index k = first, left = known; left > 0; k += step, --left) {
        unrolled<count>([&](int t) { x[t] -= a(i, k) * b(k, j + t); });
      }
      if (!system.unit)
        unrolled<count>([&](int t) { x[t] = system.by_reciprocal ? reciprocal * x[t] : diagonal.divide(x[t]); });
      unrolled<count>([&](int t) { b.set(i, j + t, x[t]); });
    });
  }
}

template <class T>
void trsm(Int layout, Int side, Int uplo, Int op, Int diag, Int m, Int n, T alpha, Reals<const T> a, Int lda,
          Reals<T> b, Int ldb, Int format, Int count) {
  if (m < 1 || n < 1) return;
  const bool by_rows = layout == code::row_major;
  if (by_rows) std::swap(m, n);
  const bool left = side == (by_rows ? code::right : code::left);
  const bool lower = uplo == (by_rows ? code::upper : code::lower);
  const bool transpose = is_transposed(op) == left;
  const bool solve = !is_zero(alpha) && (op == code::no_transpose || is_transposed(op)) &&
                     (diag == code::non_unit || diag == code::unit);

  // Contributions arrive in the order of solution, except from the right without transposition, where they always rise.
  const bool forward = lower != transpose;
  const System system{.order = left ? m : n,
                      .columns = left ? n : m,
                      .forward = forward,
                      .rising = forward || (!left && op == code::no_transpose),
                      .unit = diag == code::unit,
                      .by_reciprocal = !left};

  const Int width = pack_width<T>(format, 1);
  const auto triangle = Batch<const T>::by_columns(a, width, lda, system.order).transposed_if(transpose);
  const auto stored = Batch<T>::by_columns(b, width, ldb, n);
  const auto unknowns = stored.transposed_if(!left);
  for_each_full_slice<T>(format, count, [&](auto... at) {
    scale(m, n, alpha, stored.slice(at...));
    if (solve) substitute(system, {triangle.slice(at...), op}, unknowns.slice(at...));
  });
}

}  // namespace

}  // namespace ryn::compact

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(Int layout, Int side, Int uplo, Int transa, Int diag, Int m, Int n, T alpha, const RealOf<T>* a, \
                    Int lda, RealOf<T>* b, Int ldb, Int format, Int nm) {                                            \
    compact::trsm(layout, side, uplo, transa, diag, m, n, alpha, a, lda, b, ldb, format, nm);                        \
  }
RYN_ENTRY(ryn_blas_avx_xstrsm_compact, float)
RYN_ENTRY(ryn_blas_avx_xdtrsm_compact, double)
RYN_ENTRY(ryn_blas_avx_xctrsm_compact, ComplexF)
RYN_ENTRY(ryn_blas_avx_xztrsm_compact, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
