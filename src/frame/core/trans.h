// The core's threaded matrix copies and transpositions.
#pragma once

#include <cstddef>

#include "frame/core/import.h"

namespace ryn {

/// omatcopy2 on the core's threads, with the arguments and the result of the sequential routine in ryn/trans.h.
RYN_CORE void ryn_trans_ryn_somatcopy2_par(char ordering, char trans, std::size_t rows, std::size_t cols, float alpha,
                                           const float* a, std::size_t lda, std::size_t stridea, float* b,
                                           std::size_t ldb, std::size_t strideb);
RYN_CORE void ryn_trans_ryn_domatcopy2_par(char ordering, char trans, std::size_t rows, std::size_t cols, double alpha,
                                           const double* a, std::size_t lda, std::size_t stridea, double* b,
                                           std::size_t ldb, std::size_t strideb);
RYN_CORE void ryn_trans_ryn_comatcopy2_par(char ordering, char trans, std::size_t rows, std::size_t cols,
                                           ComplexF alpha, const ComplexF* a, std::size_t lda, std::size_t stridea,
                                           ComplexF* b, std::size_t ldb, std::size_t strideb);
RYN_CORE void ryn_trans_ryn_zomatcopy2_par(char ordering, char trans, std::size_t rows, std::size_t cols,
                                           ComplexD alpha, const ComplexD* a, std::size_t lda, std::size_t stridea,
                                           ComplexD* b, std::size_t ldb, std::size_t strideb);

/// Transposes one share of the whole tiles of a square matrix, a tile being 64 bytes on a side. The calls with first =
/// 0 to step - 1 do all tiles once, and may run at the same time. The rows and columns beyond them are left to the
/// core.
template <class T>
using SquareCallback = void (*)(std::size_t n, T* a, std::size_t lda, std::size_t first, std::size_t step);

/// Offers the transposition in place of a square matrix. Nonzero when all of it is done, 0 when nothing was written.
RYN_CORE Int ryn_trans_ryn_simatcopy_square_t_par(std::size_t n, float* a, std::size_t lda,
                                                  SquareCallback<float> callback);
RYN_CORE Int ryn_trans_ryn_dimatcopy_square_t_par(std::size_t n, double* a, std::size_t lda,
                                                  SquareCallback<double> callback);
RYN_CORE Int ryn_trans_ryn_cimatcopy_square_t_par(std::size_t n, ComplexF* a, std::size_t lda,
                                                  SquareCallback<ComplexF> callback);
RYN_CORE Int ryn_trans_ryn_zimatcopy_square_t_par(std::size_t n, ComplexD* a, std::size_t lda,
                                                  SquareCallback<ComplexD> callback);

}  // namespace ryn
