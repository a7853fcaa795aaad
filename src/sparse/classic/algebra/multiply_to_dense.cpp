// Products of two CSR matrices into a dense one. Each element is the sum of its terms in stored order, from +0.
#include "ryn/spblas/csr_algebra.h"
#include "sparse/classic/algebra/algebra.h"
#include "sparse/classic/dense_vector.h"

namespace ryn::classic {
namespace {

// Both the plain and the transposed product run through a single routine, and the form decides
// which index of an entry of A names the row of C and which names the row of B. The rows of C in
// the given range are cleared first, and then each entry of A adds a multiple of one row of B. The
// plain entry points use one range for both steps, so calls on disjoint ranges write disjoint rows
// of C. The transposed ones clear all m rows and walk all n rows of A, since an entry there may
// land in any row of C.
enum class Form { plain, transposed };

/// Clears rows `c_rows` of the k columns of C, then adds what rows `a_rows` of A contribute.
template <class T>
void multiply_to_dense(Form form, bool conjugate, Range a_rows, Compressed<const T> a, Compressed<const T> b,
                       Range c_rows, Index k, Matrix<T> c) {
  if (!c_rows.empty()) {
    // Columns of C are contiguous, so the range is cleared as one run per column. This has to be
    // finished before the first product is added.
    for (const Index j : Range{0, k}) clear(c_rows.size(), &c(c_rows.first, j));
  }
  for (const Index i : a_rows) {
    for (const Index p : a.line(i)) {
      // Only A is conjugated, once per entry and outside the inner loop; B is used as stored.
      const T factor = conjugate ? conj(a.values[p]) : a.values[p];
      // For an entry of A in row 2, column 5, the plain form adds factor times row 5 of B to row 2
      // of C, and the transposed form adds factor times row 2 of B to row 5 of C.
      const Strided<T> target = c.row(form == Form::plain ? i : a.index(p));
      // Column indices of B must lie below k, as only k columns were cleared. A column stored
      // twice in a row simply adds twice.
      for (const Index q : b.line(form == Form::plain ? a.index(p) : i)) target[b.index(q)] += factor * b.values[q];
    }
  }
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                        \
  RYN_API void name(const Int* conjugate, const Int* first, const Int* last, const Int* k, const T* a_values,     \
                    const Int* a_columns, const Int* a_pointers, const T* b_values, const Int* b_columns,         \
                    const Int* b_pointers, T* c, const Int* ldc) {                                                \
    const classic::Range rows = classic::thread_range(*first, *last);                                             \
    classic::multiply_to_dense<T>(classic::Form::plain, classic::conjugation_flag<T>(conjugate) != 0, rows,       \
                                  {a_values, a_columns, a_pointers}, {b_values, b_columns, b_pointers}, rows, *k, \
                                  {c, *ldc});                                                                     \
  }
RYN_ENTRY(ryn_spblas_avx_scsrmultd_ker, float)
RYN_ENTRY(ryn_spblas_avx_dcsrmultd_ker, double)
RYN_ENTRY(ryn_spblas_avx_ccsrmultd_ker, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zcsrmultd_ker, ComplexD)
#undef RYN_ENTRY

#define RYN_ENTRY(name, T)                                                                                           \
  RYN_API void name(const Int* conjugate, const Int* n, const Int* m, const Int* k, const T* a_values,               \
                    const Int* a_columns, const Int* a_pointers, const T* b_values, const Int* b_columns,            \
                    const Int* b_pointers, T* c, const Int* ldc) {                                                   \
    classic::multiply_to_dense<T>(classic::Form::transposed, classic::conjugation_flag<T>(conjugate) != 0, {0, *n},  \
                                  {a_values, a_columns, a_pointers}, {b_values, b_columns, b_pointers}, {0, *m}, *k, \
                                  {c, *ldc});                                                                        \
  }
RYN_ENTRY(ryn_spblas_avx_scsrmultd_ker_t, float)
RYN_ENTRY(ryn_spblas_avx_dcsrmultd_ker_t, double)
RYN_ENTRY(ryn_spblas_avx_ccsrmultd_ker_t, ComplexF)
RYN_ENTRY(ryn_spblas_avx_zcsrmultd_ker_t, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
