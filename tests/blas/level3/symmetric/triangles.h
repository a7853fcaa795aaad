// Operands and expectations for the routines that hold a matrix as one triangle.
#pragma once

#include <functional>

#include "blas/gemm/problem.h"
#include "ryn/level3_symmetric.h"

namespace ryn::test {

inline bool in_triangle(char uplo, Index i, Index j) { return uplo == 'U' || uplo == 'u' ? i <= j : i >= j; }

/// Poisons the other triangle of a square matrix, and the imaginary parts of a Hermitian diagonal.
template <class T>
void keep_triangle(TestMatrix<T>& x, Int n, char uplo, bool hermitian) {
  for (Index j = 0; j < n; ++j) {
    for (Index i = 0; i < n; ++i) {
      if (!in_triangle(uplo, i, j)) x.values[i + j * x.ld] = poison<T>();
    }
    if (hermitian) as_reals(&x.values[j + j * x.ld])[parts_of<T> - 1] = poison<RealOf<T>>();
  }
}

/// What a routine asks of the core for itself; nothing if `bytes` is 0.
struct WorkArea {
  std::size_t bytes;
  Int alignment;
  std::string warning;
};

/// Checks that run() makes just this request, and warns when it is refused. Its products must be too small for gemm
/// to ask for anything.
inline void expect_request(const WorkArea& area, const std::function<void()>& run) {
  using Requests = std::vector<standin::Request>;
  standin::take_requests();
  standin::refuse_all_allocations();
  run();
  standin::stop_refusing();
  EXPECT_EQ(standin::take_requests(), (area.bytes == 0 ? Requests{} : Requests{{area.bytes, area.alignment}}));
  EXPECT_EQ(standin::take_warning(), area.bytes == 0 ? "" : area.warning);
}

/// Calls check() with memory and without any.
inline void with_and_without_memory(const std::function<void()>& check) {
  check();
  SCOPED_TRACE("without memory");
  standin::refuse_all_allocations();
  check();
  standin::stop_refusing();
}

}  // namespace ryn::test
