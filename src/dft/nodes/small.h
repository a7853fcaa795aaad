// What the nodes for unscaled squares and cubes with a side of at most 16, or of 32, have in common. They build
// nothing: codelets do all the work, and threads take whole transforms.
#pragma once

#include "common/vec.h"
#include "dft/codelets/columns.h"
#include "dft/nodes/child.h"
#include "dft/nodes/teams.h"
#include "qpo/codelets/codelets.h"

namespace ryn::dft {

template <class R, qpo::Kind K>
qpo::Codelet<R, K> row_codelet(Int n, Direction direction) {
  using Rows = qpo::Codelets<R, K>;
  return n == 32 ? Rows::qpo_fft_codelet_table.unscaled(qpo_direction(direction), 5)
                 : Rows::qpo_dft_codelet_table.unscaled(qpo_direction(direction), n - 1);
}

/// Transforms `count` adjacent columns of n points.
template <class T>
class SmallColumns {
 public:
  SmallColumns(Int n, Int count, Direction direction) : count_(count) {
    const auto& tables = *by_precision<T>(&dft_column_tables_c, &dft_column_tables_z);
    full_ = tables.full[direction][n - 1];
    remainder_ = tables.remainder[direction][n - 1];
  }

  void operator()(const T* from, Int from_stride, T* to, Int to_stride) const {
    Int k = 0;
    for (; k + lanes_of<T> <= count_; k += lanes_of<T>) full_(from + k, from_stride, to + k, to_stride);
    if (k < count_) remainder_(from + k, from_stride, to + k, to_stride, count_ - k);
  }

  void operator()(T* data, Int stride) const { (*this)(data, stride, data, stride); }

 private:
  Int count_;
  ColumnCodelet<T> full_;
  RemainderCodelet<T> remainder_;
};

/// Does some transforms of the batch.
using SmallBody = void (*)(const Descriptor&, const Call&, Share transforms);

template <SmallBody Body>
Int dft_small_compute(const Descriptor& d, const Call& call) {
  const Int count = batch_of(d).length;
  const auto worker = [&](Int thread, Int threads) {
    Body(d, call, balanced_share(count, threads, thread));
    return status_ok;
  };
  return count == 1 ? worker(0, 1) : run_parallel(d.services->parallel_for, d.threads_used, worker);
}

/// The commit, but for the tests of domain and storage.
template <SmallBody Body>
Int dft_small_commit(const BackendNode* node, Descriptor& d, Int rank) {
  if (rank_of(d) != rank || !is_contiguous(d.norm_dims[0]) || !is_unscaled(d)) return status_declined;
  const Int n = d.norm_dims[0].length;
  if (std::ranges::count(d.norm_dims, n, &Dimension::length) != rank) return status_declined;
  if (as_unsigned(n) > 16 && n != 32) return status_declined;
  // A later node can spread one large cube over the threads.
  if (rank == 3 && n >= 16 && batch_of(d).length == 1 && d.threads_used > 1) return status_declined;

  take_over(node, d);
  limit_threads_to_items(d, batch_of(d).length);
  install<dft_small_compute<Body>>(d);
  return status_ok;
}

}  // namespace ryn::dft
