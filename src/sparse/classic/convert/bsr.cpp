// Converts between CSR and block rows. The blocks of a block row stand in the order in which they are first met.
#include "ryn/spblas/convert.h"
#include "sparse/classic/compressed.h"
#include "sparse/classic/convert/job.h"
#include "sparse/classic/dense_vector.h"

namespace ryn::classic {
namespace {

template <class T>
struct BlockRows : Compressed<T> {
  Index order;
  Index stride;

  T* block(Index position) const { return this->values + position * stride; }

  /// Zero-based blocks are stored by rows, the others by columns.
  T& value(Index position, Index r, Index c) const {
    return block(position)[this->base == 0 ? r * order + c : c * order + r];
  }
};

enum class Output { count, structure, values };

/// Returns the number of blocks. latest[J] is the position of the last block made in block column J, or -1; it belongs
/// to the current block row only if it is not before that row's first.
template <class T>
Index gather_blocks(Output output, Index m, Compressed<T> csr, BlockRows<T> bsr, Int* latest) {
  Index blocks = 0;
  for (const Index block_row : Range{0, ceil_div(m, bsr.order)}) {
    const Index first_block = blocks;
    const Index top = block_row * bsr.order;
    for (const Index r : Range{0, std::min(bsr.order, m - top)}) {
      for (const Index p : csr.line(top + r)) {
        const Index block_column = csr.index(p) / bsr.order;
        const Index c = csr.index(p) % bsr.order;
        if (latest[block_column] < first_block) {
          if (output != Output::count) bsr.set_index(blocks, block_column);
          if (output == Output::values) clear(bsr.order * bsr.order, bsr.block(blocks));
          latest[block_column] = static_cast<Int>(blocks++);
        }
        if (output == Output::values) bsr.value(latest[block_column], r, c) = csr.values[p];
      }
    }
    if (output != Output::count) bsr.set_pointer(block_row + 1, blocks);
  }
  return blocks;
}

template <class T>
Int csr_to_bsr(Job job, Index m, Compressed<T> csr, BlockRows<T> bsr) {
  constexpr Int bad_order = 1;
  constexpr Int bad_stride = 2;
  if (bsr.order <= 0) return bad_order;
  const Index block_columns = ceil_div(m, bsr.order);
  const WorkArray<Int> latest(block_columns);
  if (latest.refused()) return no_memory;
  if (std::int64_t{bsr.order} * bsr.order > bsr.stride) return bad_stride;

  Output output = job.output() > 0 ? Output::values : Output::structure;
  if (job.output() == -1) output = Output::count;
  std::fill_n(latest.data(), block_columns, -1);
  const Index blocks = gather_blocks(output, m, csr, bsr, latest.data());
  bsr.pointers[0] = output == Output::count ? static_cast<Int>(blocks) : bsr.base;
  return 0;
}

template <class T>
Int bsr_to_csr(Job job, Index block_rows, BlockRows<T> bsr, Compressed<T> csr) {
  const bool drop_zeros = job.selection() == 1;
  const bool with_values = job.output() != 0;
  const Range in_block{0, bsr.order};
  Index count = 0;
  csr.set_pointer(0, 0);
  for (const Index block_row : Range{0, block_rows}) {
    for (const Index r : in_block) {
      for (const Index p : bsr.line(block_row)) {
        for (const Index c : in_block) {
          if (drop_zeros && is_zero(bsr.value(p, r, c))) continue;
          if (with_values) csr.values[count] = bsr.value(p, r, c);
          csr.set_index(count++, bsr.index(p) * bsr.order + c);
        }
      }
      csr.set_pointer(block_row * bsr.order + r + 1, count);
    }
  }
  return 0;
}

template <class T>
Int convert(Job job, Index m, Compressed<T> csr, BlockRows<T> bsr) {
  return job.from_csr() ? csr_to_bsr(job, m, csr, bsr) : bsr_to_csr(job, m, bsr, csr);
}

}  // namespace
}  // namespace ryn::classic

namespace ryn {

#define RYN_ENTRY(name, T)                                                                                            \
  RYN_API void name(const Int* job, const Int* m, const Int* order, const Int* block_stride, T* csr_values,           \
                    Int* csr_columns, Int* csr_pointers, T* bsr_values, Int* bsr_columns, Int* bsr_pointers,          \
                    Int* info) {                                                                                      \
    const classic::Job task{job};                                                                                     \
    *info = classic::convert<T>(task, std::max(*m, 0), {csr_values, csr_columns, csr_pointers, task.csr_base()},      \
                                {{bsr_values, bsr_columns, bsr_pointers, task.other_base()}, *order, *block_stride}); \
  }
RYN_ENTRY(ryn_spblas_avx_ryn_scsrbsr, float)
RYN_ENTRY(ryn_spblas_avx_ryn_dcsrbsr, double)
RYN_ENTRY(ryn_spblas_avx_ryn_ccsrbsr, ComplexF)
RYN_ENTRY(ryn_spblas_avx_ryn_zcsrbsr, ComplexD)
#undef RYN_ENTRY

}  // namespace ryn
