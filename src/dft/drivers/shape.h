// The geometry of a chain of records, and walks over arrays of up to seven dimensions.
#pragma once

#include <array>

#include "dft/drivers/lines.h"

namespace ryn::dft {

inline constexpr Int highest_rank = 7;

/// A length or a stride for each dimension. Beyond the rank, lengths are 1.
using Extents = std::array<Index, highest_rank>;

/// The arrays of a batch.
template <class T>
struct Tensor {
  T* data;
  Extents strides;
  Index distance = 0;

  operator Tensor<const T>() const { return {data, strides, distance}; }
  Tensor member(Index t) const { return {data + t * distance, strides, distance}; }
  Plane<T> plane_at(T* corner) const { return {corner, strides[0], strides[1]}; }

  /// A batch of rank 1.
  Lines<T> lines(Index length) const { return {data, length, strides[0], distance}; }
};

template <class T>
using ConstTensor = std::type_identity_t<Tensor<const T>>;

inline CheckedSize volume_of(const Extents& lengths) {
  CheckedSize volume = 1;
  for (const Index length : lengths) volume = volume * length;
  return volume;
}

/// A batch without gaps, for lengths whose volume has not overflowed.
template <class T>
Tensor<T> dense_tensor(T* data, const Extents& lengths) {
  Tensor<T> tensor{.data = data, .distance = 1};
  for (Int k = 0; k < highest_rank; ++k)
    tensor.strides[k] = std::exchange(tensor.distance, tensor.distance * lengths[k]);
  return tensor;
}

struct Shape {
  explicit Shape(const Descriptor& descriptor) : head(descriptor), rank(descriptor.norm_rank) {
    const Descriptor* record = &descriptor;
    for (Int k = 0; k < std::min(rank, highest_rank); ++k, record = record->next_dimension) {
      records[k] = record;
      lengths[k] = record->first_length;
      in_strides[k] = record->first_in_stride;
      out_strides[k] = record->first_out_stride;
    }
  }

  template <class T>
  Tensor<T> input(T* data) const {
    return {data, in_strides, head.in_distance};
  }

  template <class T>
  Tensor<T> output(T* data) const {
    return {data, out_strides, head.out_distance};
  }

  /// The lengths of the complex side of a real transform.
  Extents spectrum_lengths() const {
    Extents halved = lengths;
    halved[0] = half_length(lengths[0]);
    return halved;
  }

  /// `whole` cut down to a thread's share: `count` indices of the outermost dimension other than `axis`.
  Extents share(Extents whole, Int count, Int axis = 0) const {
    whole[axis == rank - 1 ? rank - 2 : rank - 1] = count;
    return whole;
  }

  const Descriptor& head;
  Int rank;
  std::array<const Descriptor*, highest_rank> records{};
  Extents lengths = {1, 1, 1, 1, 1, 1, 1};
  Extents in_strides{};
  Extents out_strides{};
};

/// Calls visit(in, out) with the addresses of every position in the dimensions from `first` on, the lowest running
/// fastest, until a call fails.
template <class In, class Out, class Visit>
Int for_each_position(const Extents& lengths, Int first, const Tensor<In>& in, const Tensor<Out>& out, Visit visit) {
  Extents position{};
  Index in_offset = 0;
  Index out_offset = 0;
  if (*std::min_element(lengths.begin() + first, lengths.end()) < 1) return status_ok;
  for (;;) {
    if (const Int status = visit(in.data + in_offset, out.data + out_offset)) return status;
    Int k = first;
    for (; k < highest_rank && position[k] == lengths[k] - 1; ++k) {
      in_offset -= position[k] * in.strides[k];
      out_offset -= position[k] * out.strides[k];
      position[k] = 0;
    }
    if (k == highest_rank) return status_ok;
    ++position[k];
    in_offset += in.strides[k];
    out_offset += out.strides[k];
  }
}

/// Calls visit(in, out) on the planes of the first two dimensions.
template <class In, class Out, class Visit>
Int for_each_plane(const Extents& lengths, const Tensor<In>& in, const Tensor<Out>& out, Visit visit) {
  return for_each_position(lengths, 2, in, out,
                           [&](In* from, Out* to) { return visit(in.plane_at(from), out.plane_at(to)); });
}

/// Calls visit(in, out) on the members of a batch.
template <class In, class Out, class Visit>
Int for_each_member(Index count, const Tensor<In>& in, const Tensor<Out>& out, Visit visit) {
  return for_each_block(count, one_by_one, [&](Index t, Index) { return visit(in.member(t), out.member(t)); });
}

/// Transforms along `axis`, which is not 0, by a column pass over each run of lines in the first dimension.
template <class C>
Int transform_axis(Extents lengths, Int axis, const ConstTensor<C>& in, const Tensor<C>& out, Index width,
                   LineTransform transform) {
  const Index n = std::exchange(lengths[axis], 1);
  return for_each_position(lengths, 1, in, out, [&](const C* from, C* to) {
    return dft_column_pass<C>({from, n, in.strides[axis], in.strides[0]}, {to, n, out.strides[axis], out.strides[0]},
                              lengths[0], width, transform);
  });
}

/// The first dimension must be contiguous on one side.
template <class T>
void copy_tensor(const Extents& lengths, const ConstTensor<T>& from, const Tensor<T>& to) {
  for_each_position(lengths, 1, from, to, [&](const T* source, T* target) {
    if (to.strides[0] == 1) {
      trans::dft_gather(lengths[0], 1, target, 0, source, from.strides[0], 0);
    } else {
      trans::dft_scatter(lengths[0], 1, source, 0, target, to.strides[0], 0);
    }
    return status_ok;
  });
}

/// Whether every real line is contiguous and lies as its spectrum does, were they to start at one address.
inline bool lines_coincide(const Extents& real_strides, const Extents& spectrum_strides) {
  const auto twice = [](std::int64_t real, std::int64_t complex) { return real == 2 * complex; };
  return real_strides[0] == 1 && spectrum_strides[0] == 1 &&
         std::equal(real_strides.begin() + 1, real_strides.end(), spectrum_strides.begin() + 1, twice);
}

/// Whether each line can be transformed where it lies.
template <class R, class C>
bool lines_coincide(const Tensor<R>& real, const Tensor<C>& spectrum) {
  return real.data == as_reals(spectrum.data) && lines_coincide(real.strides, spectrum.strides);
}

}  // namespace ryn::dft
