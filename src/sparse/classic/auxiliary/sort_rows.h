// The sort of CSR rows by column, for the converters, sums and products.
#pragma once

#include "sparse/classic/range.h"

namespace ryn::classic {

/// The pointers count from 0 if the rows begin at row 0 and its pointer is 0, and otherwise from 1.
template <class T>
void sort_rows(Range rows, const Int* pointers, Int* columns, T* values);

}  // namespace ryn::classic
