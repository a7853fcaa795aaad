// A real transform of any layout, run through its descriptor and compared with the definition.
#pragma once

#include <functional>
#include <numeric>

#include "dft/nodes/complex_problem.h"
#include "dft/nodes/real_nodes.h"
#include "frame/core/dfti.h"

namespace ryn::test {

// The record of a node in the precision of a typed test.
#define REAL_1D(kind) by_precision<TypeParam>(&dft::dft_node_##kind##_sr1d, &dft::dft_node_##kind##_dr1d)
#define REAL_MD(kind) by_precision<TypeParam>(&dft::dft_node_##kind##_srmd, &dft::dft_node_##kind##_drmd)

inline constexpr dft::Direction both_directions[] = {dft::Direction::forward, dft::Direction::backward};

struct RealShape {
  std::vector<Int> lengths;
  Int count = 1;
  Side spectrum;
  std::optional<Side> signal;  ///< None: in place, each row in the room of its spectrum.
  double forward_scale = 1;
  double backward_scale = 1;
  Int threads = 1;
};

inline void store_as_reals(dft::Descriptor& d) { d.conjugate_even_storage = dft::Storage::complex_real; }

inline RealShape out_of_place(std::vector<Int> lengths, Int count = 1) { return {lengths, count, {}, Side{}}; }

inline RealShape on_threads(Int threads, RealShape shape) {
  shape.threads = threads;
  return shape;
}

/// A batch whose transforms lie side by side, with gaps and offsets.
inline RealShape interleaved(std::vector<Int> lengths, Int count, double forward_scale = 1, double backward_scale = 1) {
  return {lengths, count, side_by_side(count + 1, 5), side_by_side(count + 3, 3), forward_scale, backward_scale};
}

/// A descriptor for one direction, since the strides of the other would have to be exchanged.
template <class R>
class RealProblem {
 public:
  RealProblem(const RealShape& shape, dft::Direction direction)
      : shape_(shape),
        forward_(direction == dft::Direction::forward),
        descriptor_(create_descriptor<R>(shape.lengths)) {
    standin::settings().threads = shape.threads;
    bins_ = shape.lengths;
    bins_[0] = bins_[0] / 2 + 1;
    spectrum_ = completed(shape.spectrum, bins_);
    signal_ = shape.signal ? completed(*shape.signal, shape.lengths) : in_reals(spectrum_);
    const Side& in = forward_ ? signal_ : spectrum_;
    const Side& out = forward_ ? spectrum_ : signal_;
    dft::Descriptor& d = *descriptor_;
    set_strides(d, with_offset(in), with_offset(out));
    set_batch(d, shape.count, in.distance, out.distance);
    d.forward_scale = shape.forward_scale;
    d.backward_scale = shape.backward_scale;
    d.conjugate_even_storage = dft::Storage::complex_complex;
    d.packed_format = dft::PackedFormat{dfti_complex_format};
    if (shape.signal) d.placement = dft::Placement::not_in_place;
  }

  dft::Descriptor& operator*() const { return *descriptor_; }
  dft::Descriptor* operator->() const { return descriptor_.get(); }

  /// Commits, and returns the node that took the descriptor, or null.
  const dft::BackendNode* taker() const { return commit(**this) == 0 ? descriptor_->owner : nullptr; }

  /// Transforms fixed random data, and returns the status. Without a failure the results must be right, and nothing but
  /// them may have changed. A backward transform of one dimension is given `junk` where its spectrum must be real.
  Int check(R junk = 0) {
    if (signal_values_.empty()) define();
    const std::vector<Index> reals = places(signal_, shape_.lengths, shape_.count);
    std::vector<Index> parts;
    for (const Index bin : places(spectrum_, bins_, shape_.count)) parts.insert(parts.end(), {2 * bin, 2 * bin + 1});
    const std::vector<Index>& from = forward_ ? reals : parts;
    const std::vector<Index>& to = forward_ ? parts : reals;
    std::vector<R> input;
    for (const Wide x : forward_ ? signal_values_ : spectrum_parts_) input.push_back(static_cast<R>(x.real()));
    if (!forward_ && junk != 0) add_junk(input, junk);

    Guarded<R> in(std::ranges::max(shape_.signal ? from : parts) + 1, sizeof(R));
    Guarded<R> separate(shape_.signal ? std::ranges::max(to) + 1 : 0, 2 * sizeof(R));
    Guarded<R>& out = shape_.signal ? separate : in;
    for (std::size_t i = 0; i < from.size(); ++i) in[from[i]] = input[i];
    const auto routine = forward_ ? descriptor_->compute_forward : descriptor_->compute_backward;
    const Int status = routine(&**this, in.data(), shape_.signal ? out.data() : nullptr, nullptr, nullptr, nullptr);

    results_ = take(out, to);
    const std::vector<R> left = take(in, from);
    EXPECT_TRUE(!shape_.signal || same_bits(left, input));
    EXPECT_TRUE(is_poison(in) && is_poison(out));
    if (status == 0) {
      EXPECT_TRUE(close(results_, expected(), 16 * epsilon<R>));
    }
    return status;
  }

  /// The reals that the last check found in the output.
  const std::vector<R>& results() const { return results_; }

 private:
  static Side in_reals(Side side) {
    for (std::size_t k = 1; k < side.strides.size(); ++k) side.strides[k] *= 2;
    return {side.strides, 2 * side.distance, 2 * side.offset};
  }

  static std::vector<R> take(Guarded<R>& array, const std::vector<Index>& places) {
    std::vector<R> values;
    for (const Index place : places) values.push_back(std::exchange(array[place], poison<R>()));
    return values;
  }

  static bool is_poison(const Guarded<R>& array) { return same_bits(array, std::vector(array.size(), poison<R>())); }

  Index points() const { return std::reduce(shape_.lengths.begin(), shape_.lengths.end(), 1, std::multiplies()); }

  /// A long signal is mostly zeros, which keeps the definition cheap. Its spectrum is dense all the same.
  void define() {
    const Index n = shape_.lengths[0];
    signal_values_ = widened(Random().uniform<R>(points() * shape_.count));
    for (Index i = 0; n > 256 && i < std::ssize(signal_values_); ++i) {
      if (i % (n / 32 | 1) != 0) signal_values_[i] = 0;
    }
    const std::vector<Wide> spectrum = separable_dft(signal_values_, shape_.lengths, -1);
    for (Index i = 0; i < std::ssize(spectrum); ++i) {
      if (i % n <= n / 2) spectrum_parts_.insert(spectrum_parts_.end(), {spectrum[i].real(), spectrum[i].imag()});
    }
  }

  void add_junk(std::vector<R>& parts, R junk) const {
    for (std::size_t first = 0; first < parts.size(); first += 2 * bins_[0]) {
      parts[first + 1] = junk;
      if (shape_.lengths[0] % 2 == 0) parts[first + 2 * bins_[0] - 1] = junk;
    }
  }

  std::vector<Wide> expected() const {
    std::vector<Wide> values = forward_ ? spectrum_parts_ : signal_values_;
    const long double scale = forward_ ? shape_.forward_scale : shape_.backward_scale * points();
    for (Wide& value : values) value *= scale;
    return values;
  }

  RealShape shape_;
  bool forward_;
  OwnedDescriptor descriptor_;
  std::vector<Int> bins_;
  Side spectrum_;
  Side signal_;
  std::vector<Wide> signal_values_;
  std::vector<Wide> spectrum_parts_;
  std::vector<R> results_;
};

inline std::string describe_shape(const RealShape& shape, dft::Direction direction) {
  return describe(::testing::PrintToString(shape.lengths), "times", shape.count, "on", shape.threads,
                  shape.signal ? "out of place" : "in place",
                  direction == dft::Direction::forward ? "forward" : "backward");
}

/// Checks the owner and the results in both directions, on as many threads as the shape has whatever the node chose.
template <class R>
void expect_served_by(const dft::BackendNode* node, const RealShape& shape, R junk = 0) {
  for (const dft::Direction direction : both_directions) {
    SCOPED_TRACE(describe_shape(shape, direction));
    RealProblem<R> problem(shape, direction);
    ASSERT_EQ(problem.taker(), node);
    EXPECT_EQ(problem->state, dft::State::committed);
    EXPECT_EQ(problem->array_count, shape.signal ? 2 : 1);
    problem->threads_used = shape.threads;
    EXPECT_EQ(problem.check(junk), 0);
  }
}

/// Whether the node takes the shape, after change(descriptor), when it is the only one on the list.
template <class R>
bool takes(const dft::BackendNode* node, const RealShape& shape, std::function<void(dft::Descriptor&)> change = {}) {
  const RealProblem<R> problem(shape, dft::Direction::forward);
  const dft::BackendNode* const list[] = {node, nullptr};
  problem->backend_list = list;
  if (change) change(*problem);
  return problem.taker() == node;
}

template <class R>
void expect_declined(const dft::BackendNode* node, std::initializer_list<RealShape> shapes) {
  for (const RealShape& shape : shapes)
    EXPECT_FALSE(takes<R>(node, shape)) << describe_shape(shape, dft::Direction::forward);
}

/// The threads that a commit leaves to the shape.
template <class R>
Int threads_chosen(const RealShape& shape) {
  const RealProblem<R> problem(shape, dft::Direction::forward);
  return problem.taker() != nullptr ? problem->threads_used : 0;
}

/// Refuses each allocation of the node's commit. A child may get by with another node.
template <class R>
void expect_sound_commits(const dft::BackendNode* node, const RealShape& shape) {
  const RealProblem<R> problem(shape, dft::Direction::forward);
  ASSERT_EQ(problem.taker(), node);
  problem->release(&*problem);
  const int refusals = refuse_each_allocation([&] {
    const Int status = node->commit(node, &*problem);
    EXPECT_EQ(problem->owner, node);
    EXPECT_EQ(problem->plan != nullptr, status == 0);
    EXPECT_EQ(problem->compute_forward != nullptr, status == 0);
    EXPECT_EQ(node->free(node, &*problem), 0);
  });
  EXPECT_GT(refusals, 1);
}

/// Refuses each allocation of a computation in each direction: the status is 1, or else the results are right. Returns
/// how many computations failed.
template <class R>
int count_failed_computations(const dft::BackendNode* node, const RealShape& shape) {
  int failures = 0;
  for (const dft::Direction direction : both_directions) {
    SCOPED_TRACE(describe_shape(shape, direction));
    RealProblem<R> problem(shape, direction);
    EXPECT_EQ(problem.taker(), node);
    problem->threads_used = shape.threads;
    refuse_each_allocation([&] {
      const Int status = problem.check();
      EXPECT_TRUE(status == 0 || status == dft::status_no_memory);
      failures += status != 0;
    });
  }
  return failures;
}

}  // namespace ryn::test
