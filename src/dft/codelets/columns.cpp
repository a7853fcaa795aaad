// The column codelets, full and remainder, of both precisions.
#include "dft/codelets/columns.h"

#include "dft/codelets/stages.h"
#include "dft/networks/program.h"
#include "dft/networks/rows.h"

namespace ryn::dft {
namespace {

constexpr int longest = 32;

template <class T, int Columns, int Length>
[[gnu::noinline]] void transform(const T* src, Int src_stride, T* dst, Int dst_stride, Direction direction) {
  run<program<column_network, Length, column_constants>>(InterleavedRows<RealOf<T>, Columns>(
      direction, as_reals(src), Index{2} * src_stride, as_reals(dst), Index{2} * dst_stride));
}

/// A column pair in double precision, four columns in single.
template <class T, int Length, Direction D>
void dft_column(const T* src, Int src_stride, T* dst, Int dst_stride) {
  transform<T, lanes_of<T>, Length>(src, src_stride, dst, dst_stride, D);
}

template <class T, int Length, Direction D>
void dft_colrem(const T* src, Int src_stride, T* dst, Int dst_stride, Int columns) {
  with_columns<RealOf<T>, lanes_of<T>>(
      columns, [=](auto count) { transform<T, count, Length>(src, src_stride, dst, dst_stride, D); });
}

template <class T>
constexpr ColumnCodeletTables<T> column_tables() {
  ColumnCodeletTables<T> tables{};
  const auto enter = [&](auto length) {
    constexpr Direction forward = Direction::forward;
    constexpr Direction backward = length <= 2 ? forward : Direction::backward;
    tables.full.forward[length - 1] = dft_column<T, length, forward>;
    tables.full.backward[length - 1] = dft_column<T, length, backward>;
    tables.remainder.forward[length - 1] = dft_colrem<T, length, forward>;
    tables.remainder.backward[length - 1] = dft_colrem<T, length, backward>;
  };
  unrolled<16>([&](auto slot) { enter(constant<slot + 1>); });
  enter(constant<longest>);
  return tables;
}

}  // namespace

constinit const ColumnCodeletTables<ComplexF> dft_column_tables_c = column_tables<ComplexF>();
constinit const ColumnCodeletTables<ComplexD> dft_column_tables_z = column_tables<ComplexD>();

}  // namespace ryn::dft
