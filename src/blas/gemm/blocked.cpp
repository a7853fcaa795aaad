// The blocked product of one slice: the loops around the packing routines and the kernel driver of a descriptor.
// Callers bring their own descriptors, so everything goes through its slots.
#include <algorithm>
#include <array>

#include "blas/gemm/gemm.h"
#include "blas/gemm/kernel.h"
#include "frame/core/services.h"

namespace ryn::blas {
namespace {

/// When beta is applied.
enum class Scaling {
  first,              ///< Before the product.
  first_unless_zero,  ///< The same, except that a zero has the first block of k overwrite C.
  never,
};

/// Which problems are left to the unblocked product.
enum class SmallTest { up_to_threshold, below_threshold, none };

/// An operand as the kernel driver takes it: panels and their stride, or a matrix and its leading dimension.
template <class T>
struct KernelOperand {
  const T* data;
  const Int* stride;
  GemmBForm form = GemmBForm::packed;
};

template <class T>
class BlockedProduct {
 public:
  BlockedProduct(const GemmCall<T>& call, GemmDescriptor<T>& descriptor)
      : call_(call),
        descriptor_(descriptor),
        a_(call.op_a()),
        b_(call.op_b()),
        rows_{0, *call.m},
        columns_{0, *call.n},
        steps_{0, std::max(*call.k, 0)} {}

  Int run(GemmPath code) {
    const auto path = std::ranges::find(paths, code, &Path::code);
    if (path == paths.end()) return 1;
    if (path->scaling != Scaling::never && !apply_beta(path->scaling)) return 0;
    if (is_small(path->small_test)) {
      gemm_unblocked(call_);
      return 0;
    }

    void* block = nullptr;
    descriptor_.routines.get_bufs_size(path->buffers, GemmClip::to_problem, call_.m, call_.n, call_.k, &descriptor_);
    descriptor_.routines.get_bufs(path->buffers, &block, &descriptor_);
    if (ryn_serv_check_ptr_and_warn(block, gemm_name<T>) != 0) return finish_without_buffers(*path);

    // The paths with a packed operand, which are those without a small test, tell the kernel driver of no alpha.
    if (path->small_test == SmallTest::none) kernel_alpha_ = code == GemmPath::packed_both ? call_.alpha : nullptr;
    panel_buffer_ = descriptor_.panel.data;
    b_skip_ = b_skip();
    (this->*path->loops)();
    if (block != nullptr) ryn_serv_deallocate(block);
    return 0;
  }

 private:
  struct Path {
    GemmPath code;
    GemmBufferKind buffers;
    Scaling scaling;
    SmallTest small_test;
    void (BlockedProduct::*loops)();
    void (BlockedProduct::*loops_without_buffers)() = nullptr;  ///< Where the unblocked product cannot read an operand.
  };

  /// Leaves zero or one as the beta of the call. Returns whether there is a product to add.
  bool apply_beta(Scaling scaling) {
    const bool has_product = !is_zero(*call_.alpha);
    const bool overwrite = has_product && scaling == Scaling::first_unless_zero && is_zero(*call_.beta);
    if (!overwrite && !is_one(*call_.beta)) {
      gemm_mscale(rows_.count, columns_.count, *call_.beta, call_.result());
      call_.beta = &one<T>;
    }
    return has_product;
  }

  bool is_small(SmallTest test) const {
    const auto [m, n, k] = descriptor_.threshold;
    if (test == SmallTest::below_threshold) return *call_.m < m || *call_.n < n || *call_.k < k;
    return test == SmallTest::up_to_threshold && (*call_.m <= m || *call_.n <= n || *call_.k <= k);
  }

  Int finish_without_buffers(const Path& path) {
    if (path.loops_without_buffers == nullptr) {
      gemm_unblocked(call_);
      return 0;
    }
    (this->*path.loops_without_buffers)();
    return 1;
  }

  // The steps that the loops are made of.

  template <class Body>
  void for_row_blocks(Body&& body) const {
    for_each_block(rows_, descriptor_.block.m, body);
  }

  template <class Body>
  void for_column_blocks(Body&& body) const {
    for_each_block(columns_, descriptor_.block.n, body);
  }

  template <class Body>
  void for_depth_blocks(Body&& body) const {
    for_each_block(steps_, descriptor_.block.k, body);
  }

  Span first_depth_block() const { return {0, std::min(steps_.count, descriptor_.block.k)}; }

  KernelOperand<T> pack_a_to(T* panels, const Int* stride, Span rows, Span steps) const {
    const auto copy = descriptor_.routines.copy_a[slot_of(a_)];
    copy(&rows.count, &steps.count, a_.address(rows.first, steps.first), call_.lda, panels, stride, call_.alpha);
    return {panels, stride};
  }

  /// Packs a block into the A buffer, from the given panel on.
  KernelOperand<T> pack_a(Span rows, Span steps, Index panel = 0) const {
    const GemmBuffer<T>& buffer = descriptor_.a;
    return pack_a_to(buffer.data + panel * buffer.panel_stride, &buffer.panel_stride, rows, steps);
  }

  /// How many elements packed B keeps clear of the start of its buffer. The A and B buffers start on page boundaries,
  /// and in double products a step of an A panel and a step of a B panel are both 32 bytes, so without an offset the
  /// two streams of a tile would meet the same place of a page at every step, which is several percent slower. The
  /// offset is taken only where this library's own routines size and fill the buffer, pack B and run the kernel: then
  /// the buffer has the room, and no routine of a caller's sees where in it the panels lie.
  Index b_skip() const {
    constexpr Index skip_bytes = 64;
    static_assert(skip_bytes <= gemm_buffer_slack);
    return packs_b_itself() ? skip_bytes / Index{sizeof(T)} : 0;
  }

  /// Whether the buffers, the packing of B and the kernel are all this library's own.
  bool packs_b_itself() const {
    const GemmDescriptor<T> own = gemm_descriptor<T>();
    const GemmRoutines<T>& routines = descriptor_.routines;
    const int slot = slot_of(b_);
    return routines.get_bufs_size == own.routines.get_bufs_size && routines.get_bufs == own.routines.get_bufs &&
           routines.copy_b[slot] == own.routines.copy_b[slot] && descriptor_.kernel_driver == own.kernel_driver;
  }

  /// Where the first panel of packed B lies.
  T* b_panels() const { return descriptor_.b.data + b_skip_; }

  KernelOperand<T> pack_b(Span steps, Span columns, Index panel = 0) const {
    const GemmBuffer<T>& buffer = descriptor_.b;
    T* const panels = b_panels() + panel * buffer.panel_stride;
    const auto copy = descriptor_.routines.copy_b[slot_of(b_)];
    copy(&steps.count, &columns.count, b_.address(steps.first, columns.first), call_.ldb, panels, &buffer.panel_stride,
         nullptr);
    return {panels, &buffer.panel_stride};
  }

  static int slot_of(const Operand<T>& x) { return x.conjugated() ? 2 : x.transposed() ? 1 : 0; }

  KernelOperand<T> given_a() const { return {call_.a, call_.lda}; }
  KernelOperand<T> given_b() const { return {call_.b, call_.ldb}; }

  KernelOperand<T> b_in_place(Span steps, Span columns) const {
    return {b_.address(steps.first, columns.first), call_.ldb, GemmBForm::stored};
  }

  /// Only the first block of k may overwrite C.
  void multiply(Span rows, Span columns, Span steps, KernelOperand<T> a, KernelOperand<T> b) const {
    const Int depth = b.form == GemmBForm::packed ? round_up(steps.count, descriptor_.unroll.k) : steps.count;
    descriptor_.kernel_driver(call_.transa, call_.transb, &rows.count, &columns.count, &depth, kernel_alpha_, a.data,
                              a.stride, b.data, b.stride, steps.first == 0 ? call_.beta : &one<T>,
                              &call_.result()(rows.first, columns.first), call_.ldc, panel_buffer_, b.form);
  }

  /// Packs one block of rows after the other, and multiplies it by `b`.
  void multiply_row_blocks(Span all_rows, Span columns, Span steps, KernelOperand<T> b) const {
    for_each_block(all_rows, descriptor_.block.m,
                   [&](Span rows) { multiply(rows, columns, steps, pack_a(rows, steps), b); });
  }

  // The loops of each path.

  void standard() {
    for_column_blocks([&](Span columns) {
      for_depth_blocks([&](Span steps) { multiply_row_blocks(rows_, columns, steps, pack_b(steps, columns)); });
    });
  }

  void stored_b() {
    for_column_blocks([&](Span columns) {
      for_depth_blocks([&](Span steps) { multiply_row_blocks(rows_, columns, steps, b_in_place(steps, columns)); });
    });
  }

  void packed_a() {
    const Span steps = first_depth_block();
    for_column_blocks([&](Span columns) { multiply(rows_, columns, steps, given_a(), pack_b(steps, columns)); });
  }

  void packed_a_stored_b() {
    const Span steps = first_depth_block();
    for_column_blocks([&](Span columns) { multiply(rows_, columns, steps, given_a(), b_in_place(steps, columns)); });
  }

  void packed_b() { multiply_row_blocks(rows_, columns_, first_depth_block(), given_b()); }

  /// Packs A on the stack, a piece of one panel at a time.
  void packed_b_without_buffers() {
    constexpr Int capacity = 8192 / sizeof(T);
    alignas(32) T panel[capacity];
    const GemmExtents unroll = descriptor_.unroll;
    for_each_block(first_depth_block(), round_down(capacity / unroll.m, unroll.k), [&](Span steps) {
      const KernelOperand<T> b = {call_.b + Index{steps.first} * unroll.n, call_.ldb};
      for_each_block(rows_, unroll.m,
                     [&](Span rows) { multiply(rows, columns_, steps, pack_a_to(panel, &capacity, rows, steps), b); });
    });
  }

  void packed_both() { multiply(rows_, columns_, steps_, given_a(), given_b()); }

  /// The panels of A are kept only if further columns will need them.
  void interleave_a(Span rows, Span steps) const {
    const GemmExtents block = descriptor_.block;
    const GemmExtents unroll = descriptor_.unroll;
    const Int width = steps.count < block.k ? std::min(round_up(steps.count, unroll.n), block.n) : block.n;
    const Span first = {0, std::min(columns_.count, width)};
    const Span further = {first.count, columns_.count - first.count};

    const KernelOperand<T> b = pack_b(steps, first);
    for_each_block(rows, unroll.m, [&](Span sliver) {
      const Index panel = further.count > 0 ? (sliver.first - rows.first) / unroll.m : 0;
      multiply(sliver, first, steps, pack_a(sliver, steps, panel), b);
    });
    const KernelOperand<T> a = {descriptor_.a.data, &descriptor_.a.panel_stride};
    for_each_block(further, width, [&](Span columns) { multiply(rows, columns, steps, a, pack_b(steps, columns)); });
  }

  void interleaved_a() {
    for_row_blocks([&](Span rows) { for_depth_blocks([&](Span steps) { interleave_a(rows, steps); }); });
  }

  /// The panels of B are kept only if further rows will need them.
  void interleave_b(Span columns, Span steps) const {
    const Span first = {0, std::min(rows_.count, descriptor_.block.m)};
    const Span further = {first.count, rows_.count - first.count};

    const KernelOperand<T> a = pack_a(first, steps);
    for_each_block(columns, descriptor_.unroll.n, [&](Span sliver) {
      const Index panel = further.count > 0 ? (sliver.first - columns.first) / descriptor_.unroll.n : 0;
      multiply(first, sliver, steps, a, pack_b(steps, sliver, panel));
    });
    multiply_row_blocks(further, columns, steps, {b_panels(), &descriptor_.b.panel_stride});
  }

  void interleaved_b() {
    for_column_blocks([&](Span columns) { for_depth_blocks([&](Span steps) { interleave_b(columns, steps); }); });
  }

  using Self = BlockedProduct;
  using Kind = GemmBufferKind;
  static constexpr std::array<Path, 8> paths = {{
      {GemmPath::standard, Kind::all, Scaling::first_unless_zero, SmallTest::up_to_threshold, &Self::standard},
      {GemmPath::stored_b, Kind::a_panel, Scaling::first, SmallTest::below_threshold, &Self::stored_b},
      {GemmPath::packed_a, Kind::b_panel, Scaling::first_unless_zero, SmallTest::none, &Self::packed_a,
       &Self::packed_a_stored_b},
      {GemmPath::packed_a_stored_b, Kind::panel, Scaling::first, SmallTest::none, &Self::packed_a_stored_b,
       &Self::packed_a_stored_b},
      {GemmPath::packed_b, Kind::a_panel, Scaling::first, SmallTest::none, &Self::packed_b,
       &Self::packed_b_without_buffers},
      {GemmPath::packed_both, Kind::panel, Scaling::never, SmallTest::none, &Self::packed_both, &Self::packed_both},
      {GemmPath::interleaved_a, Kind::all, Scaling::first_unless_zero, SmallTest::up_to_threshold,
       &Self::interleaved_a},
      {GemmPath::interleaved_b, Kind::all, Scaling::first, SmallTest::up_to_threshold, &Self::interleaved_b},
  }};

  GemmCall<T> call_;
  GemmDescriptor<T>& descriptor_;
  Operand<T> a_;
  Operand<T> b_;
  Span rows_;
  Span columns_;
  Span steps_;
  const T* kernel_alpha_ = &one<T>;
  T* panel_buffer_ = nullptr;
  Index b_skip_ = 0;  ///< See b_skip.
};

}  // namespace

template <class T>
Int gemm_par(const GemmCall<T>& call, GemmPath path, GemmDescriptor<T>& descriptor) {
  if (call.empty()) return 0;
  const GemmExtents& block = descriptor.block;
  if (block.m == 0 || block.n == 0 || block.k == 0) {
    descriptor.routines.get_blks_size(call.m, call.n, call.k, &descriptor);
  }
  return BlockedProduct<T>(call, descriptor).run(path == GemmPath::automatic ? gemm_select_path() : path);
}

template Int gemm_par(const GemmCall<float>&, GemmPath, GemmDescriptor<float>&);
template Int gemm_par(const GemmCall<double>&, GemmPath, GemmDescriptor<double>&);
template Int gemm_par(const GemmCall<ComplexF>&, GemmPath, GemmDescriptor<ComplexF>&);
template Int gemm_par(const GemmCall<ComplexD>&, GemmPath, GemmDescriptor<ComplexD>&);

}  // namespace ryn::blas

namespace ryn {

RYN_API Int ryn_blas_avx_xsgemm_par(RYN_GEMM_PARAMETERS(float), GemmPath path, GemmDescriptor<float>* descriptor) {
  return blas::gemm_par({RYN_GEMM_ARGUMENTS}, path, *descriptor);
}

RYN_API Int ryn_blas_avx_xdgemm_par(RYN_GEMM_PARAMETERS(double), GemmPath path, GemmDescriptor<double>* descriptor) {
  return blas::gemm_par({RYN_GEMM_ARGUMENTS}, path, *descriptor);
}

RYN_API Int ryn_blas_avx_xcgemm_par(RYN_GEMM_PARAMETERS(ComplexF), GemmPath path,
                                    GemmDescriptor<ComplexF>* descriptor) {
  return blas::gemm_par({RYN_GEMM_ARGUMENTS}, path, *descriptor);
}

RYN_API Int ryn_blas_avx_xzgemm_par(RYN_GEMM_PARAMETERS(ComplexD), GemmPath path,
                                    GemmDescriptor<ComplexD>* descriptor) {
  return blas::gemm_par({RYN_GEMM_ARGUMENTS}, path, *descriptor);
}

}  // namespace ryn
