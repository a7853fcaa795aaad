// The nodes for unscaled transforms of 96 and of 168 points.
#include "common/sweep.h"
#include "dft/butterflies/kernel.h"
#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/node.h"
#include "dft/nodes/teams.h"

namespace ryn::dft {
namespace {

// Computes batches of unscaled complex transforms of two fixed lengths, each in two passes with a
// scratch array on the stack between them. For 96 points a vector holds the same point of several
// transforms, so the points may have any stride but the batch must fill whole vectors. For 168
// points a vector holds neighbouring columns of one transform, so the points must be contiguous
// but the batch may have any size. The commit functions check this and build a plan; the compute
// functions then share out the batch through `compute_batch`, with the threads only reading the
// plan.
bool is_plain_batch(const Descriptor& d, Int length) {
  return is_interleaved_complex(d) && is_unscaled(d) && rank_of(d) == 1 && d.norm_dims[0].length == length &&
         d.norm_batch.record_count <= 1 && !is_four_step_child(d);
}

/// Runs worker(operands, thread, threads) on the descriptor's threads, unless an array is missing.
template <class T, class Body>
Int compute_batch(const Descriptor& d, const Call& call, Body worker) {
  const auto data = operands_by_placement<T>(d, call);
  return run_parallel(d.services->parallel_for, d.threads_used, [&](Int thread, Int threads) {
    if (data.in == nullptr || data.out == nullptr) return status_bad_value;
    worker(data, thread, threads);
    return status_ok;
  });
}

// 96 = 3 x 32 by the prime-factor map, with a transform in each lane.

struct Len96Plan {
  // Strides are kept rather than index tables; `dft_len96` derives its tables from them at every
  // call.
  Dimension points;
  Dimension batch;
};

constexpr Sequence three_point_network(const Sequence& x) { return outputs(three(x)); }
// The factors between the 4-point and 8-point steps belong to the 32-point transform itself. None
// are needed between the 3-point and 32-point passes.
constexpr Sequence four_by_eight_network(const Sequence& x) { return outputs(twiddled(four, eight)(x)); }

/// Lane t of row k lies at `data[t] + places[k]`.
template <class T>
struct ScatteredRows {
  Strided<T> data;
  const Index* places;

  RYN_INLINE Strided<T> operator[](int row) const { return {data.data + places[row], data.step}; }
};

template <class T>
using VectorRows = InterleavedRows<RealOf<T>, lanes_of<T>>;

// Replaces the load alone. Stores still go through the base to the regular rows of the scratch, so
// the base may have a null input.
template <class T>
struct GatheringRows : VectorRows<T> {
  ScatteredRows<const T> source;

  RYN_INLINE Vec<T> load(int row) const { return ryn::load(source[row], Width<lanes_of<T>>{}); }
};

// The counterpart for the second pass: loads come from the scratch through the base, whose output
// is null.
template <class T>
struct ScatteringRows : VectorRows<T> {
  ScatteredRows<T> destination;

  RYN_INLINE void store(int row, Vec<T> x) const { ryn::store(destination[row], x); }
};

/// Takes a whole number of vectors of transforms. Those of a vector are read completely before they are written.
template <class T>
RYN_FLATTEN void dft_len96(const Len96Plan& plan, Direction direction, Operands<T> data, Share transforms) {
  Index from[32][3];
  Index to[3][32];
  for (Index k = 0; k < 3; ++k) {
    for (Index j = 0; j < 32; ++j) {
      // For j = 5 and k = 2 this is point 64 + 15 = 79. Stepping by 32 and by 3 modulo 96 reaches
      // each point once and separates the two transforms.
      from[j][k] = (32 * k + 3 * j) % 96 * plan.points.in_stride;
      // The bin that leaves remainder k by 3 and j by 32. For k = 2 and j = 5, 128 + 165 = 293
      // gives 293 % 96 = 5. Input and output maps belong together: changing one alone would put
      // results in wrong bins.
      to[k][j] = (64 * k + 33 * j) % 96 * plan.points.out_stride;
    }
  }
  constexpr Index row = lanes_of<RealOf<T>>;
  // Holds 96 rows of one vector. The first pass writes the results of column j to rows j, j + 32
  // and j + 64, so the second finds its 32 inputs in consecutive rows.
  alignas(64) RealOf<T> middle[96 * row];
  const Strided<const T> in(data.in, plan.batch.in_stride);
  const Strided<T> out(data.out, plan.batch.out_stride);
  // Each step handles a full vector, even at the end of a share. The shares are therefore cut in
  // blocks of `lanes_of<T>`, and the batch must be a multiple of it.
  for (Index t = transforms.begin; t < transforms.end; t += lanes_of<T>) {
    for (Index j = 0; j < 32; ++j) {
      const VectorRows<T> rows(direction, nullptr, 0, middle + j * row, 32 * row);
      run<program<three_point_network, 3>>(GatheringRows<T>{rows, {in + t, from[j]}});
    }
    for (Index k = 0; k < 3; ++k) {
      const VectorRows<T> rows(direction, middle + 32 * k * row, row, nullptr, 0);
      run<program<four_by_eight_network, 32>>(ScatteringRows<T>{rows, {out + t, to[k]}});
    }
  }
}

template <class T>
Int dft_len96_compute(const Descriptor& d, const Call& call) {
  const auto& plan = plan_of<Len96Plan>(d);
  return compute_batch<T>(d, call, [&](Operands<T> data, Int thread, Int threads) {
    dft_len96(plan, call.direction, data, dft_partition_for_thread(plan.batch.length, lanes_of<T>, threads, thread));
  });
}

template <class T>
Int dft_len96_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  // With 4 lanes, a batch of 10 would make the last step touch transforms 10 and 11, which do not
  // exist.
  if (!is_plain_batch(d, 96) || batch_of(d).length % lanes_of<T> != 0) return status_declined;
  const auto build = [&](Len96Plan& plan) {
    plan = {d.norm_dims[0], batch_of(d)};
    return status_ok;
  };
  return commit_plan<Len96Plan, dft_len96_compute<T>>(node, d, plan_arena(d), build, PlanBlock::plain);
}

// 168 = 12 x 14 with twiddle factors, with neighbouring columns of one transform in the lanes.

constexpr int short_side = 12;
constexpr int long_side = 14;

/// The factors of one row for a vector of columns, in the form that their product needs.
template <class T>
struct LaneTwiddles {
  // Both parts of a point are multiplied by the cosine, and the swapped parts by (sin, -sin). The
  // difference of the products is x times (cos + i sin), and their sum is x times the conjugate,
  // so one table serves both directions.
  T cosines[lanes_of<T>];  ///< (cos, cos)
  T sines[lanes_of<T>];    ///< (sin, -sin)
};

template <class T>
struct Len168Plan {
  Dimension batch;
  Table<LaneTwiddles<T>> twiddles;  ///< Rows 1 to 13 of the first vector of columns, then those of the next.
};

/// Stores each column as a row of the scratch.
template <class T, int Columns>
struct TransposingRows : InterleavedRows<RealOf<T>, Columns> {
  T* scratch;

  // Result r of column c lands at `scratch[12 * c + r]`, which lets the second pass load
  // neighbouring results r as one vector.
  RYN_INLINE void store(int row, Vec<T, Columns> x) const { ryn::store(Strided<T>(scratch + row, short_side), x); }
};

template <class T, Direction D>
struct TwiddlingRows : VectorRows<T> {
  const LaneTwiddles<T>* twiddles;

  RYN_INLINE Vec<T> load(int row) const {
    const Vec<T> x = VectorRows<T>::load(row);
    // The factors of row 0 are all 1 and are not stored, hence the index `row - 1` below.
    if (row == 0) return x;
    const auto straight = x.parts() * Vec<T>::load(twiddles[row - 1].cosines).parts();
    const auto cross = swap_parts(x).parts() * Vec<T>::load(twiddles[row - 1].sines).parts();
    // For x = (1, 2), cos = 0.6 and sin = -0.8, straight is (0.6, 1.2) and cross is (-1.6, 0.8).
    // Forward gives (2.2, 0.4), which is (1 + 2i)(0.6 - 0.8i).
    return as_complex(D == Direction::forward ? straight - cross : straight + cross);
  }
};

/// The input is read completely before the output is written.
template <class T, Direction D>
RYN_FLATTEN void dft_len168(const T* in, T* out, const LaneTwiddles<T>* twiddles) {
  alignas(64) T scratch[short_side * long_side];
  const auto first_pass = [&](Index column, auto width) {
    run<radix_program<short_side, D>>(TransposingRows<T, width>{{D, as_reals(in + column), 2 * long_side, nullptr, 0},
                                                                scratch + column * short_side});
  };
  // With 4 lanes, columns 0 to 11 go in full vectors and the last 2 in a narrower one, so nothing
  // beyond the row is read. With 2 lanes there is no remainder.
  constexpr int whole = round_down(long_side, lanes_of<T>);
  for (Index column = 0; column < whole; column += lanes_of<T>) first_pass(column, Width<lanes_of<T>>{});
  if constexpr (whole < long_side) first_pass(whole, Width<long_side - whole>{});

  // The table advances by 13 entries for each vector of columns, in step with the order in which
  // `build_len168_plan` fills it.
  for (Index column = 0; column < short_side; column += lanes_of<T>, twiddles += long_side - 1) {
    const VectorRows<T> rows(D, as_reals(scratch + column), 2 * short_side, as_reals(out + column), 2 * short_side);
    run<radix_program<long_side, D>>(TwiddlingRows<T, D>{rows, twiddles});
  }
}

template <class T>
Int dft_len168_compute(const Descriptor& d, const Call& call) {
  const auto& plan = plan_of<Len168Plan<T>>(d);
  const auto kernel =
      call.direction == Direction::forward ? dft_len168<T, Direction::forward> : dft_len168<T, Direction::backward>;
  return compute_batch<T>(d, call, [&](Operands<T> data, Int thread, Int threads) {
    const auto [begin, end] = balanced_share(plan.batch.length, threads, thread);
    for (Index t = begin; t < end; ++t) {
      kernel(data.in + t * plan.batch.in_stride, data.out + t * plan.batch.out_stride, plan.twiddles.get());
    }
  });
}

template <class T>
Int build_len168_plan(Len168Plan<T>& plan, const Descriptor& d) {
  constexpr int lanes = lanes_of<T>;
  plan.batch = batch_of(d);
  // With 4 lanes this is 3 * 13 = 39 entries, and with 2 lanes 6 * 13 = 78.
  plan.twiddles =
      allocate_table<LaneTwiddles<T>>(short_side / lanes * (long_side - 1), record_alignment, plan_arena(d));
  if (!plan.twiddles) return status_no_memory;
  LaneTwiddles<T>* entry = plan.twiddles.get();
  for (Int column = 0; column < short_side; column += lanes) {
    for (Int row = 1; row < long_side; ++row, ++entry) {
      for (Int lane = 0; lane < lanes; ++lane) {
        // The exponent is the product of row and column. The largest is 13 * 11 = 143, so it stays
        // below a full turn of 168.
        const auto [cosine, sine] = twiddle<RealOf<T>>(row * (column + lane), 168);
        entry->cosines[lane] = {cosine, cosine};
        entry->sines[lane] = {sine, -sine};
      }
    }
  }
  return status_ok;
}

template <class T>
Int dft_len168_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  // The kernel has fixed strides of 14 and 12 points, so it cannot follow any other point stride.
  if (!is_plain_batch(d, 168) || !is_contiguous(d.norm_dims[0])) return status_declined;
  const Dimension& batch = batch_of(d);
  // At a smaller distance, or a negative one, transforms could overlap. A single transform is
  // exempt, since its distance is only ever multiplied by 0.
  if (as_unsigned(batch.length) > 1 && std::min(batch.in_stride, batch.out_stride) < 168) return status_declined;
  const auto build = [&](Len168Plan<T>& plan) { return build_len168_plan(plan, d); };
  return commit_plan<Len168Plan<T>, dft_len168_compute<T>>(node, d, plan_arena(d), build, PlanBlock::plain);
}

}  // namespace

// Both precisions of length 96 share a plan type because it holds dimensions alone. The plan for
// 168 depends on the type through its twiddle table.
constinit const BackendNode dft_node_len96_sc1d{dft_len96_commit<ComplexF>, free_node<Len96Plan>};
constinit const BackendNode dft_node_len96_dc1d{dft_len96_commit<ComplexD>, free_node<Len96Plan>};
constinit const BackendNode dft_node_len168_sc1d{dft_len168_commit<ComplexF>, free_node<Len168Plan<ComplexF>>};
constinit const BackendNode dft_node_len168_dc1d{dft_len168_commit<ComplexD>, free_node<Len168Plan<ComplexD>>};

}  // namespace ryn::dft
