// Every CSR solve with many right-hand sides: by multiplying back, and against a scalar model of its rounding.
#include "ryn/spblas/csr_mm.h"
#include "sparse/classic/csr_mm/operand.h"
#include "sparse/classic/division_model.h"

namespace ryn::test {
namespace {

#define RYN_KERNEL(name) {#name, name},
const Kernel solves[] = {
#include "ryn/spblas/csr_mm/solve.def"
};

// These kernels ask for memory for one row of right-hand sides, and they alone are given the
// length n to size it by.
bool has_work_row(const Kernel& kernel) { return kernel.structure == 't' && kernel.lower && !kernel.transposed(); }

template <class T>
std::vector<T> solve(const Kernel& kernel, CsrMatrix<T> a, const Operand<T>& b, T alpha = one<T>, Int shift = 0) {
  // The kernel has to undo the shift, whose sign depends on the base: with shift 3, a stored
  // column 4 becomes 7 for base 0 and 1 for base 1. The matrix is taken by value, so the caller's
  // columns stay as they are.
  for (Int& column : a.columns) column += kernel.base == 0 ? shift : -shift;
  const Bounds rows(a.pointers);
  const Guarded<T> c(b.stored);
  const Int n = b.last() + 1;
  kernel.as<CsrMatrixSolve<T>>()(&b.first, ptr(b.last()), ptr(a.rows()), has_work_row(kernel) ? &n : nullptr,
                                 kernel.structure == 'd' ? &alpha : nullptr, a.values.data(), a.columns.data(),
                                 rows.starts.data(), rows.ends.data(), c.data(), &b.ld, &shift);
  return c.values();
}

/// NaN in most places that the kernel must ignore; the others, a unit diagonal among them, are not stored.
template <class T>
CsrMatrix<T> as_argument(const Kernel& kernel, const Dense& stored) {
  // Ignored places where i + j is a multiple of 3 are left out, such as columns 2, 5 and 8 in row
  // 1. The kernel thus meets rows with and without entries to skip.
  const auto element = [&](Index i, Index j) {
    return kernel.uses(i, j) ? stored(i, j) : (i + j) % 3 == 0 ? Wide{} : wide(poison<T>());
  };
  return CsrMatrix<T>::of(Dense::generate(stored.rows, stored.columns, element), kernel.base);
}

/// Column q of a solve, operation by operation.
template <class T>
void model(const Kernel& kernel, const CsrMatrix<T>& a, T alpha, bool refused, Operand<T>& x, Index q) {
  const auto op = [&](T v) { return kernel.op == 'c' || kernel.op == 's' ? conj(v) : v; };
  for (Index step = 0; step < a.rows(); ++step) {
    // Unknowns are solved in the order of their dependence. Lower and plain or upper and
    // transposed run forwards; upper and plain or lower and transposed run backwards.
    const Index i = kernel.lower == kernel.transposed() ? a.rows() - 1 - step : step;
    T d = one<T>;
    a.for_each_in_row(i, [&](Index j, T v) { d = j == i && !kernel.unit ? op(v) : d; });
    if (kernel.structure == 'd') {
      x(i, q) *= usual_quotient(alpha, d);
    } else if (kernel.transposed()) {
      // A transposed solve finishes x(i) first and then takes its multiples off the other
      // unknowns. The division differs between columns in full blocks of eight and the rest: of 63
      // columns, 0 to 55 are in blocks.
      if (!kernel.unit) x(i, q) = model_quotient(x(i, q), d, q < x.columns / 8 * 8);
      a.for_each_in_row(i, [&](Index j, T v) { x(j, q) -= kernel.strictly_inside(i, j) ? op(v) * x(i, q) : T{}; });
    } else {
      T sum{};
      a.for_each_in_row(i, [&](Index j, T v) { sum += kernel.strictly_inside(i, j) ? op(v) * x(j, q) : T{}; });
      const T rest = x(i, q) - sum;
      // Multiplying by the reciprocal rounds twice: in double, 49 * (1 / 49) is just below 1. Real
      // kernels that were refused their memory divide directly, so the two runs can differ in the
      // last bits.
      x(i, q) = refused && !is_complex<T> ? usual_quotient(rest, d) : usual_quotient(one<T>, d) * rest;
    }
  }
}

template <class T>
class CsrManySolve : public ::testing::Test {};
TYPED_TEST_SUITE(CsrManySolve, AllTypes);

TYPED_TEST(CsrManySolve, UndoesTheProductWithShiftedColumns) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(solves, [&](const Kernel& kernel) {
    Dense stored = sparse_integers<T>(10, 10, 60, random);
    // These divisors have exact reciprocals, such as 1 / (2 + 2i) = 0.25 - 0.25i, so the solve
    // gives x back without rounding.
    for (Index i = 0; i < 10; ++i) stored(i, i) = wide(rounded<T>(Wide{i % 2 == 0 ? 2.0L : -2.0L, 2}));
    const Dense x = sparse_integers<T>(10, 7, 100, random);
    const T alpha = kernel.structure == 'd' ? rounded<T>(Wide{3, -1}) : one<T>;
    const auto b = Operand<T>::of(kernel, kernel.matrix(stored) * x);
    EXPECT_TRUE(same_values(solve(kernel, as_argument<T>(kernel, stored), b, alpha, 3),
                            Operand<T>::of(kernel, wide(alpha) * x).stored));
  });
}

TYPED_TEST(CsrManySolve, RoundsInItsOwnOrderWithAndWithoutMemory) {
  using T = TypeParam;
  Random random;
  for_each_kernel<T>(solves, [&](const Kernel& kernel) {
    const Int m = 11;
    const auto element = [&](Index i, Index j) { return wide(random.uniform<T>()) + Wide(i == j ? 2 : 0); };
    const auto a = as_argument<T>(kernel, Dense::generate(m, m, element));
    const auto b = Operand<T>::uniform(kernel, m, every_tile<T>, random);
    const T alpha = random.uniform<T>();
    // A kernel with a work row runs the body twice, first with its allocation refused and then
    // with it granted; the others run it once. The flag is cleared at the end of the body to
    // follow this.
    bool refused = has_work_row(kernel);
    const int refusals = refuse_each_allocation([&] {
      standin::take_requests();
      auto x = b;
      for (Index q = 0; q < x.columns; ++q) model(kernel, a, alpha, refused, x, q);
      EXPECT_TRUE(same_bits(solve(kernel, a, b, alpha), x.stored));
      // The row is sized by the last column number and not by the width: 63 columns end at number
      // 64, which makes 65 elements. The request is expected in the refused run too.
      const standin::Request work_row{(b.last() + 1) * sizeof(T), 128};
      EXPECT_EQ(standin::take_requests(), std::vector(has_work_row(kernel) ? 1 : 0, work_row));
      refused = false;
    });
    EXPECT_EQ(refusals, has_work_row(kernel) ? 1 : 0);
  });
}

TYPED_TEST(CsrManySolve, MalformedRowsStayInsideTheArrays) {
  using T = TypeParam;
  const T two = from_real<T>(2);
  for_each_kernel<T>(solves, [&](const Kernel& kernel) {
    const auto b = Operand<T>::filled(kernel, 1, 3, two);
    const auto one_row = [&](const Ints& columns) {
      CsrMatrix<T> a{kernel.base};
      for (const Int column : columns) a.append(column, two);
      a.end_row();
      return solve(kernel, a, b);
    };
    const auto solved = Operand<T>::filled(kernel, 1, 3, kernel.unit ? two : one<T>);
    // The entries at columns -1 and 1 lie outside the 1 by 1 matrix. The result must be as if the
    // diagonal stood alone: 2 / 2 = 1, or 2 with a unit diagonal.
    EXPECT_TRUE(same_values(one_row({-1, 0, 1}), solved.stored));
    // Whatever stands in the place of the diagonal is the divisor.
    EXPECT_TRUE(same_values(one_row({kernel.lower && kernel.transposed() ? -1 : 1}), solved.stored));
    EXPECT_EQ(std::isfinite(real_part(one_row({})[b.place(0, 0)])), kernel.unit);

    const CsrMatrix<T> empty_row{kernel.base, {0, 0}};
    auto no_columns = b;
    no_columns.columns = 0;
    EXPECT_TRUE(same_bits(solve(kernel, empty_row, no_columns), b.stored));
    EXPECT_TRUE(same_bits(solve(kernel, CsrMatrix<T>{kernel.base}, b), b.stored));
  });
}

TEST(CsrManySolveSingle, DivisorsBeyondTheEstimateGetTheTrueQuotient) {
  for_each_kernel<float>(solves, [&](const Kernel& kernel) {
    if (!kernel.transposed() || kernel.unit) return;
    const auto divide = [&](float x, float d) {
      const CsrMatrix<float> a{kernel.base, {0, 1}, {kernel.base}, {d}};
      // Eleven columns make one full block of eight and three left over, so both ways of dividing
      // are met.
      return solve(kernel, a, Operand<float>::filled(kernel, 1, 11, x));
    };
    for (const float d : extreme_divisors) {
      // Dividing d by itself gives 1 even at the ends of the range. Infinity over infinity would
      // be NaN, so there 3 is divided instead and gives 0.
      const float x = std::isinf(d) ? 3 : d;
      EXPECT_TRUE(same_values(divide(x, d), Operand<float>::filled(kernel, 1, 11, x / d).stored));
    }
    // Division by zero shows which way a column took: the block of eight yields NaN, the three
    // columns after it infinity.
    const auto over_zero =
        Operand<float>::generate(kernel, 1, 11, [](Index, Index q) { return q < 8 ? NAN : INFINITY; });
    EXPECT_TRUE(same_values(divide(1, 0), over_zero.stored));
  });
}

}  // namespace
}  // namespace ryn::test
