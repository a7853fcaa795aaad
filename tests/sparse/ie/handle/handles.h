// Dense matrices of small integers, the arrays of their sparse formats, and handles built on them through the library.
#pragma once

#include <optional>
#include <vector>

#include "common/scalar.h"
#include "ryn/sparse_handle.h"
#include "sparse/ie/handle/handle.h"
#include "support/testing.h"

namespace ryn::test {

using sparse::Handle;
using sparse::MatrixStore;

// Provides the reference side of the handle tests: dense grids, their compressed arrays, and
// handles created on those arrays. A random grid goes into Matrix, which builds Arrays from it and
// passes their addresses to a constructor of the library; dense_of walks a store back into a grid
// that can be compared exactly. Since a handle refers to the vectors without copying them, Arrays
// must stay alive and unresized as long as the handle is in use, and Matrix ties the two lifetimes
// together.
constexpr Int csr = 1;
constexpr Int csc = 2;
constexpr Int bsr = 3;
constexpr Int coo = 0;

template <class T>
struct Grid {
  Int rows;
  Int columns;
  // Initialised from the two members above, so they must stay declared first; Grid{rows, columns}
  // then starts with all elements zero.
  std::vector<T> a = std::vector<T>(static_cast<std::size_t>(rows) * columns);

  T& operator()(Int i, Int j) { return a[static_cast<std::size_t>(i) * columns + j]; }
  T operator()(Int i, Int j) const { return a[static_cast<std::size_t>(i) * columns + j]; }

  // Compares the shape as well as the elements, and without tolerance, which suits the small
  // integers used here.
  friend bool operator==(const Grid&, const Grid&) = default;
};

/// About a third of the blocks of `size` nonzero, the first always.
template <class T>
Grid<T> random_dense(Random& random, Int rows, Int columns, Int size = 1) {
  Grid<T> m{rows, columns};
  // Both dimensions must be multiples of size, because a block is filled whole: with 5 rows and
  // blocks of 2, the block at row 4 would reach row 5.
  for (Int i = 0; i < rows; i += size) {
    for (Int j = 0; j < columns; j += size) {
      if (random.integer(0, 2) != 0 && i + j != 0) continue;
      for (Int r = i; r < i + size; ++r) {
        // The leading element of a chosen block is one, so that the block cannot come out as all
        // zeros and be left out of the sparse arrays.
        for (Int q = j; q < j + size; ++q) m(r, q) = r == i && q == j ? one<T> : random.small<T>();
      }
    }
  }
  return m;
}

template <class T>
Grid<T> transposed(const Grid<T>& m, bool conjugated = false) {
  Grid<T> t{m.columns, m.rows};
  for (Int i = 0; i < m.rows; ++i) {
    for (Int j = 0; j < m.columns; ++j) t(j, i) = conjugated ? conj(m(i, j)) : m(i, j);
  }
  return t;
}

/// op(m) for an operation code.
template <class T>
Grid<T> op_of(const Grid<T>& m, Int op) {
  // 10 leaves the matrix as it is, 12 transposes and conjugates, and any other code is taken as a
  // plain transposition.
  return op == 10 ? m : transposed(m, op == 12);
}

template <class T>
Grid<T> product(const Grid<T>& x, const Grid<T>& y) {
  // The sum builds up on the zeros of a new grid; x must have as many columns as y has rows.
  Grid<T> c{x.rows, y.columns};
  for (Int i = 0; i < x.rows; ++i) {
    for (Int k = 0; k < x.columns; ++k) {
      for (Int j = 0; j < y.columns; ++j) c(i, j) += x(i, k) * y(k, j);
    }
  }
  return c;
}

/// The arrays of a compressed format: CSR, CSC (columns for rows) or BSR of square blocks.
template <class T>
struct Arrays {
  Int format;
  Int base;
  // Lines are what the starts run over, rows or, for CSC, columns; both counts are in blocks for
  // BSR.
  Int lines = 0;
  Int others = 0;
  Int size = 1;
  Int layout = 101;
  std::vector<Int> starts;
  std::vector<Int> ends;
  std::vector<Int> index;
  std::vector<T> values;

  /// With separate ends unless `three`. Rows of blocks are taken where any element of the block is nonzero.
  Arrays(const Grid<T>& m, Int format_, Int base_, bool three = true, Int size_ = 1, Int layout_ = 101)
      : format(format_), base(base_), size(size_), layout(layout_) {
    // CSC is built as the CSR arrays of the transposed matrix, so one loop serves all formats.
    const Grid<T> lines_first = format == csc ? transposed(m) : m;
    lines = lines_first.rows / size;
    others = lines_first.columns / size;
    for (Int i = 0; i < lines; ++i) {
      starts.push_back(static_cast<Int>(index.size()) + base);
      for (Int j = 0; j < others; ++j) {
        bool used = false;
        for (Int e = 0; e < size * size; ++e)
          used = used || !is_zero(lines_first(i * size + e / size, j * size + e % size));
        if (!used) continue;
        index.push_back(j + base);
        for (Int e = 0; e < size * size; ++e) {
          // Element 1 of a 2x2 block is at row 0, column 1 in layout 101, and at row 1, column 0
          // in any other.
          const Int r = layout == 101 ? e / size : e % size;
          const Int q = layout == 101 ? e % size : e / size;
          values.push_back(lines_first(i * size + r, j * size + q));
        }
      }
      ends.push_back(static_cast<Int>(index.size()) + base);
    }
    // The extra last start marks the three-array form. Two lines with 1 and 2 entries in base 1
    // give starts 1, 2, 4; without it they are 1, 2, and the ends 2, 4 are needed.
    if (three) starts.push_back(static_cast<Int>(index.size()) + base);
  }

  // The lengths tell the form: one start more than there are ends means that the ends can be read
  // from starts + 1.
  Int* row_ends() { return starts.size() > ends.size() ? starts.data() + 1 : ends.data(); }
};

template <class T>
Int create(Handle** h, Arrays<T>& x, Int rows, Int columns) {
  // Rows and columns arrive in points and are divided by the block size for BSR alone. Formats
  // other than CSR and CSC, COO among them, end up in that branch.
  Int* ends = x.row_ends();
  T* values = x.values.data();
  switch (x.format) {
    case csr:
      return by_type<T>(ryn_sparse_s_create_csr_i4_avx, ryn_sparse_d_create_csr_i4_avx, ryn_sparse_c_create_csr_i4_avx,
                        ryn_sparse_z_create_csr_i4_avx)(h, x.base, rows, columns, x.starts.data(), ends, x.index.data(),
                                                        values);
    case csc:
      return by_type<T>(ryn_sparse_s_create_csc_i4_avx, ryn_sparse_d_create_csc_i4_avx, ryn_sparse_c_create_csc_i4_avx,
                        ryn_sparse_z_create_csc_i4_avx)(h, x.base, rows, columns, x.starts.data(), ends, x.index.data(),
                                                        values);
    default:
      return by_type<T>(ryn_sparse_s_create_bsr_i4_avx, ryn_sparse_d_create_bsr_i4_avx, ryn_sparse_c_create_bsr_i4_avx,
                        ryn_sparse_z_create_bsr_i4_avx)(h, x.base, x.layout, rows / x.size, columns / x.size, x.size,
                                                        x.starts.data(), ends, x.index.data(), values);
  }
}

/// A handle that owns nothing but the library's records, on arrays that it keeps alive.
template <class T>
struct Matrix {
  // The order of these members matters: the arrays are built from dense, after the argument has
  // been moved into it.
  Grid<T> dense;
  Arrays<T> arrays;
  Handle* handle = nullptr;

  Matrix(Grid<T> m, Int format, Int base, bool three = true, Int size = 1, Int layout = 101)
      : dense(std::move(m)), arrays(dense, format, base, three, size, layout) {
    EXPECT_EQ(create(&handle, arrays, dense.rows, dense.columns), 0);
  }
  // Two objects with the same handle would destroy it twice.
  Matrix(const Matrix&) = delete;
  // Expects success, so a test that alters the data type has to restore it first. The handle goes
  // before the vectors it refers to.
  ~Matrix() { EXPECT_EQ(ryn_sparse_destroy_i4_avx(handle), 0); }

  MatrixStore* store() const { return handle->store(); }
};

/// The matrix that a store holds, in points; a CSC store as the matrix it stands for.
template <class T>
Grid<T> dense_of(const MatrixStore& s, Int format, const T* values = nullptr) {
  const Int b = s.block_size;
  Grid<T> m{s.rows * b, s.columns * b};
  // Other values can be laid over the same structure; without them the store's own are used, and T
  // must then be their actual type.
  if (values == nullptr) values = static_cast<const T*>(s.values);
  const Int lines = format == csc ? s.columns : s.rows;
  for (Int i = 0; i < lines; ++i) {
    // Reading both row_start and row_end makes this work for separate ends as well as for three
    // arrays.
    for (Int k = s.row_start[i] - s.base; k < s.row_end[i] - s.base; ++k) {
      for (Int e = 0; e < b * b; ++e) {
        const Int r = i * b + (s.block_layout == 0 ? e / b : e % b);
        // In base 1 with blocks of 2, a column index of 2 starts at point (2 - 1) * 2 = 2. Entries
        // that meet at one place are added up.
        const Int q = (s.col_index[k] - s.base) * b + (s.block_layout == 0 ? e % b : e / b);
        (format == csc ? m(q, r) : m(r, q)) += values[std::size_t(k) * b * b + e];
      }
    }
  }
  return m;
}

template <class T>
Grid<T> dense_of(const Handle* h) {
  // Goes through the compressed store, so it does not serve COO handles, whose store is reached by
  // coo().
  return dense_of<T>(*h->store(), h->format);
}

/// The upper triangle, whole blocks of `size` on the diagonal included.
template <class T>
Grid<T> upper(Grid<T> m, Int size = 1) {
  for (Int i = 0; i < m.rows; ++i) {
    for (Int j = 0; j < m.columns; ++j) {
      // With size 2, element (1, 0) stays, as both indices fall in block 0, while (2, 1) is
      // cleared because 0 < 1.
      if (j / size < i / size) m(i, j) = T{};
    }
  }
  return m;
}

// GoogleTest uses this operator to print both grids when a comparison fails.
template <class T>
std::ostream& operator<<(std::ostream& out, const Grid<T>& m) {
  out << m.rows << "x" << m.columns << ":";
  for (const T& x : m.a) out << ' ' << real_part(x) << (is_complex<T> ? "," : "") << (is_complex<T> ? imag_part(x) : 0);
  return out;
}

}  // namespace ryn::test
