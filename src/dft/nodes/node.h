// The frame of a backend node: taking a descriptor, keeping a plan in it, installing the compute routines, letting go.
//
// A plan is a struct whose members own what the node built, so that its destructor undoes a finished commit and a
// failed one alike. A node's commit tests the descriptor and then calls `commit_plan`; its free routine is `free_node`.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <memory>
#include <new>
#include <utility>

#include "dft/core/descriptor.h"
#include "frame/core/libm.h"

namespace ryn::dft {

// What nodes ask of a descriptor.

inline bool is_interleaved_complex(const Descriptor& d) {
  return d.forward_domain == Domain::complex && d.complex_storage == Storage::complex_complex;
}

inline bool is_split_complex(const Descriptor& d) { return d.forward_domain == Domain::complex && is_split(d); }
inline bool is_real(const Descriptor& d) { return d.forward_domain == Domain::real; }
inline bool is_real_to_complex(const Descriptor& d) { return is_real(d) && has_complex_spectrum(d); }

/// Whether the packed format gives bin 0 two reals, as complex storage does.
inline bool is_real_unpacked(const Descriptor& d) {
  return is_real(d) && d.packed_format != PackedFormat::pack && d.packed_format != PackedFormat::perm;
}

inline bool is_unscaled(const Descriptor& d) { return d.forward_scale == 1 && d.backward_scale == 1; }
inline bool is_four_step_child(const Descriptor& d) { return (d.flags & flag_four_step_child) != 0; }
inline bool is_contiguous(const Dimension& dimension) { return dimension.in_stride == 1 && dimension.out_stride == 1; }
inline Int rank_of(const Descriptor& d) { return d.norm_dims.record_count; }

/// The number of transforms and their distances. Only split storage ever has further batch records.
inline const Dimension& batch_of(const Descriptor& d) { return d.norm_batch[0]; }

/// Lengths and counts are compared as unsigned, so that a negative one is too large for any limit.
constexpr std::uint32_t as_unsigned(Int value) { return static_cast<std::uint32_t>(value); }

inline bool all_lengths_from(const Descriptor& d, std::uint32_t least) {
  return std::ranges::all_of(d.norm_dims, [=](const Dimension& k) { return as_unsigned(k.length) >= least; });
}

inline bool all_lengths_to(const Descriptor& d, std::uint32_t most) {
  return std::ranges::all_of(d.norm_dims, [=](const Dimension& k) { return as_unsigned(k.length) <= most; });
}

/// Whether the strides grow from dimension 1 on, on both sides.
inline bool is_nested(const Descriptor& d) {
  for (Int k = 2; k < rank_of(d); ++k) {
    const Dimension& inner = d.norm_dims[k - 1];
    const Dimension& outer = d.norm_dims[k];
    if (inner.in_stride >= outer.in_stride || inner.out_stride >= outer.out_stride) return false;
  }
  return true;
}

inline double scale_of(const Descriptor& d, Direction direction) {
  return direction == Direction::forward ? d.forward_scale : d.backward_scale;
}

// The sizes that the thread rules weigh.

/// A product in 64 bits. It stops growing at 2^62, which leaves room for rounding it up.
template <std::integral... Factors>
constexpr std::int64_t wide_product(Factors... factors) {
  constexpr std::int64_t limit = std::int64_t{1} << 62;
  std::int64_t product = 1;
  for (const std::int64_t factor : {static_cast<std::int64_t>(factors)...}) {
    if (__builtin_mul_overflow(product, factor, &product) || product > limit) product = limit;
  }
  return product;
}

/// The bytes of one transform of elements T, on one side.
template <class T>
std::int64_t transform_bytes(const Descriptor& d) {
  std::int64_t bytes = sizeof(T);
  for (const Dimension& dimension : d.norm_dims) bytes = wide_product(bytes, dimension.length);
  return bytes;
}

inline Int sides_of(const Descriptor& d) { return is_in_place(d) ? 1 : 2; }

/// The bytes that a computation reads or writes.
template <class T>
std::int64_t touched_bytes(const Descriptor& d) {
  return wide_product(transform_bytes<T>(d), batch_of(d).length, sides_of(d));
}

/// The pages that one side of the batch fills.
template <class T>
std::int64_t batch_pages(const Descriptor& d) {
  return (wide_product(transform_bytes<T>(d), batch_of(d).length) + page_alignment - 1) / page_alignment;
}

inline void limit_threads(Descriptor& d, std::int64_t most) {
  if (most < d.threads_used) d.threads_used = static_cast<Int>(most);
}

/// No more threads than there are items of work.
inline void limit_threads_to_items(Descriptor& d, Int items) {
  if (as_unsigned(items) < as_unsigned(d.threads_used)) d.threads_used = items;
}

// Memory that lasts as long as the plan.

inline Arena* plan_arena(const Descriptor& d) { return service_arg_of(d.alloc_ctx); }

struct FreeTable {
  void operator()(void* block) const { dft_memory.free(block); }
};

template <class T>
using Table = std::unique_ptr<T[], FreeTable>;

/// `count` uninitialised elements, or null.
template <class T>
Table<T> allocate_table(CheckedSize count, Int alignment, Arena* arena) {
  const CheckedSize bytes = bytes_of<T>(count);
  if (bytes.overflowed()) return nullptr;
  return Table<T>(static_cast<T*>(dft_memory.allocate(bytes.value(), alignment, arena)));
}

/// exp(i pi x), by the core.
template <class R>
Complex<R> half_turns(R x) {
  Complex<R> value;
  by_precision<R>(ryn_serv_libm_sincospif, ryn_serv_libm_sincospi)(x, &value.im, &value.re);
  return value;
}

/// exp(-2 pi i k / n). The angle is formed in double precision, and then rounded to R.
template <class R>
Complex<R> twiddle(Int k, Int n) {
  return half_turns(static_cast<R>(k * -2.0 / n));
}

// The compute routines.

/// The arguments of a compute routine.
struct Call {
  Direction direction;
  void* data[4];
  void* workspace;
};

/// A node's computation, in both directions.
using Compute = Int (*)(const Descriptor&, const Call&);

/// The computation of a node whose directions have little in common.
template <Compute Forward, Compute Backward>
Int by_direction(const Descriptor& d, const Call& call) {
  return call.direction == Direction::forward ? Forward(d, call) : Backward(d, call);
}

template <Compute Body, Direction D>
Int compute_routine(Descriptor* d, void* data1, void* data2, void* data3, void* data4, void* workspace) {
  return Body(*d, {D, {data1, data2, data3, data4}, workspace});
}

/// The first elements of the input and of the output, the offsets applied.
template <class In, class Out = In>
struct Operands {
  const In* in;
  Out* out;
};

/// A null array stays null.
template <class T>
T* at_offset(void* array, Index offset) {
  return array != nullptr ? static_cast<T*>(array) + offset : nullptr;
}

template <class In, class Out>
Operands<In, Out> operands_of(const Descriptor& d, const Call& call, bool in_place) {
  In* const in = at_offset<In>(call.data[0], d.in_offset);
  return {in, in_place ? reinterpret_cast<Out*>(in) : at_offset<Out>(call.data[1], d.out_offset)};
}

/// In place if the output is null or the input itself, whatever the descriptor says.
template <class In, class Out = In>
Operands<In, Out> operands_by_pointers(const Descriptor& d, const Call& call) {
  return operands_of<In, Out>(d, call, call.data[1] == nullptr || call.data[1] == call.data[0]);
}

/// In place if the descriptor says so.
template <class In, class Out = In>
Operands<In, Out> operands_by_placement(const Descriptor& d, const Call& call) {
  return operands_of<In, Out>(d, call, is_in_place(d));
}

/// Completes a commit.
template <Compute Body>
void install(Descriptor& d) {
  d.compute_forward = compute_routine<Body, Direction::forward>;
  d.compute_backward = compute_routine<Body, Direction::backward>;
  d.state = State::committed;
  d.array_count = array_count_of(d);
}

inline void uninstall(Descriptor& d) {
  d.compute_forward = d.compute_backward = nullptr;
  d.state = State::uncommitted;
}

// The life of a plan.

/// Makes `node` the owner of a descriptor that holds no plan.
inline void take_over(const BackendNode* node, Descriptor& d) {
  if (d.owner != node || d.plan != nullptr) d.release(&d);
  d.owner = node;
}

template <class Plan>
const Plan& plan_of(const Descriptor& d) {
  return *static_cast<const Plan*>(d.plan);
}

/// What the memory table is asked for to hold a plan.
enum class PlanBlock { zeroed, zeroed_page, plain };

/// Gives the descriptor an empty plan, and returns it or null.
template <class Plan>
Plan* attach_plan(Descriptor& d, Arena* arena, PlanBlock kind = PlanBlock::zeroed) {
  const Int alignment = kind == PlanBlock::zeroed_page ? page_alignment : record_alignment;
  d.plan = kind == PlanBlock::plain ? dft_memory.allocate(sizeof(Plan), alignment, arena)
                                    : dft_memory.zeroed_allocate(1, sizeof(Plan), alignment, arena);
  return d.plan != nullptr ? new (d.plan) Plan{} : nullptr;
}

template <class Plan>
void drop_plan(Descriptor& d) {
  if (d.plan == nullptr) return;
  std::destroy_at(static_cast<Plan*>(d.plan));
  dft_memory.free(std::exchange(d.plan, nullptr));
}

/// Takes the descriptor, has build(plan) fill a new plan, and installs `Body`. After a failure the node is the owner,
/// and there is no plan.
template <class Plan, Compute Body, class Build>
Int commit_plan(const BackendNode* node, Descriptor& d, Arena* arena, Build build, PlanBlock kind = PlanBlock::zeroed) {
  take_over(node, d);
  Plan* const plan = attach_plan<Plan>(d, arena, kind);
  if (plan == nullptr) return status_no_memory;
  if (const Int status = build(*plan)) {
    drop_plan<Plan>(d);
    return status;
  }
  install<Body>(d);
  return status_ok;
}

/// The same for a node that keeps its plan from commit to commit: update(plan) gets the last one, or an empty one.
/// After a failure the plan stays, and the descriptor is uncommitted.
template <class Plan, Compute Body, class Update>
Int commit_lasting_plan(const BackendNode* node, Descriptor& d, Update update) {
  if (d.owner != node) take_over(node, d);
  uninstall(d);
  if (d.plan == nullptr && attach_plan<Plan>(d, plan_arena(d)) == nullptr) return status_no_memory;
  if (const Int status = update(*static_cast<Plan*>(d.plan))) return status;
  install<Body>(d);
  return status_ok;
}

/// The free routine of a node with that plan, or with none.
template <class Plan = void>
Int free_node(const BackendNode* node, Descriptor* d) {
  if (d->owner != node) return status_failed;
  uninstall(*d);
  if constexpr (!std::is_void_v<Plan>) drop_plan<Plan>(*d);
  return status_ok;
}

}  // namespace ryn::dft
