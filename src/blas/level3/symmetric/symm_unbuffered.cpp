// symm and hemm without a work area, one column of C after the other.
#include "blas/level3/symmetric/symm.h"
#include "blas/level3/symmetric/unbuffered.h"

namespace ryn::blas::symmetric {
namespace {

/// c := alpha * A * b + beta * c. A column of the triangle is read once for both its uses: as a column it updates the
/// rows of c that are begun already, and as a row it is multiplied by b.
template <bool Hermitian, class T>
RYN_FLATTEN void left_column(T alpha, Triangle<const T> a, const T* b, T beta, T* c) {
  // At these orders a sum runs from its first term to its last, and an empty one is left out.
  const bool tiny = a.n >= 3 && a.n <= 5 && !std::is_same_v<T, ComplexF>;

  for (Index done = 0; done < a.n; ++done) {
    const Index i = a.upper() ? done : a.n - 1 - done;
    const Run rows = a.strict_rows(i);
    const T factor = alpha * b[i];
    const auto update_and_multiply = [&](Index position, auto width) {
      const Index k = rows.begin + position;
      const auto column = load(&a(k, i), width);
      store(c + k, load(c + k, width) + factor * column);
      return load(b + k, width) * conj_if<Hermitian>(column);
    };

    T result = factor * diagonal_value<Hermitian>(a(i, i));
    if (!is_zero(beta)) result = beta * c[i] + result;
    if (!tiny) {
      result += alpha * lane_sum<SumOrder<T>>(rows.size(), update_and_multiply);
    } else if (rows.size() > 0) {
      result += alpha * add_in_order(update_and_multiply(0, Width<1>{})[0], 1, rows.size(), update_and_multiply);
    }
    c[i] = result;
  }
}

/// Column j of C := alpha * B * A + beta * C: its own column of B first, then the others from left to right.
template <bool Hermitian, class T>
RYN_FLATTEN void right_column(const SymmCall<T>& call, Index j) {
  const Triangle<const T> a = call.a;
  T* const c = call.c.column(j);
  const T factor = call.alpha * diagonal_value<Hermitian>(a(j, j));
  sweep<T>(0, call.m, [&, beta = call.beta](Index i, auto width) {
    const auto term = factor * load(&call.b(i, j), width);
    store(c + i, is_zero(beta) ? term : beta * load(c + i, width) + term);
  });

  const auto multiple = [&](Index k) {
    return Multiple{call.alpha * ((k < j) == a.upper() ? a(k, j) : conj_if<Hermitian>(a(j, k))), call.b.column(k)};
  };
  for (Run others : {Run{0, j}, Run{j + 1, a.n}}) {
    Index k = others.begin;
    for (; k + 2 <= others.end; k += 2) add_multiples({0, call.m}, c, multiple(k), multiple(k + 1));
    if (k < others.end) add_multiples({0, call.m}, c, multiple(k));
  }
}

}  // namespace

/// uplo comes first, and side once there is a product to form; chemm asks for both at once. A size of 0 leaves nothing
/// to form, but a negative one still has side asked about, and then reads and writes nothing.
template <bool Hermitian, class T>
void symm_unbuffered(const char* side, const char* uplo, SymmCall<T> call) {
  constexpr bool asks_both_first = Hermitian && std::is_same_v<T, ComplexF>;
  const auto side_from_core = [&] { return core_says(side, "L") ? Side::left : Side::right; };
  if (asks_both_first) call.side = side_from_core();
  call.a.uplo = core_uplo(uplo);
  if (call.m == 0 || call.n == 0) return;
  if (is_zero(call.alpha)) return call.apply_beta();
  if (!asks_both_first) call.side = side_from_core();
  if (call.m < 0 || call.n < 0) return;
  for (Index j = 0; j < call.n; ++j) {
    if (call.left()) {
      left_column<Hermitian>(call.alpha, call.a, call.b.column(j), call.beta, call.c.column(j));
    } else {
      right_column<Hermitian>(call, j);
    }
  }
}

template void symm_unbuffered<false>(const char*, const char*, SymmCall<float>);
template void symm_unbuffered<false>(const char*, const char*, SymmCall<double>);
template void symm_unbuffered<false>(const char*, const char*, SymmCall<ComplexF>);
template void symm_unbuffered<false>(const char*, const char*, SymmCall<ComplexD>);
template void symm_unbuffered<true>(const char*, const char*, SymmCall<ComplexF>);
template void symm_unbuffered<true>(const char*, const char*, SymmCall<ComplexD>);

}  // namespace ryn::blas::symmetric
