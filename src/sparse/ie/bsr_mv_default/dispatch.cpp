// The default BSR product: from a descriptor to a walk. No code is refused; each test compares with one value, and all
// others take its second branch.
#include "ryn/sparse_bsr_default.h"
#include "sparse/ie/bsr_mv_default/walks.h"

namespace ryn::sparse::bsr {
namespace {

// With no cut and `Diag::unit`, stored diagonal blocks are skipped and `for_each_in_row` reports
// the identity as due, so the walk adds x once per block row.
constexpr UsedBlocks all_blocks{all_entries, std::nullopt, Diag::non_unit};
constexpr UsedBlocks identity_on_diagonal{off_diagonal, std::nullopt, Diag::unit};

// The triangle runs through elements: blocks strictly on one side of the diagonal are used whole,
// and the diagonal block goes to the cut, which also handles a unit diagonal.
UsedBlocks element_triangle(Descriptor d) {
  const Diag diag = d.diag == DiagType::non_unit ? Diag::non_unit : Diag::unit;
  if (d.fill == FillMode::lower) return {strictly_lower, Uplo::lower, diag};
  return {strictly_upper, Uplo::upper, diag};
}

// Here the triangle is one of blocks, so a diagonal block is used whole or, for a unit diagonal,
// replaced by the identity. There is never a cut.
UsedBlocks block_triangle(Descriptor d) {
  const bool lower = d.fill == FillMode::lower;
  if (d.diag == DiagType::non_unit) return {lower ? lower_triangle : upper_triangle, std::nullopt, Diag::non_unit};
  return {lower ? strictly_lower : strictly_upper, std::nullopt, Diag::unit};
}

/// The product with a matrix in which no block stands for another.
template <class T>
Status multiply_as_stored(const RangeProduct<T>& p, Operation operation, UsedBlocks used,
                          ConjugatedPair pair = ConjugatedPair::summed_first) {
  // Only this branch reads `p.scaling` and can fail, as it allocates scratch. The transposed walk
  // adds the bare product into y, so alpha and beta play no part there.
  if (operation == Operation::none) return multiply_by_row_sums(p, used);
  add_transposed(p, used, operation != Operation::transpose, pair);
  return Status::success;
}

/// Of a symmetric or Hermitian matrix, one operation gives the conjugate, and the others the matrix itself.
template <class T>
Status multiply_symmetric(const RangeProduct<T>& p, Operation operation, Descriptor d) {
  const bool hermitian = d.type == MatrixType::hermitian;
  // Transposing a Hermitian matrix conjugates it, and so does conjugate-transposing a symmetric
  // one.
  const bool conjugate = operation == (hermitian ? Operation::transpose : Operation::conj_transpose);
  if (d.fill != FillMode::lower && d.fill != FillMode::upper) {
    // With neither fill value both triangles are taken as stored, so op(A) = A can run as the
    // plain product by row sums.
    const UsedBlocks used = d.diag == DiagType::non_unit ? all_blocks : identity_on_diagonal;
    return multiply_as_stored(p, conjugate ? operation : Operation::none, used);
  }
  // For a Hermitian matrix, no operation gives own = false, mirrored = true, and a transpose swaps
  // the two. For a symmetric one both flags equal `conjugate`.
  add_mirrored(p, element_triangle(d), {.own = conjugate, .mirrored = conjugate != hermitian});
  return Status::success;
}

template <class T>
Status multiply_diagonal(const RangeProduct<T>& p, Operation operation, Descriptor d) {
  if (p.size <= 0 || p.first >= p.end) return Status::success;
  // A unit diagonal makes D the identity, so no block is read. With size 3 and block rows 2 to 4
  // the bounds passed are 6 and 12.
  if (d.diag == DiagType::unit) {
    p.scaling.update_range(p.first * p.size, p.end * p.size, p.x, p.y);
  } else if (d.type == MatrixType::diagonal) {
    // Transposing leaves single diagonal elements in place, so only conjugation matters; a block
    // can change, so its walk gets the whole operation.
    multiply_by_diagonal(p, operation == Operation::conj_transpose);
  } else {
    multiply_by_block_diagonal(p, operation);
  }
  return Status::success;
}

template <class T>
Status multiply(const RangeProduct<T>& p, Operation operation, Descriptor d) {
  // This choice affects only conjugated products with blocks of size 2, and there only the
  // rounding.
  constexpr auto block_triangle_pair =
      std::is_same_v<T, ComplexD> ? ConjugatedPair::summed_first : ConjugatedPair::one_by_one;
  switch (d.type) {
    case MatrixType::general: return multiply_as_stored(p, operation, all_blocks);
    case MatrixType::triangular: return multiply_as_stored(p, operation, element_triangle(d));
    case MatrixType::block_triangular: return multiply_as_stored(p, operation, block_triangle(d), block_triangle_pair);
    case MatrixType::symmetric:
    case MatrixType::hermitian: return multiply_symmetric(p, operation, d);
    case MatrixType::diagonal:
    case MatrixType::block_diagonal: return multiply_diagonal(p, operation, d);
  }
  // A type outside the enumerators ends here with success and y untouched.
  return Status::success;
}

}  // namespace
}  // namespace ryn::sparse::bsr

namespace ryn {

#define RYN_DEFAULT_MV(name, T)                                                                                  \
  Int name(RYN_BSR_DEFAULT_MV_PARAMETERS(T)) {                                                                   \
    const sparse::bsr::BsrMatrix<T> a{block_row_start, block_row_end, block_col, block_values, base};            \
    const sparse::bsr::RangeProduct<T> p{first, end, a, block_size, block_layout != 0, {alpha, beta}, x, y};     \
    return code_of(                                                                                              \
        sparse::bsr::multiply(p, sparse::Operation{operation}, sparse::descriptor_of(matrix_type, fill, diag))); \
  }

RYN_DEFAULT_MV(ryn_sparse_s_bsr_mv_def_ker_i4_avx, float)
RYN_DEFAULT_MV(ryn_sparse_d_bsr_mv_def_ker_i4_avx, double)
RYN_DEFAULT_MV(ryn_sparse_c_bsr_mv_def_ker_i4_avx, ComplexF)
RYN_DEFAULT_MV(ryn_sparse_z_bsr_mv_def_ker_i4_avx, ComplexD)

}  // namespace ryn
