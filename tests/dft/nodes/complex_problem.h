// A complex transform of any layout, run through its descriptor and compared with the definition.
#pragma once

#include <optional>

#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/node.h"
#include "support/descriptor.h"
#include "support/fourier.h"
#include "support/testing.h"

namespace ryn::test {

/// Where one side of a batch lies. Without strides it is dense.
struct Side {
  std::vector<Int> strides;
  Int distance = 0;
  Int offset = 0;
};

inline Side side_by_side(Int stride, Int offset = 0) { return {{stride}, 1, offset}; }

/// With all strides and the distance filled in.
inline Side completed(Side side, const std::vector<Int>& lengths) {
  if (side.strides.empty()) side.strides = {1};
  for (std::size_t k = side.strides.size(); k < lengths.size(); ++k) {
    side.strides.push_back(dft::wrapping_product(side.strides.back(), lengths[k - 1]));
  }
  if (side.distance == 0) side.distance = dft::wrapping_product(side.strides.back(), lengths.back());
  return side;
}

inline std::vector<Int> with_offset(Side side) {
  side.strides.insert(side.strides.begin(), side.offset);
  return side.strides;
}

/// Where the elements of a batch lie, in the order of a dense one.
inline std::vector<Index> places(const Side& side, const std::vector<Int>& lengths, Index count) {
  for (const Int n : lengths) count *= n;
  std::vector<Index> result(count, side.offset);
  for (Index i = 0; i < count; ++i) {
    Index rest = i;
    for (std::size_t k = 0; k < lengths.size(); rest /= lengths[k++]) result[i] += rest % lengths[k] * side.strides[k];
    result[i] += rest * side.distance;
  }
  return result;
}

/// The transforms of a dense batch by their definition, dimension by dimension. Zeros cost nothing.
inline std::vector<Wide> separable_dft(std::vector<Wide> x, const std::vector<Int>& lengths, int sign) {
  Index stride = 1;
  for (const Index n : lengths) {
    std::vector<Wide> roots(n);
    for (Index j = 0; j < n; ++j) roots[j] = root_of_unity(sign * j, n);
    std::vector<Wide> y(x.size());
    for (Index i = 0; i < std::ssize(x); ++i) {
      if (x[i] == Wide{}) continue;
      const Index j = i / stride % n;
      Wide* const vector = &y[i - j * stride];
      for (Index k = 0, power = 0; k < n; ++k, power += power + j < n ? j : j - n)
        vector[k * stride] += x[i] * roots[power];
    }
    x = y;
    stride *= n;
  }
  return x;
}

struct Shape {
  std::vector<Int> lengths;
  Int count = 1;
  Side in;
  std::optional<Side> out;  ///< None: in place.
  double forward_scale = 1;
  double backward_scale = 1;
  Int threads = 1;
  bool split = false;
};

// The record of a node in the precision of a typed test.
#define NODE_1D(kind) by_precision<TypeParam>(&dft::dft_node_##kind##_sc1d, &dft::dft_node_##kind##_dc1d)
#define NODE_MD(kind) by_precision<TypeParam>(&dft::dft_node_##kind##_scmd, &dft::dft_node_##kind##_dcmd)

/// A copy of the services table for one descriptor, whose entries a test may replace.
struct OwnServices : dft::Services {
  explicit OwnServices(dft::Descriptor& d) : Services(*d.services) { d.services = this; }
};

template <class R>
class Problem {
 public:
  explicit Problem(const Shape& shape) : shape_(shape), descriptor_(create_descriptor<Complex<R>>(shape.lengths)) {
    standin::settings().threads = shape.threads;
    for (const Int n : shape.lengths) points_ *= n;
    in_ = completed(shape.in, shape.lengths);
    out_ = completed(shape.out.value_or(shape.in), shape.lengths);
    dft::Descriptor& d = *descriptor_;
    set_strides(d, with_offset(in_), with_offset(out_));
    set_batch(d, shape.count, in_.distance, out_.distance);
    d.forward_scale = shape.forward_scale;
    d.backward_scale = shape.backward_scale;
    if (shape.out) d.placement = dft::Placement::not_in_place;
    if (shape.split) d.complex_storage = dft::Storage::real_real;
  }

  dft::Descriptor& operator*() const { return *descriptor_; }
  dft::Descriptor* operator->() const { return descriptor_.get(); }

  /// Commits, and returns the node that took the descriptor, or null.
  const dft::BackendNode* taker() const { return commit(**this) == 0 ? descriptor_->owner : nullptr; }

  /// The transforms of fixed random data, densely, or the status. Fails the test if anything else is changed.
  Int compute(dft::Direction direction, std::vector<Complex<R>>* results = nullptr, void* workspace = nullptr) const {
    Array in(places(in_, shape_.lengths, shape_.count), shape_.split);
    Array separate(shape_.out ? places(out_, shape_.lengths, shape_.count) : std::vector<Index>{}, shape_.split);
    Array& out = shape_.out ? separate : in;
    in.write(signal());
    void* data[4] = {};
    void** const rest = in.enter(data);
    if (shape_.out) out.enter(rest);
    const auto routine =
        direction == dft::Direction::forward ? descriptor_->compute_forward : descriptor_->compute_backward;
    const Int status = routine(descriptor_.get(), data[0], data[1], data[2], data[3], workspace);
    if (shape_.out) {
      EXPECT_TRUE(same_bits(in.take(), signal()));
    }
    const auto values = out.take();
    if (results != nullptr) *results = values;
    EXPECT_TRUE(in.is_poison() && out.is_poison());
    return status;
  }

  void expect_right(dft::Direction direction, void* workspace = nullptr) const {
    std::vector<Complex<R>> results;
    ASSERT_EQ(compute(direction, &results, workspace), 0);
    EXPECT_TRUE(close(results, definition(direction), 12 * epsilon<R>));
  }

  /// Commits, and checks the owner and both directions.
  void expect_served_by(const dft::BackendNode* node) const {
    SCOPED_TRACE(describe(::testing::PrintToString(shape_.lengths), "times", shape_.count, "on", shape_.threads));
    ASSERT_EQ(taker(), node);
    EXPECT_EQ(descriptor_->state, dft::State::committed);
    EXPECT_EQ(descriptor_->array_count, (shape_.out ? 2 : 1) * (shape_.split ? 2 : 1));
    expect_right(dft::Direction::forward);
    expect_right(dft::Direction::backward);
  }

 private:
  /// Poison, with values at the given places; split storage has the imaginary parts in a second half.
  class Array {
   public:
    Array(std::vector<Index> places, bool split)
        : places_(std::move(places)),
          size_(places_.empty() ? 0 : std::ranges::max(places_) + 1),
          split_(split),
          reals_(2 * size_, 2 * sizeof(R)) {}

    void write(const std::vector<Complex<R>>& values) {
      for (std::size_t i = 0; i < places_.size(); ++i) {
        part(i, 0) = values[i].re;
        part(i, 1) = values[i].im;
      }
    }

    std::vector<Complex<R>> take() {
      std::vector<Complex<R>> values(places_.size());
      for (std::size_t i = 0; i < places_.size(); ++i) values[i] = {part(i, 0), part(i, 1)};
      write(std::vector(values.size(), poison<Complex<R>>()));
      return values;
    }

    bool is_poison() const { return same_bits(reals_, std::vector(2 * size_, poison<R>())); }

    void** enter(void** arguments) const {
      *arguments++ = reals_.data();
      if (split_) *arguments++ = reals_.data() + size_;
      return arguments;
    }

   private:
    R& part(std::size_t i, Index which) { return reals_[split_ ? places_[i] + which * size_ : 2 * places_[i] + which]; }

    std::vector<Index> places_;
    Index size_;
    bool split_;
    Guarded<R> reals_;
  };

  std::vector<Complex<R>> signal() const { return Random().uniform<Complex<R>>(points_ * shape_.count); }

  std::vector<Wide> definition(dft::Direction direction) const {
    std::vector<Wide> x =
        separable_dft(widened(signal()), shape_.lengths, direction == dft::Direction::forward ? -1 : 1);
    for (Wide& value : x) value *= dft::scale_of(**this, direction);
    return x;
  }

  Shape shape_;
  OwnedDescriptor descriptor_;
  Index points_ = 1;
  Side in_;
  Side out_;
};

/// The bits do not depend on the number of threads, and the results are right.
template <class R>
void expect_same_bits_on(Shape shape, const dft::BackendNode* node, std::initializer_list<Int> thread_counts) {
  std::vector<Complex<R>> first;
  for (const Int threads : thread_counts) {
    SCOPED_TRACE(describe(::testing::PrintToString(shape.lengths), "times", shape.count, "on", threads));
    shape.threads = threads;
    const Problem<R> problem(shape);
    ASSERT_EQ(problem.taker(), node);
    problem->threads_used = threads;
    std::vector<Complex<R>> results;
    ASSERT_EQ(problem.compute(dft::Direction::backward, &results), 0);
    if (first.empty()) {
      problem.expect_right(dft::Direction::backward);
      first = results;
    }
    EXPECT_TRUE(same_bits(results, first));
  }
}

}  // namespace ryn::test
