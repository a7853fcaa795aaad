// The nodes for small complex squares and cubes. Codelets take the rows from the input to the output, and then
// transform the columns there.
#include "dft/nodes/small.h"

#include "common/transpose.h"
#include "dft/nodes/complex_nodes.h"
#include "qpo/codelets/complex_networks.h"

namespace ryn::dft {
namespace {

/// Eight rows of eight points, a row in each lane. The bits are those of the row codelet, which has one lane.
template <class T, qpo::Direction D>
RYN_FLATTEN void eight_rows(const T* in, T* out, Index in_stride, Index out_stride) {
  // Each pass takes `lanes` rows, so `lanes` must divide 8: with four lanes there are two passes,
  // and in each, part 0 covers points 0 to 3 and part 1 points 4 to 7.
  constexpr int lanes = lanes_of<T>;
  for (Index first = 0; first < 8; first += lanes, in += lanes * in_stride, out += lanes * out_stride) {
    std::array<Vec<T>, 8> x;
    unrolled<8 / lanes>([&](auto part) {
      // After the transposition x[p] holds point p of each row in the pass, so one run of the
      // network transforms them together.
      const std::array columns = load_transposed(in + part * lanes, in_stride);
      unrolled<lanes>([&](auto k) { x[part * lanes + k] = columns[k]; });
    });
    std::array<Vec<T>, lanes> tile;
    x = qpo::eight_points<D>(x);
    unrolled<8 / lanes>([&](auto part) {
      unrolled<lanes>([&](auto k) { tile[k] = x[part * lanes + k]; });
      // Transposing back makes tile[row] hold `lanes` consecutive points of one row, ready for a
      // contiguous store.
      transpose(tile);
      unrolled<lanes>([&](auto row) { tile[row].store(out + row * out_stride + part * lanes); });
    });
  }
}

template <class R, int Rank>
void transform_share(const Descriptor& d, const Call& call, Share transforms) {
  using T = Complex<R>;
  const Int n = d.norm_dims[0].length;
  // The codelet tables are indexed by n - 1, so a length of 0 must leave before the lookups.
  if (n == 0) return;
  const auto row = row_codelet<R, qpo::Kind::interleaved>(n, call.direction);
  const auto eight = call.direction == Direction::forward ? eight_rows<T, qpo::Direction::forward>
                                                          : eight_rows<T, qpo::Direction::inverse>;
  const SmallColumns<T> columns(n, n, call.direction);
  const auto data = operands_by_placement<T>(d, call);
  const Dimension second = d.norm_dims[1];
  // For a square this is `second` again, but there k is only 0 and its stride has no effect.
  const Dimension last = d.norm_dims[Rank - 1];
  const Dimension batch = batch_of(d);
  const Index planes = Rank == 3 ? n : 1;
  const auto rows = [&](const T* in, T* out) {
    if (n == 8) return eight(in, out, second.in_stride, second.out_stride);
    for (Index j = 0; j < n; ++j) row(in + j * second.in_stride, out + j * second.out_stride);
  };
  for (Index t = transforms.begin; t < transforms.end; ++t) {
    const T* const in = data.in + t * batch.in_stride;
    T* const out = data.out + t * batch.out_stride;
    // Rows go first, as the column passes read their results from the output.
    for (Index k = 0; k < planes; ++k) rows(in + k * last.in_stride, out + k * last.out_stride);
    for (Index k = 0; k < planes; ++k) columns(out + k * last.out_stride, second.out_stride);
    if constexpr (Rank == 3) {
      // Each call takes the n adjacent lines along the last dimension that share j. A cube of side
      // 4 thus needs 16 rows, then 4 calls for each of the two column passes.
      for (Index j = 0; j < n; ++j) columns(out + j * second.out_stride, last.out_stride);
    }
  }
}

template <class R, int Rank>
Int commit(const BackendNode* node, Descriptor* d) {
  // `dft_small_commit` leaves this test to its caller, and the body reads each point as one
  // `Complex<R>`.
  if (!is_interleaved_complex(*d)) return status_declined;
  return dft_small_commit<transform_share<R, Rank>>(node, *d, Rank);
}

}  // namespace

// The commit builds no plan, so `free_node` is given no plan type.
constinit const BackendNode dft_node_small_square_scmd{commit<float, 2>, free_node<>};
constinit const BackendNode dft_node_small_square_dcmd{commit<double, 2>, free_node<>};
constinit const BackendNode dft_node_small_cube_scmd{commit<float, 3>, free_node<>};
constinit const BackendNode dft_node_small_cube_dcmd{commit<double, 3>, free_node<>};

}  // namespace ryn::dft
