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

/// Returns the number of blocks. markers[J] is 0 while block column J has no block in the current block row, else 1
/// plus the block's position; the block columns met are listed in `bsr`, or in `met` when only counting, so that the
/// markers can be cleared at the end of the row. Counting, the positions are those within the row.
template <class T>
Index gather_blocks(Output output, Index m, Compressed<T> csr, BlockRows<T> bsr, Int* markers, Int* met) {
  const bool counting = output == Output::count;
  Index blocks = 0;
  for (const Index block_row : Range{0, ceil_div(m, bsr.order)}) {
    const Index first_block = blocks;
    const Index top = block_row * bsr.order;
    for (const Index r : Range{0, std::min(bsr.order, m - top)}) {
      for (const Index p : csr.line(top + r)) {
        const Index block_column = csr.index(p) / bsr.order;
        const Index c = csr.index(p) % bsr.order;
        if (markers[block_column] == 0) {
          const Index position = counting ? blocks - first_block : blocks;
          if (counting) met[position] = static_cast<Int>(block_column);
          if (!counting) bsr.set_index(position, block_column);
          if (output == Output::values) clear(bsr.order * bsr.order, bsr.block(position));
          markers[block_column] = static_cast<Int>(position + 1);
          ++blocks;
        }
        if (output == Output::values) bsr.value(markers[block_column] - 1, r, c) = csr.values[p];
      }
    }
    for (const Index p : Range{first_block, blocks}) markers[counting ? met[p - first_block] : bsr.index(p)] = 0;
    if (!counting) bsr.set_pointer(block_row + 1, blocks);
  }
  return blocks;
}

/// The scratch holds a marker for each block column, and when counting the list of those met after them. Its size
/// follows from the block rows (m - 1) / order + 1, which is 1 for an empty matrix.
template <class T>
Int csr_to_bsr(Job job, Index m, Compressed<T> csr, BlockRows<T> bsr) {
  constexpr Int bad_order = 1;
  constexpr Int bad_stride = 2;
  if (bsr.order <= 0) return bad_order;
  Output output = job.output() > 0 ? Output::values : Output::structure;
  if (job.output() == -1) output = Output::count;
  const Index block_columns = (m - 1) / bsr.order + 1;
  const WorkArray<Int> scratch(output == Output::count ? 2 * std::int64_t{block_columns} : block_columns);
  if (scratch.refused()) return no_memory;
  if (std::int64_t{bsr.order} * bsr.order > bsr.stride) return bad_stride;

  std::fill_n(scratch.data(), block_columns, 0);
  const Index blocks = gather_blocks(output, m, csr, bsr, scratch.data(), scratch.data() + block_columns);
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
