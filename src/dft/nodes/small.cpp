// The nodes for unscaled squares and cubes with a side of at most 16, or of 32. They build nothing: codelets take the
// rows from the input to the output, and then transform the columns there.
#include "common/transpose.h"
#include "dft/codelets/columns.h"
#include "dft/nodes/child.h"
#include "dft/nodes/complex_nodes.h"
#include "dft/nodes/teams.h"
#include "qpo/codelets/codelets.h"
#include "qpo/codelets/complex_networks.h"

namespace ryn::dft {
namespace {

/// Eight rows of eight points, a row in each lane. The bits are those of the row codelet, which has one lane.
template <class T, qpo::Direction D>
RYN_FLATTEN void eight_rows(const T* in, T* out, Index in_stride, Index out_stride) {
  constexpr int lanes = lanes_of<T>;
  for (Index first = 0; first < 8; first += lanes, in += lanes * in_stride, out += lanes * out_stride) {
    std::array<Vec<T>, 8> x;
    std::array<Vec<T>, lanes> tile;
    unrolled<8 / lanes>([&](auto part) {
      unrolled<lanes>([&](auto row) { tile[row] = Vec<T>::load(in + row * in_stride + part * lanes); });
      transpose(tile);
      unrolled<lanes>([&](auto k) { x[part * lanes + k] = tile[k]; });
    });
    x = qpo::eight_points<D>(x);
    unrolled<8 / lanes>([&](auto part) {
      unrolled<lanes>([&](auto k) { tile[k] = x[part * lanes + k]; });
      transpose(tile);
      unrolled<lanes>([&](auto row) { tile[row].store(out + row * out_stride + part * lanes); });
    });
  }
}

/// The codelets of one side and direction.
template <class R>
class Side {
 public:
  using T = Complex<R>;

  Side(Int n, Direction direction) : n_(n), direction_(direction) {
    using Rows = qpo::Codelets<R, qpo::Kind::interleaved>;
    const auto& columns = *by_precision<R>(&dft_column_tables_c, &dft_column_tables_z);
    row_ = n == 32 ? Rows::qpo_fft_codelet_table.unscaled(qpo_direction(direction), 5)
                   : Rows::qpo_dft_codelet_table.unscaled(qpo_direction(direction), n - 1);
    full_ = columns.full[direction][n - 1];
    remainder_ = columns.remainder[direction][n - 1];
  }

  void rows(const T* in, T* out, const Dimension& across) const {
    if (n_ == 8) {
      const auto kernel = direction_ == Direction::forward ? eight_rows<T, qpo::Direction::forward>
                                                           : eight_rows<T, qpo::Direction::inverse>;
      return kernel(in, out, across.in_stride, across.out_stride);
    }
    for (Index j = 0; j < n_; ++j) row_(in + j * across.in_stride, out + j * across.out_stride);
  }

  void columns(T* plane, Int stride) const {
    Int k = 0;
    for (; k + lanes_of<T> <= n_; k += lanes_of<T>) full_(plane + k, stride, plane + k, stride);
    if (k < n_) remainder_(plane + k, stride, plane + k, stride, n_ - k);
  }

 private:
  Int n_;
  Direction direction_;
  qpo::Codelet<R, qpo::Kind::interleaved> row_;
  ColumnCodelet<T> full_;
  RemainderCodelet<T> remainder_;
};

template <class R, int Rank>
void transform_share(const Descriptor& d, Direction direction, Operands<Complex<R>> data, Share transforms) {
  const Int n = d.norm_dims[0].length;
  if (n == 0) return;
  const Side<R> side(n, direction);
  const Dimension second = d.norm_dims[1];
  const Dimension last = d.norm_dims[Rank - 1];
  const Dimension batch = batch_of(d);
  const Index planes = Rank == 3 ? n : 1;
  for (Index t = transforms.begin; t < transforms.end; ++t) {
    const Complex<R>* const in = data.in + t * batch.in_stride;
    Complex<R>* const out = data.out + t * batch.out_stride;
    for (Index k = 0; k < planes; ++k) side.rows(in + k * last.in_stride, out + k * last.out_stride, second);
    for (Index k = 0; k < planes; ++k) side.columns(out + k * last.out_stride, second.out_stride);
    if constexpr (Rank == 3) {
      for (Index j = 0; j < n; ++j) side.columns(out + j * second.out_stride, last.out_stride);
    }
  }
}

template <class R, int Rank>
Int dft_small_compute(const Descriptor& d, const Call& call) {
  const auto data = operands_by_placement<Complex<R>>(d, call);
  const Int count = batch_of(d).length;
  const auto worker = [&](Int thread, Int threads) {
    transform_share<R, Rank>(d, call.direction, data, balanced_share(count, threads, thread));
    return status_ok;
  };
  return count == 1 ? worker(0, 1) : run_parallel(d.services->parallel_for, d.threads_used, worker);
}

template <class R, int Rank>
Int dft_small_commit(const BackendNode* node, Descriptor* descriptor) {
  Descriptor& d = *descriptor;
  if (!is_interleaved_complex(d) || rank_of(d) != Rank) return status_declined;
  if (!is_contiguous(d.norm_dims[0]) || !is_unscaled(d)) return status_declined;
  const Int n = d.norm_dims[0].length;
  if (std::ranges::count(d.norm_dims, n, &Dimension::length) != Rank) return status_declined;
  if (as_unsigned(n) > 16 && n != 32) return status_declined;
  // A later node can spread one large cube over the threads.
  if (Rank == 3 && n >= 16 && batch_of(d).length == 1 && d.threads_used > 1) return status_declined;

  take_over(node, d);
  limit_threads_to_items(d, batch_of(d).length);
  install<dft_small_compute<R, Rank>>(d);
  return status_ok;
}

}  // namespace

constinit const BackendNode dft_node_small_square_scmd{dft_small_commit<float, 2>, free_node<>};
constinit const BackendNode dft_node_small_square_dcmd{dft_small_commit<double, 2>, free_node<>};
constinit const BackendNode dft_node_small_cube_scmd{dft_small_commit<float, 3>, free_node<>};
constinit const BackendNode dft_node_small_cube_dcmd{dft_small_commit<double, 3>, free_node<>};

}  // namespace ryn::dft
