// The sparse matrix handle of the inspector-executor layer and the records that hang from it. The core reads and writes
// them in place, so every word is part of the interface; the layouts are asserted for the 32-bit build, where a word
// that holds an address is 4 bytes.
#pragma once

#include <cstddef>
#include <type_traits>

#include "common/scalar.h"
#include "sparse/ie/codes.h"
#include "sparse/ie/records.h"

namespace ryn::sparse {

/// Any option of the interface as the integer that crosses it.
template <class Option>
requires std::is_enum_v<Option>
constexpr Int code_of(Option value) { return static_cast<Int>(value); }

/// Every record of the layer comes from ryn_serv_malloc with this alignment.
inline constexpr Int record_alignment = 4096;

enum class DataType : Int { d = 0, s = 1, z = 2, c = 3 };
enum class Format : Int { coo = 0, csr = 1, csc = 2, bsr = 3 };
enum class MemoryHint : Int { no_copies = 80, copies = 81 };

/// The stages of a product with a sparse result.
enum class Request : Int {
  whole = 90,
  count = 91,
  finish = 92,
  structure = 93,
  finish_structure = 94,
};

/// The data type code of an element type.
template <class T>
inline constexpr DataType data_type_of = by_type<T>(DataType::s, DataType::d, DataType::c, DataType::z);

/// A CSR, CSC or BSR matrix. CSC stores columns where CSR stores rows; BSR stores blocks of block_size².
struct MatrixStore {
  Int reserved;
  Int rows;
  Int columns;
  Int entries;  ///< The last row end minus the base; -1 for a product that came without a row pointer.
  Int base;
  Int block_size;
  Int block_layout;   ///< 0 for blocks stored by rows, 1 by columns.
  Int block_pairing;  ///< base ^ block_layout.
  Int owns_arrays;    ///< 1 when releasing the store frees the four arrays.
  Int three_arrays;   ///< 1 when row_end is row_start + 1.
  Int* row_start;
  Int* row_end;
  Int* col_index;
  void* values;
  void* internal;  ///< Always owned; for complex data the conjugated values.
  StoreAuxiliary* auxiliary;
  struct OptimisationRecord* optimisation;
};
static_assert(!is_32_bit || (sizeof(MatrixStore) == 17 * 4 && offsetof(MatrixStore, row_start) == 10 * 4 &&
                             offsetof(MatrixStore, optimisation) == 16 * 4));

struct CooStore {
  Int rows;
  Int columns;
  Int entries;
  Int base;
  Int owns_arrays;
  Int* row_index;
  Int* col_index;
  void* values;
};
static_assert(!is_32_bit || (sizeof(CooStore) == 8 * 4 && offsetof(CooStore, values) == 7 * 4));

/// Slots 0 and 1 of an optimisation record.
struct AnalysisArrays {
  Int reserved_0;
  void* arrays_1[2];
  Int reserved_3[3];
  void* array_6;
  Int reserved_7;
  void* arrays_8[2];
};
static_assert(!is_32_bit || (sizeof(AnalysisArrays) == 10 * 4 && offsetof(AnalysisArrays, arrays_8) == 8 * 4));

/// Slot 4: arrays that depend on the pattern alone, rebuilt from new values when `refresh` is set.
struct PatternArrays {
  Int reserved[2];
  void* arrays[4];
  Int refresh;
};
static_assert(!is_32_bit || (sizeof(PatternArrays) == 7 * 4 && offsetof(PatternArrays, refresh) == 6 * 4));

/// Slots 8 and 9.
struct ValueArrays {
  Int reserved[2];
  void* arrays[5];
};
static_assert(!is_32_bit || sizeof(ValueArrays) == 7 * 4);

/// What the core's analysis builds for one store. Every slot starts null.
struct OptimisationRecord {
  AnalysisArrays* analysis[2];
  SymgsSchedule* dense;
  BsrFusedSolve* fused;
  PatternArrays* pattern;
  void* arrays[3];
  ValueArrays* values[2];
};
static_assert(!is_32_bit || (sizeof(OptimisationRecord) == 10 * 4 && offsetof(OptimisationRecord, pattern) == 4 * 4 &&
                             offsetof(OptimisationRecord, values) == 8 * 4));

struct OperationHint;
struct Handle;

/// Three arrays that an analysis may leave for optimize to free.
struct InspectorArrays {
  void* arrays[3];
};

struct InspectorWork {
  InspectorArrays* arrays;
  Int reserved;
};
static_assert(!is_32_bit || sizeof(InspectorWork) == 2 * 4);

/// The core's analysis for one kind of operation; 0 on success.
using AnalysisRoutine = Int (*)(Handle* handle, OperationHint* hint, InspectorWork* work);

/// An operation the caller announced.
struct OperationHint {
  Int operation;
  Int type;
  Int fill;
  Int diag;
  Int expected_calls;
  Int dense_layout;   ///< mm and sm; else 0.
  Int dense_columns;  ///< mm and sm; else 0.
  AnalysisRoutine routine;
  Int accepted;  ///< Set by the analysis when it keeps what it built.
  Int reserved_9;
  Int done;  ///< Set by optimize after the hint's turn.
  OperationHint* pending_link;
  OperationHint* analysed_link;
  OperationHint** list_head;  ///< The handle's head of this kind's analysed list.
  Int reserved_14[4];
};
static_assert(!is_32_bit || (sizeof(OperationHint) == 18 * 4 && offsetof(OperationHint, list_head) == 13 * 4));

/// The core's QR state. Only the words that hold arrays, and word 53, are known here.
struct QrState {
  Int reserved_0[27];
  void* arrays_27[2];
  Int reserved_29[2];
  void* arrays_31[2];
  Int reserved_33[3];
  void* array_36;
  Int reserved_37[2];
  void* arrays_39[14];
  Int no_pivoting;  ///< Set to 1 by a QR hint of 0.
  void* arrays_54[2];
  Int reserved_56[4];
  void* arrays_60[2];
  Int reserved_62[2];
  void* single_arrays[2];  ///< Of single precision data.
  void* double_arrays[2];  ///< Of double precision data.
};
static_assert(!is_32_bit || (sizeof(QrState) == 68 * 4 && offsetof(QrState, no_pivoting) == 53 * 4 &&
                             offsetof(QrState, double_arrays) == 66 * 4));

/// The analysed lists, in the order of their heads in the handle.
enum class HintKind : Int { sv, sm, mv, dotmv, mm, symgs, lu_smoother };
inline constexpr int hint_kinds = 7;

struct Handle {
  Int data_type;
  Int format;
  Int base;
  Int memory_hint;
  Int inherited;
  Int rows;
  Int columns;
  Int state;          ///< 4 once optimized.
  Int block_pairing;  ///< Of a BSR matrix, its store's; else 0.
  void* primary;      ///< A MatrixStore, or for COO a CooStore.
  MatrixStore* transposed;
  MatrixStore* derived[2];
  Int reserved_13;
  OperationHint* pending;
  OperationHint* analysed[hint_kinds];
  QrState* qr;

  MatrixStore* store() const { return static_cast<MatrixStore*>(primary); }
  CooStore* coo() const { return static_cast<CooStore*>(primary); }
};
static_assert(!is_32_bit || (sizeof(Handle) == 23 * 4 && offsetof(Handle, primary) == 9 * 4 &&
                             offsetof(Handle, pending) == 14 * 4 && offsetof(Handle, qr) == 22 * 4));

inline constexpr Int optimized_state = 4;

/// The element size of a data type code, or 0 for one outside 0..3.
constexpr Int element_bytes(Int data_type) {
  constexpr Int sizes[] = {8, 4, 16, 8};
  return data_type >= 0 && data_type <= 3 ? sizes[data_type] : 0;
}

/// Calls f with a value of the element type of a data type code, which must lie in 0..3.
template <class F>
decltype(auto) with_element_type(Int data_type, F f) {
  switch (DataType{data_type}) {
    case DataType::d: return f(double{});
    case DataType::s: return f(float{});
    case DataType::z: return f(ComplexD{});
    default: return f(ComplexF{});
  }
}

}  // namespace ryn::sparse
