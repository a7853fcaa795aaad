// The column codelets of the small square and cube transforms: unscaled transforms of length 1 to 16 or 32 down
// adjacent columns of complex numbers.
//
// Strides count complex elements. Nothing but the columns is read or written, nothing needs to be aligned, and all
// input is read before any output is written. A column has the same bits whichever codelet transforms it.
#pragma once

#include <array>

#include "dft/networks/direction.h"
#include "ryn/types.h"

namespace ryn::dft {

/// Transforms as many columns as fill a vector: four of ComplexF, two of ComplexD.
template <class T>
using ColumnCodelet = void (*)(const T* src, Int src_stride, T* dst, Int dst_stride);

/// Transforms `columns` columns. Any count but 1 to 3 (ComplexF) or 1 (ComplexD) means a full vector of them.
template <class T>
using RemainderCodelet = void (*)(const T* src, Int src_stride, T* dst, Int dst_stride, Int columns);

/// Length n is in slot n - 1; the slots of 17 to 31 are null. The lengths 1 and 2 serve both directions.
template <class T>
struct ColumnCodeletTables {
  ByDirection<std::array<ColumnCodelet<T>, 32>> full;
  ByDirection<std::array<RemainderCodelet<T>, 32>> remainder;
};

extern const ColumnCodeletTables<ComplexF> dft_column_tables_c;
extern const ColumnCodeletTables<ComplexD> dft_column_tables_z;

}  // namespace ryn::dft
