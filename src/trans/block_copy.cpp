// The strided block copies of the transforms and the sparse-dense products.
#include "trans/block_copy.h"

#include <cstdlib>

#include "ryn/trans.h"
#include "trans/blocked.h"
#include "trans/kernels.h"

namespace ryn::trans {
namespace {

/// Vector by vector and element by element, so the last write to a place stands.
template <class T>
RYN_FLATTEN void copy_in_order(Index n, Index count, ConstStrided<T> from, Index from_distance, Strided<T> to,
                               Index to_distance) {
  // The order counts when vectors share places: with to_distance = 0 all of them land on the same
  // elements, and the last one remains.
  for (Index v = 0; v < count; ++v) {
    map_vector<T>(n, {from.data + v * from_distance, from.step}, {to.data + v * to_distance, to.step}, Move{});
  }
}

}  // namespace

// Packs `count` strided vectors into contiguous ones. With n = 3, stride = 4 and array_distance =
// 1, vector 0 collects elements 0, 4 and 8 of the array and vector 1 elements 1, 5 and 9.
template <class T>
void dft_gather(Index n, Index count, T* buffer, Index buffer_distance, const T* array, Index stride,
                Index array_distance) {
  if (n <= 0 || count <= 0) return;
  // Vectors that lie side by side form a matrix, so packing them is a transposition. That doesn't
  // keep the order of writes, hence the test that the packed vectors don't overlap: with n = 4 and
  // a buffer distance of 2, vector 1 must overwrite the last two elements of vector 0.
  if (array_distance == 1 && count > 1 && std::abs(buffer_distance) >= n) {
    transpose_blocked<T>({count, n}, {array, stride}, {buffer, buffer_distance}, Stores::cached);
  } else {
    copy_in_order<T>(n, count, {array, stride}, array_distance, {buffer, 1}, buffer_distance);
  }
}

// The reverse of dft_gather: contiguous vectors go back to their strided places.
template <class T>
void dft_scatter(Index n, Index count, const T* buffer, Index buffer_distance, T* array, Index stride,
                 Index array_distance) {
  // The stride 0 case also relies on this, since it reads element n - 1.
  if (n <= 0 || count <= 0) return;
  // All n elements of a vector go to one place, where the last would remain, so only that one is
  // copied.
  if (stride == 0) {
    copy_in_order<T>(1, count, {buffer + (n - 1), 1}, buffer_distance, {array, 0}, array_distance);
  } else if (array_distance == 1 && count > 1 && std::abs(stride) >= count) {
    // Here the places written are those of the array, which are distinct if the stride spans all
    // vectors. With stride = 2 and count = 3, element 1 of vector 0 and element 0 of vector 2
    // share place 2, so the copy in order has to decide.
    transpose_blocked<T>({n, count}, {buffer, buffer_distance}, {array, stride}, Stores::cached);
  } else {
    copy_in_order<T>(n, count, {buffer, 1}, buffer_distance, {array, stride}, array_distance);
  }
}

// The templates are defined in this source file, so other files can link only to the element types
// instantiated here.
template void dft_gather(Index, Index, float*, Index, const float*, Index, Index);
template void dft_gather(Index, Index, double*, Index, const double*, Index, Index);
template void dft_gather(Index, Index, ComplexF*, Index, const ComplexF*, Index, Index);
template void dft_gather(Index, Index, ComplexD*, Index, const ComplexD*, Index, Index);

template void dft_scatter(Index, Index, const float*, Index, float*, Index, Index);
template void dft_scatter(Index, Index, const double*, Index, double*, Index, Index);
template void dft_scatter(Index, Index, const ComplexF*, Index, ComplexF*, Index, Index);
template void dft_scatter(Index, Index, const ComplexD*, Index, ComplexD*, Index, Index);

}  // namespace ryn::trans

namespace ryn {

// The Int arguments widen to Index, and the element type is deduced from the pointers.
RYN_API void ryn_dft_avx_scatter_c_c(Int n, Int count, const ComplexF* buffer, Int buffer_distance, ComplexF* array,
                                     Int stride, Int array_distance) {
  trans::dft_scatter(n, count, buffer, buffer_distance, array, stride, array_distance);
}

RYN_API void ryn_dft_avx_scatter_z_z(Int n, Int count, const ComplexD* buffer, Int buffer_distance, ComplexD* array,
                                     Int stride, Int array_distance) {
  trans::dft_scatter(n, count, buffer, buffer_distance, array, stride, array_distance);
}

}  // namespace ryn
