// The two nodes that reduce split transforms to simpler ones, in either precision: one peels off a batch record, the
// other runs one child for each dimension. The children are committed over the parent's own list, and are kept from one
// commit to the next.
#include <span>

#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/split.h"
#include "frame/core/services.h"

namespace ryn::dft {
namespace {

/// Creates the child unless it is there, and gives it the settings of the parent. Its lists remain to be filled.
Int prepare_child(Child& child, const Descriptor& parent, Int length) {
  if (!child) {
    if (const Int status = child.create_like(parent, length)) return status;
  }
  using D = Descriptor;
  copy_fields(*child, parent, &D::complex_storage, &D::placement, &D::backend_list, &D::forward_scale,
              &D::backward_scale, &D::thread_limit, &D::user_threads);
  return status_ok;
}

template <class R>
Int run_child(const Child& child, Direction direction, qpo::Split<R> in, qpo::Split<R> out) {
  return is_in_place(*child) ? child(direction, in.re, in.im) : child(direction, in.re, in.im, out.re, out.im);
}

template <Compute Single, Compute Double>
Int compute_in_precision(const Descriptor& d, const Call& call) {
  return d.precision == Precision::binary32 ? Single(d, call) : Double(d, call);
}

// Peeling.

struct BatchPeelPlan {
  Dimension peeled;
  Child child;
};

template <class R>
Int dft_batch_peel_compute(const Descriptor& d, const Call& call) {
  const auto& [peeled, child] = plan_of<BatchPeelPlan>(d);
  const auto [in, out] = split_operands<R>(d, call);
  for (Index j = 0; j < peeled.length; ++j) {
    const Int status = run_child(child, call.direction, in + j * peeled.in_stride, out + j * peeled.out_stride);
    if (status != status_ok) return status;
  }
  return status_ok;
}

Int peel(BatchPeelPlan& plan, const Descriptor& d) {
  if (const Int status = prepare_child(plan.child, d, d.norm_dims[0].length)) return status;
  Descriptor& child = *plan.child;
  if (const Int status = dft_copy_dims(child.norm_batch, d.norm_batch, OutputStrides::own, d.alloc_ctx)) return status;
  if (const Int status = dft_copy_dims(child.norm_dims, d.norm_dims, OutputStrides::own, d.alloc_ctx)) return status;
  plan.peeled = child.norm_batch[--child.norm_batch.record_count];
  return child.methods->commit_child(&child);
}

Int dft_batch_peel_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!is_split_candidate(d) || rank_of(d) != 1 || d.norm_batch.record_count < 2) return status_declined;
  constexpr Compute compute = compute_in_precision<dft_batch_peel_compute<float>, dft_batch_peel_compute<double>>;
  return commit_lasting_plan<BatchPeelPlan, compute>(node, d, [&](auto& plan) { return peel(plan, d); });
}

// A child for each dimension. The first scales and writes the output; the others work in place there.

class SplitMdPlan {
 public:
  ~SplitMdPlan() { std::ranges::destroy(children()); }

  std::span<Child> children() const { return {array_.get(), static_cast<std::size_t>(count_)}; }

  /// Keeps the first children. A zeroed `Child` is none, and one may be moved as bytes.
  Int resize(Int count, Arena* arena) {
    if (count > count_) {
      Table<Child> grown(
          static_cast<Child*>(dft_memory.zeroed_allocate(count, sizeof(Child), record_alignment, arena)));
      if (!grown) return status_no_memory;
      const std::size_t bytes = children().size_bytes();
      if (bytes > 0) ryn_serv_memmove_s(grown.get(), bytes, array_.get(), bytes);
      array_ = std::move(grown);
    } else {
      std::ranges::destroy(children().subspan(count));
    }
    count_ = count;
    return status_ok;
  }

 private:
  Int count_ = 0;
  Table<Child> array_;
};

template <class R>
Int dft_split_md_compute(const Descriptor& d, const Call& call) {
  auto [in, out] = split_operands<R>(d, call);
  for (const Child& child : plan_of<SplitMdPlan>(d).children()) {
    if (const Int status = run_child(child, call.direction, std::exchange(in, out), out)) return status;
  }
  return status_ok;
}

/// All other dimensions join the batch.
Int commit_dimension(Descriptor& child, const Descriptor& d, Int axis) {
  child.norm_dims[0] = d.norm_dims[axis];
  DimensionList& batch = child.norm_batch;
  if (const Int status = dft_concat_dims(batch, d.norm_dims, d.norm_batch, d.alloc_ctx)) {
    batch.record_count = 0;  // The array is gone, and the next commit must ask for one.
    return status;
  }
  batch[axis].length = 1;
  dft_drop_unit_dims(batch);
  if (axis > 0) {
    child.forward_scale = child.backward_scale = 1;
    child.placement = Placement::in_place;
  }
  if (is_in_place(child)) {
    child.norm_dims[0].in_stride = child.norm_dims[0].out_stride;
    for (Dimension& record : batch) record.in_stride = record.out_stride;
  }
  dft_sort_dims_by_stride(batch);
  dft_merge_contiguous_dims(batch);
  return child.methods->commit_child(&child);
}

Int split_by_dimension(SplitMdPlan& plan, const Descriptor& d) {
  if (const Int status = plan.resize(rank_of(d), plan_arena(d))) return status;
  for (Int axis = 0; axis < rank_of(d); ++axis) {
    Child& child = plan.children()[axis];
    if (const Int status = prepare_child(child, d, d.norm_dims[axis].length)) return status;
    if (const Int status = commit_dimension(*child, d, axis)) return status;
  }
  return status_ok;
}

Int dft_node_split_md_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!is_split_candidate(d) || rank_of(d) == 1) return status_declined;
  constexpr Compute compute = compute_in_precision<dft_split_md_compute<float>, dft_split_md_compute<double>>;
  return commit_lasting_plan<SplitMdPlan, compute>(node, d, [&](auto& plan) { return split_by_dimension(plan, d); });
}

}  // namespace

constinit const BackendNode dft_node_batch_peel{dft_batch_peel_commit, free_node<BatchPeelPlan>};
constinit const BackendNode dft_node_split_md{dft_node_split_md_commit, free_node<SplitMdPlan>};

}  // namespace ryn::dft
