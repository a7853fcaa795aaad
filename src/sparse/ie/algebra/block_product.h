// The product of two square blocks, in any layouts.
#pragma once

#include "common/scalar.h"
#include "sparse/ie/codes.h"

namespace ryn::sparse::algebra {

/// Whether a block of the result gets its first product, and holds nothing yet, or a further one.
enum class Target : bool { fresh, used };

/// Each element of the product is summed over the rising inner index, and then added to the target. A fresh target
/// counts as +0, except that blocks of size 2 and 3 take the sum as it is, -0 included.
template <class T>
class BlockProduct {
 public:
  /// Chooses the kernel, once for all the blocks of a call.
  BlockProduct(Index size, Layout left, Layout right, Layout result);

  Index area() const { return size_ * size_; }

  void operator()(const T* left, const T* right, T* result, Target target) const {
    kernel_(transposed_ ? right : left, transposed_ ? left : right, result, target, size_);
  }

 private:
  void (*kernel_)(const T* left, const T* right, T* result, Target target, Index size);
  Index size_;
  bool transposed_;  ///< Kernels write by rows. A result stored by columns is the transpose, right^T * left^T.
};

}  // namespace ryn::sparse::algebra
