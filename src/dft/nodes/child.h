// What a plan hands its work on to: child descriptors, and contexts of the signal-processing layer.
#pragma once

#include <optional>
#include <string_view>

#include "dft/nodes/node.h"
#include "qpo/dft/dft.h"

namespace ryn::dft {

/// How a real child stores its spectrum.
enum class ChildSpectrum { by_default, complex_values, perm };

/// The configuration of a one-dimensional child. Its offsets are 0.
struct ChildLayout {
  std::string_view tag;
  Int length;
  Int in_stride = 1;
  Int out_stride = 1;
  Int count = 1;
  Int in_distance = 0;
  Int out_distance = 0;
  Placement placement = Placement::in_place;
  const Descriptor* scaled_as = nullptr;                ///< Null: unscaled.
  std::optional<Direction> scaled_only = std::nullopt;  ///< The direction whose scale is copied, if not both.
  ChildSpectrum spectrum = ChildSpectrum::by_default;
  Int thread_limit = 1;
};

/// `count` transforms whose points are neighbours, in place.
constexpr ChildLayout side_by_side(Int count, Int stride) {
  return {.in_stride = stride, .out_stride = stride, .count = count, .in_distance = 1, .out_distance = 1};
}

/// Sets storage, scales, tag, strides, batch, thread limit and placement, in that order, and commits.
/// A tag is followed by a zero byte if there is room, and then by blanks; one without data is all blanks.
Int configure_and_commit(Descriptor& child, const ChildLayout& layout);

/// A descriptor that a plan owns, or none. Once committed, several threads may run it at once on different data.
class Child {
 public:
  Child() = default;
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() { reset(); }

  /// Creates a child of the one-dimensional class for signals of type T, and commits it.
  template <class T>
  Int build(const ChildLayout& layout, AllocationContext* context = nullptr) {
    constexpr auto create = by_type<T>(ryn_dft_avx_dfti_create_sr1d, ryn_dft_avx_dfti_create_dr1d,
                                       ryn_dft_avx_dfti_create_sc1d, ryn_dft_avx_dfti_create_dc1d);
    if (const Int status = create(&descriptor_, layout.length, context)) return status;
    return configure_and_commit(*descriptor_, layout);
  }

  /// Creates a one-dimensional child of the parent's precision and domain, without a backend list.
  Int create_like(const Descriptor& parent, Int length) {
    return ryn_dft_avx_dfti_create_node(&descriptor_, parent.precision, parent.forward_domain, 1, &length,
                                        parent.alloc_ctx);
  }

  void reset() {
    if (Descriptor* const child = std::exchange(descriptor_, nullptr)) child->destroy(child);
  }

  explicit operator bool() const { return descriptor_ != nullptr; }
  Descriptor& operator*() const { return *descriptor_; }

  /// Computes with the data arguments of a `ComputeRoutine`: in place if only the input is given.
  Int operator()(Direction direction, const void* data1, const void* data2 = nullptr, void* data3 = nullptr,
                 void* data4 = nullptr) const {
    const ComputeRoutine compute =
        direction == Direction::forward ? descriptor_->compute_forward : descriptor_->compute_backward;
    return compute(descriptor_, const_cast<void*>(data1), const_cast<void*>(data2), data3, data4, nullptr);
  }

 private:
  Descriptor* descriptor_ = nullptr;
};

/// Runs children in one direction for one thread, and none after the first failure.
struct ChildRunner {
  Direction direction;
  Int status = status_ok;

  bool ok() const { return status == status_ok; }

  void operator()(const Child& child, const void* in, void* out = nullptr) {
    if (ok()) status = child(direction, in, out);
  }
};

constexpr qpo::Direction qpo_direction(Direction direction) {
  return direction == Direction::forward ? qpo::Direction::forward : qpo::Direction::inverse;
}

/// A signal-processing context that a plan owns, or none.
template <class R, qpo::Kind K>
class QpoContext {
 public:
  QpoContext() = default;
  QpoContext(const QpoContext&) = delete;
  QpoContext& operator=(const QpoContext&) = delete;
  ~QpoContext() { reset(); }

  /// Frees the context, if there is one, and creates another. Returns a status of this layer.
  Int create(Int length, Int scale_flag) {
    reset();
    if (const Int status = qpo::qpo_dft_create<R>(K, &context_, length, scale_flag, 0)) {
      return dft_status_from_qpo(status);
    }
    return dft_status_from_qpo(qpo::qpo_dft_get_bufsize<R>(K, context_, &work_bytes_));
  }

  void reset() {
    if (context_ != nullptr) qpo::qpo_dft_free<R>(K, std::exchange(context_, nullptr));
  }

  const qpo::DftContext<R>* get() const { return context_; }
  Int work_bytes() const { return work_bytes_; }

 private:
  qpo::DftContext<R>* context_ = nullptr;
  Int work_bytes_ = 0;
};

}  // namespace ryn::dft
