// Building, copying and simplifying lists of dimensions.
#include "dft/core/dimensions.h"

#include <algorithm>
#include <utility>

#include "dft/core/memory.h"
#include "frame/core/services.h"

namespace ryn::dft {
namespace {

/// A new array. In measure mode it is only counted, and `kept` stands in for it.
Dimension* obtain_records(Int count, const AllocationContext* context, Dimension* kept) {
  // A size that overflows gives null before anything is counted or allocated, and the callers
  // report it as lack of memory.
  const CheckedSize bytes = bytes_of<Dimension>(count);
  if (bytes.overflowed()) return nullptr;
  Arena* const arena = service_arg_of(context);
  if (!is_measuring(context))
    return static_cast<Dimension*>(dft_memory.allocate(bytes.value(), record_alignment, arena));
  // Without an arena nothing is counted. The callers write into `kept` afterwards, so it must have
  // room for `count` records.
  if (arena != nullptr) reserve(bytes.value(), record_alignment, arena);
  return kept;
}

// Closes the gap without shrinking the array. With 5 records and position 2, `room` spans 3
// records and 2 are moved; for the last position none are.
void remove_record(DimensionList& list, Int position) {
  const std::size_t room = (list.record_count - position) * sizeof(Dimension);
  ryn_serv_memmove_s(list.records + position, room, list.records + position + 1, room - sizeof(Dimension));
  --list.record_count;
}

// An inner length of 4 with stride 2 continues into an outer stride of 8. Input and output must
// both fit.
bool continues(const Dimension& inner, const Dimension& outer) {
  return wrapping_product(inner.length, inner.in_stride) == outer.in_stride &&
         wrapping_product(inner.length, inner.out_stride) == outer.out_stride;
}

}  // namespace

Int dft_init_dims(DimensionList& list, Int count, const AllocationContext* context) {
  list = {count, obtain_records(count, context, list.records)};
  return list.records != nullptr ? status_ok : status_no_memory;
}

void dft_free_dims(DimensionList& list) {
  // The count stays as it was; only the pointer is cleared, which makes a second call harmless.
  if (list.records != nullptr) dft_memory.free(std::exchange(list.records, nullptr));
}

Int dft_copy_dims(DimensionList& to, const DimensionList& from, OutputStrides strides,
                  const AllocationContext* context) {
  // The count doubles as the known capacity, so an array that is large enough is reused.
  if (from.record_count > to.record_count) {
    if (is_measuring(context)) to.record_count = from.record_count;
    Dimension* const records = obtain_records(from.record_count, context, to.records);
    if (records == nullptr) return status_no_memory;
    // Freed only once the new array is there, so a failure leaves the list usable. When measuring,
    // both pointers are the same, and nothing may be freed.
    if (records != to.records) dft_free_dims(to);
    to.records = records;
  }
  to.record_count = from.record_count;
  std::ranges::transform(from, to.begin(), [=](Dimension record) {
    if (strides == OutputStrides::from_input) record.out_stride = record.in_stride;
    return record;
  });
  return status_ok;
}

// Only input strides decide. dft_merge_contiguous_dims needs this order, as it compares neighbours
// with the inner one first.
void dft_sort_dims_by_stride(DimensionList& list) {
  for (Int i = 0; i < list.record_count; ++i) {
    for (Int j = i + 1; j < list.record_count; ++j) {
      if (list[i].in_stride > list[j].in_stride) std::swap(list[i], list[j]);
    }
  }
}

void dft_drop_unit_dims(DimensionList& list) {
  // Going backwards, a removal shifts only records already seen. One record always stays: lengths
  // 1, 1, 1 leave the first.
  for (Int i = list.record_count - 1; i >= 0 && list.record_count > 1; --i) {
    if (list[i].length == 1) remove_record(list, i);
  }
}

void dft_merge_contiguous_dims(DimensionList& list) {
  for (Int j = list.record_count - 1; j >= 1; --j) {
    if (!continues(list[j - 1], list[j])) continue;
    list[j - 1].length = wrapping_product(list[j - 1].length, list[j].length);
    remove_record(list, j);
    // The longer record may now continue into its other neighbour, so the search restarts at the
    // end. Lengths 2, 3, 4 with strides 1, 2, 6 become 2, 12 and then 24.
    j = list.record_count;
  }
}

Int dft_concat_dims(DimensionList& to, const DimensionList& first, const DimensionList& second,
                    const AllocationContext* context) {
  const Int count = first.record_count + second.record_count;
  if (count > to.record_count) {
    // The old array goes before the sources are read, so neither of them may be `to` when it has
    // to grow.
    dft_free_dims(to);
    if (const Int status = dft_init_dims(to, count, context)) return status;
  }
  to.record_count = count;
  std::ranges::copy(second, std::ranges::copy(first, to.begin()).out);
  return status_ok;
}

}  // namespace ryn::dft
