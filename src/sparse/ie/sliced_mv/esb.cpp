// Products with a matrix in sliced ELLPACK (ESB) storage, with and without a dot product.
#include "ryn/sparse_mv.h"
#include "sparse/ie/scaling.h"
#include "sparse/ie/slices.h"

namespace ryn::sparse {
namespace {

// The slices [first, end) of a matrix, with the arrays set to begin at the range and not at the
// matrix. `first` therefore doesn't move the entries, `slice_start`, `slice_end` or y:
// multiply_esb uses it to count the slices and to find the rows' own elements in x, which is
// passed whole. A nonzero `tail_rows` means that the last slice isn't a full one.
template <class T>
struct EsbRange {
  Index first;
  Index end;
  Index tail_rows;
  SliceCursor<T> entries;
  const Int* slice_start;
  const Int* slice_end;

  /// Slice s of the range, which must be the next one.
  RYN_INLINE Slice<T> take(Index s, Index height) {
    // The length counts entries with their padding, and the width is that length divided by the
    // height, rounded up. With a height of 8, 16 entries give 15 / 8 + 1 = 2 slice columns and 17
    // give 3. Length 0 needs its own case, as -1 / 8 + 1 would make it one column, and the cursor
    // would then move past entries of the next slice.
    const Int length = slice_end[s] - slice_start[s];
    return entries.take(height, length > 0 ? (length - 1) / static_cast<Int>(height) + 1 : 0);
  }
};

// Each tile starts from zero, sums its rows over all slice columns and only then goes through
// `scaling` into y. Since y is written before the next tile reads x, the two must not overlap.
// `rows` may be less than the slice's height, which remains the step from one slice column to the
// next.
template <class T>
RYN_INLINE void multiply_slice(Slice<T> slice, Index rows, const Scaling<T>& scaling, const T* x, T* y) {
  for_each_tile<T>(rows, [&](Index row, auto tile) RYN_INLINE_LAMBDA {
    tile.add_slice(slice, row, x);
    tile.for_each([&](Index k, auto sums) RYN_INLINE_LAMBDA { scaling.update(y + row + k, sums); });
  });
}

/// Multiplies the last slice of a range, and returns `dot` with its rows added if there are `x_rows`.
template <class T>
[[gnu::noinline]] RYN_FLATTEN T multiply_tail(Slice<T> slice, Index rows, Scaling<T> scaling, const T* x, T* y,
                                              const T* x_rows, T dot) {
  // The product comes first because the dot product below reads the finished y.
  multiply_slice(slice, rows, scaling, x, y);
  // Null `x_rows` stands for a call without a dot product, and the sum passes through unchanged.
  return x_rows != nullptr ? ordered_sum(slice_dot_order<T>, rows, products(x_rows, y), dot) : dot;
}

/// `height` is an Int or a Width. `dot` may be null.
template <class T, class Height>
RYN_FLATTEN void multiply_esb(Height height, EsbRange<T> a, Scaling<T> scaling, const T* x, T* y, T* dot) {
  // Complex kernels of a fixed height add the rows of a full slice to the dot product one by one.
  constexpr bool row_by_row = is_complex<T> && !std::is_integral_v<Height>;
  using DotOrder = std::conditional_t<row_by_row, Order<>, decltype(slice_dot_order<T>)>;

  // y starts at the first row of the range but x at row 0 of the matrix, so `first` has to be
  // added. With first = 3 and a height of 8, slice 1 of the range pairs with x from element 32 on.
  const auto x_rows = [&](Index s) { return x + (a.first + s) * height; };
  // With first = 2, end = 6 and tail_rows = 3 there are three full slices, and the fourth goes to
  // multiply_tail.
  const Index full_slices = a.end - a.first - (a.tail_rows != 0 ? 1 : 0);
  T sum{};
  Index s = 0;
  // take() moves the cursor in `a`, so s, y and the entries advance together and no slice can be
  // skipped or taken twice.
  for (; s < full_slices; ++s, y += height) {
    multiply_slice(a.take(s, height), height, scaling, x, y);
    // y already holds the scaled result here, with both alpha and beta applied.
    if (dot != nullptr) sum = ordered_sum(DotOrder{}, height, products(x_rows(s), y), sum);
  }
  // A tail taller than a slice ends the call with the full slices done, the last one left out and
  // *dot unwritten.
  if (a.tail_rows > height) return;
  if (a.tail_rows > 0) {
    // After the loop s is the number of full slices and y points at the tail's first row, so no
    // further offset is needed.
    sum = multiply_tail(a.take(s, height), a.tail_rows, scaling, x, y, dot != nullptr ? x_rows(s) : nullptr, sum);
  }
  // The sum replaces *dot, whatever it held before, and an empty range stores zero.
  if (dot != nullptr) *dot = sum;
}

/// The slice height of a kernel for a fixed one: 8 (_8_) or 4 (_4_).
consteval int slice_height_of(std::string_view name) { return which_of(name, {"_8_", "_4_"}) == 0 ? 8 : 4; }

}  // namespace
}  // namespace ryn::sparse

namespace ryn {

// The fourth parameter has no name because the kernels don't use it.
#define RYN_ESB_PARAMETERS(T)                                                                            \
  Int first, Int end, Int tail_rows, Int, const T *values, const Int *col_index, const Int *slice_start, \
      const Int *slice_end, const T *x, T *y
// The braces fill EsbRange and Scaling by position, so the order has to follow their fields. The
// names are those of the entry's parameters.
#define RYN_ESB_OPERANDS {first, end, tail_rows, {values, col_index}, slice_start, slice_end}, {alpha, beta}, x, y

// The height is an argument of the call here, so multiply_esb gets it as an Int. The included list
// expands this macro once for each kernel, and the element type follows from the kernel's name.
#define RYN_ENTRY(name)                                                                     \
  RYN_API void name(Int slice_height, RYN_ESB_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)), Int, \
                    RYN_SPARSE_ELEMENT_OF(name) alpha, RYN_SPARSE_ELEMENT_OF(name) beta) {  \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                  \
    sparse::multiply_esb<T>(slice_height, RYN_ESB_OPERANDS, nullptr);                       \
  }
#include "ryn/sparse/esb_mv.def"
#undef RYN_ENTRY

// The height is read from the kernel's name and passed as a Width, a constant at compile time.
// That type also selects the row by row dot order for complex elements.
#define RYN_ENTRY(name)                                                                                      \
  RYN_API void name(RYN_ESB_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)), Int, RYN_SPARSE_ELEMENT_OF(name) alpha, \
                    RYN_SPARSE_ELEMENT_OF(name) beta) {                                                      \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                   \
    sparse::multiply_esb<T>(Width<sparse::slice_height_of(#name)>{}, RYN_ESB_OPERANDS, nullptr);             \
  }
#include "ryn/sparse/esb_mv_fixed.def"
#undef RYN_ENTRY

// As with the first group, but with `dot` after y and ahead of the unnamed Int.
#define RYN_ENTRY(name)                                                                        \
  RYN_API void name(Int slice_height, RYN_ESB_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)),         \
                    RYN_SPARSE_ELEMENT_OF(name) * dot, Int, RYN_SPARSE_ELEMENT_OF(name) alpha, \
                    RYN_SPARSE_ELEMENT_OF(name) beta) {                                        \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                     \
    sparse::multiply_esb<T>(slice_height, RYN_ESB_OPERANDS, dot);                              \
  }
#include "ryn/sparse/esb_dotmv.def"
#undef RYN_ENTRY

// For complex elements these can differ in the last digits of the dot product from the kernels
// above, which add full slices in slice_dot_order.
#define RYN_ENTRY(name)                                                                                      \
  RYN_API void name(RYN_ESB_PARAMETERS(RYN_SPARSE_ELEMENT_OF(name)), RYN_SPARSE_ELEMENT_OF(name) * dot, Int, \
                    RYN_SPARSE_ELEMENT_OF(name) alpha, RYN_SPARSE_ELEMENT_OF(name) beta) {                   \
    using T = RYN_SPARSE_ELEMENT_OF(name);                                                                   \
    sparse::multiply_esb<T>(Width<sparse::slice_height_of(#name)>{}, RYN_ESB_OPERANDS, dot);                 \
  }
#include "ryn/sparse/esb_dotmv_fixed.def"
#undef RYN_ENTRY

}  // namespace ryn
