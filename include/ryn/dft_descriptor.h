// The descriptor of a discrete Fourier transform, and the tables it points to. The core shares all of them by layout.
//
// A descriptor is created through its class, configured through its methods and by direct stores, and committed. The
// commit offers it to the nodes of its backend list; the one that takes it installs the compute routines. Strides,
// distances and offsets count elements of the side they describe, and the first dimension is the innermost.
#pragma once

#include <cstddef>
#include <cstdint>

#include "ryn/types.h"

namespace ryn::dft {

// The statuses of the transform layer. Routines that the core supplies may answer others, which are passed on.
inline constexpr Int status_ok = 0;
inline constexpr Int status_no_memory = 1;
inline constexpr Int status_bad_value = 3;
inline constexpr Int status_unsupported = 6;  ///< A configuration that the legacy path does not serve.
inline constexpr Int status_failed = 7;       ///< Any other failure, or a node that does not own the descriptor.
inline constexpr Int status_too_long = 9;
inline constexpr Int status_declined = 100;  ///< The descriptor is not of this node's kind.
inline constexpr Int status_no_split = 102;  ///< The length is no product of two factors.

enum class State : Int { committed = 30, uncommitted = 31 };
enum class Domain : Int { complex = 32, real = 33 };
enum class Precision : Int { binary32 = 35, binary64 = 36 };

/// Complex values interleaved, a real signal's spectrum packed in reals, or real and imaginary parts in two arrays.
enum class Storage : Int { complex_complex = 39, complex_real = 40, real_real = 42 };

enum class Placement : Int { in_place = 43, not_in_place = 44 };
enum class Ordering : Int { ordered = 48 };
enum class Allowance : Int { allow = 51, avoid = 52, none = 53 };

/// The orders of a packed spectrum of even length n. With odd n there is no R(n/2), and `perm` is `pack`.
enum class PackedFormat : Int {
  ccs = 54,   ///< R0, 0, R1, I1, ..., R(n/2), 0
  pack = 55,  ///< R0, R1, I1, ..., R(n/2)
  perm = 56,  ///< R0, R(n/2), R1, I1, ...
};

enum class ScaleSelector : Int { forward = 4, backward = 5 };

// The bits of Descriptor::flags.
inline constexpr std::uint32_t flag_direct_1d = 1;        ///< Compute by one call of the dimension's routine.
inline constexpr std::uint32_t flag_direct_2d = 2;        ///< Compute by one call of the two-dimensional pass.
inline constexpr std::uint32_t flag_four_step = 4;        ///< A single transform by the four-step method.
inline constexpr std::uint32_t flag_four_step_child = 8;  ///< Only a node that fills the `dim_` routines may take it.

/// A bit of Descriptor::option_bits: a transform that is not in place may overwrite its input.
inline constexpr std::uint32_t option_destroy_input = 16;

struct Descriptor;

/// A dimension; in a batch list, a number of transforms with their distances.
struct Dimension {
  Int length;
  Int in_stride;
  Int out_stride;
  Int aux_a;
  Int aux_b;

  friend constexpr bool operator==(const Dimension&, const Dimension&) = default;
};

struct DimensionList {
  Int record_count;
  Dimension* records;

  Dimension& operator[](Int i) const { return records[i]; }
  Dimension* begin() const { return records; }
  Dimension* end() const { return records + record_count; }
};

/// Memory of the caller that is handed out in order and never taken back.
struct Arena {
  void* cursor;
  Int real_memory;  ///< 0: nothing stands behind the cursor, which only counts bytes.
};

struct AllocationContext {
  Arena* service_arg;  ///< For what lives as long as the descriptor or its plan.
  Arena* init_arg;     ///< For buffers that only a commit needs.
  Arena* work_arg;     ///< For the work buffers of a computation.
  Int measure_mode;    ///< 1: allocations are made for their effect on the arenas, and existing storage stays in use.
};

/// A candidate for computing a descriptor. Its address is the `owner` of those it takes.
struct BackendNode {
  /// Takes the descriptor, declines it untouched, or fails having freed what it built.
  Int (*commit)(const BackendNode* node, Descriptor* descriptor);
  /// Frees the plan and the children, and leaves `owner` to the release hook. May be null.
  Int (*free)(const BackendNode* node, Descriptor* descriptor);
};

/// Interleaved and real data come as (input, output), split data as (input re, input im, output re, output im). In
/// place, the output is left out. `workspace` is the cursor of the caller's arena for work buffers.
using ComputeRoutine = Int (*)(Descriptor* descriptor, void* data1, void* data2, void* data3, void* data4,
                               void* workspace);

/// Transforms one contiguous vector of the record's length, in place if `src` is `dst`, and applies the record's scale.
/// `work` is null or has the record's `dim_work_bytes`. With split storage, `src` and `dst` point to a `SplitPair`.
using RecordRoutine = Int (*)(const void* src, void* dst, const Descriptor* record, void* work);

template <class Real>
struct SplitPair {
  Real* re;
  Real* im;
};

/// One complex two-dimensional transform by the routines of its two dimensions.
using InPlaceDriver2d = Int (*)(void* data, const Int* stride1, const Int* stride2, RecordRoutine routine1,
                                RecordRoutine routine2, const Descriptor* descriptor, void* work);
using OutOfPlaceDriver2d = Int (*)(const void* in, void* out, const Int* in_stride1, const Int* in_stride2,
                                   const Int* out_stride1, const Int* out_stride2, RecordRoutine routine1,
                                   RecordRoutine routine2, const Descriptor* descriptor, void* work);

/// The descriptor's placement tells which it is.
union Driver2d {
  InPlaceDriver2d in_place;
  OutOfPlaceDriver2d out_of_place;
};

/// One real two-dimensional transform.
using RealPass2d = Int (*)(void* in, void* out, const Int* in_stride1, const Int* in_stride2, const Int* out_stride1,
                           const Int* out_stride2, const Descriptor* descriptor, void* work);

/// A real transform of the signal-processing layer, for one packed format; answers that layer's status.
template <class Real>
using QpoRealRoutine = Int (*)(const Real* src, Real* dst, const void* context, void* work);

/// The getters and setters work on the given lists. An array of strides starts with the offset.
struct Methods {
  Int (*commit)(Descriptor*);
  Int (*commit_child)(Descriptor*);  ///< On the normalised lists as they stand.
  Int (*get_input_strides)(const Descriptor*, Int* strides);
  Int (*get_output_strides)(const Descriptor*, Int* strides);
  Int (*set_input_strides)(Descriptor*, const Int* strides);
  Int (*set_output_strides)(Descriptor*, const Int* strides);
  Int (*get_lengths)(const Descriptor*, Int* lengths);
  Int (*get_name_tag)(const Descriptor*, char* text, Int count);
  Int (*set_name_tag)(Descriptor*, const char* text, Int count, char fill);
  Int (*get_scale)(const Descriptor*, double* scale, ScaleSelector);
  Int (*set_scale)(Descriptor*, double scale, ScaleSelector);
  Int (*copy)(const Descriptor*, Descriptor** result);
  Int (*get_input_distance)(const Descriptor*, Int* distance);
  Int (*get_output_distance)(const Descriptor*, Int* distance);
  Int (*get_howmany)(const Descriptor*, Int* count);
  Int (*set_input_distance)(Descriptor*, Int distance);
  Int (*set_output_distance)(Descriptor*, Int distance);
  Int (*set_howmany)(Descriptor*, Int count);
  Int (*get_thread_limit)(const Descriptor*, Int* limit);
  Int (*set_thread_limit)(Descriptor*, Int limit);
  Int (*get_rank)(const Descriptor*, Int* rank);
  Int (*set_batch_aux_a)(Descriptor*, Int value);
  Int (*set_batch_aux_b)(Descriptor*, Int value);
  Int (*destroy)(Descriptor*);
};
static_assert(sizeof(Methods) == 24 * sizeof(void*));

/// What the threads of a team meet at. The two counts are equal when the team starts, and only grow.
struct TeamRecord {
  alignas(64) std::int64_t arrival_count;
  alignas(64) std::int64_t release_count;
};

using Worker = Int (*)(Int thread, Int threads, void* context);
using CrewWorker = Int (*)(TeamRecord* crew, Int thread, Int threads, void* context);
using GangWorker = Int (*)(TeamRecord* gang, Int gangs, Int gang_index, Int gang_size, Int member, void* context);

enum class GangForm : Int {
  one_per_job = 0,     ///< There are as many gangs as jobs.
  up_to_one_each = 1,  ///< There may be fewer gangs than jobs, but then each is a single thread.
};

/// The core's threads. One table serves the process; the core fills it through any descriptor before the first commit.
/// A parallel form returns when all its workers have, with a nonzero status if any of them failed.
struct Services {
  Int (*rules_enabled)();
  void (*reserved_1)();
  Int (*default_threads)();
  Int (*max_threads)();
  void (*reserved_4)();
  Int (*cache_size)(Int level);
  Int (*parallel_for)(Int threads, Worker, void* context);
  Int (*parallel_for_pass)(Int threads, Worker, void* context);  ///< The same, for elementwise passes.
  // In these three, the members of a crew or a gang run at the same time and may wait for each other.
  Int (*barrier_parallel_for)(Int threads, CrewWorker, void* context);
  Int (*crew_parallel_for)(Int threads, CrewWorker, void* context);
  Int (*gang_parallel_for)(GangForm, Int threads, Int jobs, GangWorker, void* context);
  void (*reserved_11)();
  Int (*force_one_thread)();
};
static_assert(sizeof(Services) == 13 * sizeof(void*));

/// On the legacy path a descriptor is also the record of its first dimension, and heads a chain of further descriptors,
/// one for each dimension, which the core builds.
struct Descriptor {
  // Set by the node that takes the descriptor.
  ComputeRoutine compute_forward;
  ComputeRoutine compute_backward;
  const BackendNode* owner;
  void* plan;

  AllocationContext* alloc_ctx;
  const BackendNode* const* backend_list;  ///< Ends with null.
  Int array_count;                         ///< How many data arguments the compute routines take.
  std::uint32_t flags;
  char kind_tag[4];
  State state;

  DimensionList dims;
  DimensionList batch;
  Int rank;
  Int norm_rank;
  DimensionList norm_dims;
  DimensionList norm_batch;

  void (*release)(Descriptor*);  ///< Undoes a commit.
  Int (*destroy)(Descriptor*);
  const Methods* methods;
  Services* services;
  char name_tag[10];

  // The configuration. Words named `first_` or `commit_`, `howmany` and the distances are published by the commit.
  Int spare_config_a;
  Domain forward_domain;
  Precision precision;
  Int howmany;
  Storage complex_storage;
  Storage real_storage;
  Storage conjugate_even_storage;
  Placement placement;
  PackedFormat packed_format;
  Int first_in_stride;
  Int first_out_stride;
  Int spare_config_b;
  Allowance workspace;
  Ordering ordering;
  Allowance aux_option;
  Int dim_index;
  Int first_length;
  Int conjugate_even_length;
  void* r2_table_c;
  void* r2_table_aux;
  Int reserved_a[3];
  double commit_forward_scale;
  double commit_backward_scale;
  float commit_forward_scale_f;
  float commit_backward_scale_f;
  double forward_scale;
  double backward_scale;
  Int length_order;
  Int in_offset;
  Int out_offset;
  Int in_distance;
  Int out_distance;

  // The legacy record.
  Int context_flag;  ///< 1: the record's routine has a context of its own, and may write to a separate destination.
  Int total_points;
  Int conjugate_even_points;
  Descriptor* previous_dimension;
  Descriptor* next_dimension;
  RecordRoutine dim_backward_c;
  RecordRoutine dim_forward_c;
  RecordRoutine dim_backward_z;
  RecordRoutine dim_forward_z;
  RecordRoutine par_backward_c;
  RecordRoutine par_forward_c;
  RecordRoutine par_backward_z;
  RecordRoutine par_forward_z;
  RecordRoutine dim_real_backward_s;
  RecordRoutine dim_real_forward_s;
  RecordRoutine dim_real_backward_d;
  RecordRoutine dim_real_forward_d;
  Int reserved_b[4];
  Driver2d driver_2d_c;
  Driver2d driver_2d_z;
  RealPass2d pass_2d_forward_s;
  RealPass2d pass_2d_forward_d;
  RealPass2d pass_2d_backward_s;
  RealPass2d pass_2d_backward_d;
  QpoRealRoutine<float> qpo_real_backward_s;
  QpoRealRoutine<float> qpo_real_forward_s;
  QpoRealRoutine<double> qpo_real_backward_d;
  QpoRealRoutine<double> qpo_real_forward_d;
  Int reserved_c[2];
  Int qpo_hint;
  void* qpo_ctx_c;
  void* qpo_ctx_z;
  void* qpo_split_ctx_s;
  void* qpo_split_ctx_d;
  void* qpo_real_ctx_s;
  void* qpo_real_ctx_d;
  Int reserved_d[2];
  std::uint32_t dim_work_bytes;
  std::uint32_t max_work_bytes;
  Int reserved_e[2];

  Int user_threads;
  Int threads_used;
  Int thread_limit;  ///< 0: none.
  std::uint32_t option_bits;
  Int spare_state;
  void* cleanup_armed;  ///< The data of the four-step method, which `cleanup` frees.
  void (*cleanup)(Descriptor*);
  Int thread_rules_enabled;
  Int first_batch_aux_a;
  Int spare_config_c;
  Int first_batch_aux_b;
  Int spare_config_d;
  Int reserved_f[5];
};

static_assert(sizeof(void*) != 4 ||
              (sizeof(Descriptor) == 512 && offsetof(Descriptor, state) == 36 &&
               offsetof(Descriptor, norm_dims) == 64 && offsetof(Descriptor, release) == 80 &&
               offsetof(Descriptor, services) == 92 && offsetof(Descriptor, name_tag) == 96 &&
               offsetof(Descriptor, forward_domain) == 112 && offsetof(Descriptor, placement) == 136 &&
               offsetof(Descriptor, dim_index) == 168 && offsetof(Descriptor, first_length) == 172 &&
               offsetof(Descriptor, r2_table_c) == 180 && offsetof(Descriptor, commit_forward_scale) == 200 &&
               offsetof(Descriptor, forward_scale) == 224 && offsetof(Descriptor, in_offset) == 244 &&
               offsetof(Descriptor, total_points) == 264 && offsetof(Descriptor, next_dimension) == 276 &&
               offsetof(Descriptor, dim_backward_c) == 280 && offsetof(Descriptor, driver_2d_c) == 344 &&
               offsetof(Descriptor, qpo_hint) == 392 && offsetof(Descriptor, max_work_bytes) == 432 &&
               offsetof(Descriptor, user_threads) == 444 && offsetof(Descriptor, thread_limit) == 452 &&
               offsetof(Descriptor, cleanup_armed) == 464));

}  // namespace ryn::dft
