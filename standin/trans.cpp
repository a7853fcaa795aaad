// The core's threaded matrix copies and transpositions: they divide the work and call the library back.
#include "standin/trans.h"

#include <atomic>
#include <cstring>

#include "common/options.h"
#include "frame/core/trans.h"
#include "ryn/trans.h"
#include "standin/library.h"
#include "standin/team.h"

namespace ryn::standin {
namespace {

// Both counts are atomic, so calls that arrive on several threads at once are each counted.
std::atomic<int> threaded_copies;
std::atomic<int> offered_squares;
// The slot is typed void* so that one variable can hold the callback of each of the four element
// types.
std::atomic<void*> square_callback;

// The initialiser runs with the other statics and hands the lambda to on_reset, so no test has to
// register it.
const bool cleared_on_reset = on_reset([] {
  threaded_copies = 0;
  offered_squares = 0;
  square_callback = nullptr;
});

/// Each thread takes whole lines of a, so a dense matrix stays dense and its parts take the path of the whole.
template <class T, class Sequential>
void copy_in_parts(Sequential sequential, char ordering, char trans, std::size_t rows, std::size_t cols, T alpha,
                   const T* a, std::size_t lda, std::size_t stridea, T* b, std::size_t ldb, std::size_t strideb) {
  ++threaded_copies;
  const bool by_columns = is_letter(ordering, 'C');
  // Without a transposition, line k of a becomes line k of b and starts k * ldb in. With T or C it
  // lies across the lines of b, so it starts k * strideb in. For example, by columns with T and a
  // strideb of 1, a thread whose share begins at column 4 writes from b + 4, which is row 4 of b.
  const std::size_t line_in_b = is_letter(trans, 'T') || is_letter(trans, 'C') ? strideb : ldb;
  const Int size = settings().threads;
  run_team(size, [&](Int member) {
    const auto [begin, end] = share_of(static_cast<Int>(by_columns ? cols : rows), member, size);
    const std::size_t lines = end - begin;
    // Only the divided dimension shrinks. The strides still describe the whole matrices, since
    // each part is a window into them.
    sequential(ordering, trans, by_columns ? rows : lines, by_columns ? lines : cols, alpha, a + begin * lda, lda,
               stridea, b + begin * line_in_b, ldb, strideb);
  });
}

/// Declines when there is only one thread.
template <class T>
Int transpose_square(std::size_t n, T* a, std::size_t lda, SquareCallback<T> callback) {
  // The offer is recorded before the thread count is looked at, so a declined offer counts too. A
  // result of 0 leaves a as it was.
  ++offered_squares;
  square_callback = reinterpret_cast<void*>(callback);
  const Int size = settings().threads;
  if (size == 1) return 0;
  run_team(size, [&](Int member) { callback(n, a, lda, member, size); });

  // A tile is 64 bytes of elements wide, so 16 floats or 8 doubles. The loop swaps each pair whose
  // larger index falls in the last n % tile_side columns. With n = 19 floats it starts at column
  // 16 and exchanges columns 16 to 18 with the matching rows; pairs within the leading 16 by 16
  // are left to callback. When n is a multiple of tile_side the loop does nothing.
  constexpr std::size_t tile_side = 64 / sizeof(T);
  for (std::size_t j = n - n % tile_side; j < n; ++j) {
    for (std::size_t i = 0; i < j; ++i) {
      // Moving raw bytes keeps every bit pattern, signalling NaNs included, which a trip through a
      // floating-point register could change.
      unsigned char bits[sizeof(T)];
      std::memcpy(bits, a + i + j * lda, sizeof(T));
      std::memcpy(a + i + j * lda, a + j + i * lda, sizeof(T));
      std::memcpy(a + j + i * lda, bits, sizeof(T));
    }
  }
  return 1;
}

}  // namespace

// The exchange reads and clears in one step, so a copy counted meanwhile is kept for the next
// reading.
int take_threaded_copies() { return threaded_copies.exchange(0); }
int take_offered_squares() { return offered_squares.exchange(0); }
// Reading does not clear this one: it stays until the next offer or reset.
void* last_square_callback() { return square_callback; }

}  // namespace ryn::standin

namespace ryn {

RYN_CORE void ryn_trans_ryn_somatcopy2_par(char ordering, char trans, std::size_t rows, std::size_t cols, float alpha,
                                           const float* a, std::size_t lda, std::size_t stridea, float* b,
                                           std::size_t ldb, std::size_t strideb) {
  standin::copy_in_parts(RYN_LIBRARY(ryn_trans_avx_ryn_somatcopy2_seq), ordering, trans, rows, cols, alpha, a, lda,
                         stridea, b, ldb, strideb);
}

RYN_CORE void ryn_trans_ryn_domatcopy2_par(char ordering, char trans, std::size_t rows, std::size_t cols, double alpha,
                                           const double* a, std::size_t lda, std::size_t stridea, double* b,
                                           std::size_t ldb, std::size_t strideb) {
  standin::copy_in_parts(RYN_LIBRARY(ryn_trans_avx_ryn_domatcopy2_seq), ordering, trans, rows, cols, alpha, a, lda,
                         stridea, b, ldb, strideb);
}

RYN_CORE void ryn_trans_ryn_comatcopy2_par(char ordering, char trans, std::size_t rows, std::size_t cols,
                                           ComplexF alpha, const ComplexF* a, std::size_t lda, std::size_t stridea,
                                           ComplexF* b, std::size_t ldb, std::size_t strideb) {
  standin::copy_in_parts(RYN_LIBRARY(ryn_trans_avx_ryn_comatcopy2_seq), ordering, trans, rows, cols, alpha, a, lda,
                         stridea, b, ldb, strideb);
}

RYN_CORE void ryn_trans_ryn_zomatcopy2_par(char ordering, char trans, std::size_t rows, std::size_t cols,
                                           ComplexD alpha, const ComplexD* a, std::size_t lda, std::size_t stridea,
                                           ComplexD* b, std::size_t ldb, std::size_t strideb) {
  standin::copy_in_parts(RYN_LIBRARY(ryn_trans_avx_ryn_zomatcopy2_seq), ordering, trans, rows, cols, alpha, a, lda,
                         stridea, b, ldb, strideb);
}

RYN_CORE Int ryn_trans_ryn_simatcopy_square_t_par(std::size_t n, float* a, std::size_t lda,
                                                  SquareCallback<float> callback) {
  return standin::transpose_square(n, a, lda, callback);
}

RYN_CORE Int ryn_trans_ryn_dimatcopy_square_t_par(std::size_t n, double* a, std::size_t lda,
                                                  SquareCallback<double> callback) {
  return standin::transpose_square(n, a, lda, callback);
}

RYN_CORE Int ryn_trans_ryn_cimatcopy_square_t_par(std::size_t n, ComplexF* a, std::size_t lda,
                                                  SquareCallback<ComplexF> callback) {
  return standin::transpose_square(n, a, lda, callback);
}

RYN_CORE Int ryn_trans_ryn_zimatcopy_square_t_par(std::size_t n, ComplexD* a, std::size_t lda,
                                                  SquareCallback<ComplexD> callback) {
  return standin::transpose_square(n, a, lda, callback);
}

}  // namespace ryn
