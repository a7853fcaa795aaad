// Building the single-precision radix-2 table.
#include "dft/radix2/table.h"

#include <numbers>

#include "dft/radix2/groups.h"
#include "frame/core/libm.h"
#include "ryn/dft_radix2.h"

namespace ryn::dft {
namespace {

using namespace radix2;

/// Calls store(k, w^k) for the first quarter of the n-th roots of unity. The angle grows by repeated addition and is
/// rounded to single precision, which decides the last bits of the table.
template <class Store>
void for_each_root(Index n, Store store) {
  const double step = 2 * std::numbers::pi / static_cast<double>(n);
  double angle = 0;
  store(0, ComplexF{1, 0});
  for (Index k = 1; k < n / 4; ++k) {
    angle += step;
    store(k, ComplexF{ryn_serv_libm_cosf(static_cast<float>(angle)), -ryn_serv_libm_sinf(static_cast<float>(angle))});
  }
}

void write_stage_twiddles(float* table, int order) {
  for (Index n = 1 << order; n > 1 << in_cache_order; table += n / 2, n /= 2) {
    for_each_root(n, [=](Index k, ComplexF w) {
      table[Working::place<float>(k)] = w.re;
      table[Working::place<float>(k) + group_points<float>] = w.im;
    });
  }
}

/// The values tau(2k) are put at the start, and expanded to triples from the far end, so that none is lost too soon.
void write_triples(std::byte* table, int order) {
  auto* const values = reinterpret_cast<ComplexF*>(table);
  for_each_root(1 << order, [=](Index k, ComplexF w) { values[reverse_bits(k, order - 2)] = w; });
  for (Index k = (1 << order) / 4 - 1; k >= 0; --k) {
    const ComplexF a = k % 2 == 0 ? values[k / 2] : turn<Direction::forward>(values[k / 2]);
    const ComplexF b = values[k];
    values[3 * k] = a;
    values[3 * k + 1] = b;
    values[3 * k + 2] = a * b;
  }
}

void write_indexed_twiddles(std::byte* table, int order) {
  write_triples(table, order);
  const auto* const triples = reinterpret_cast<const TwiddleTriple<float>*>(table);
  TwiddlePair<float>* const pairs = group_twiddles<float>(table, order);
  for (Index k = 1; k < 1 << (order - in_cache_order); ++k) pairs[k] = {triples[k].a, triples[k].b};

  const auto four_times = [](float x) { return TwiddlePair<float>{{x, x}, {x, x}}; };
  pairs[0] = pairs[-4] = four_times(triples[1].b.re);
  pairs[-3] = four_times(triples[2].b.re);
  pairs[-2] = four_times(triples[2].b.im);
}

/// A list of indices: a zero, the number of its entries, and their words. Returns its end.
template <class Entry>
Int* write_list(Int* list, Index begin, Index end, Entry entry) {
  Int* word = list + 2;
  list[0] = list[1] = 0;
  for (Index i = begin; i < end; ++i) {
    const Int* const before = word;
    entry(i, [&](Index value) { *word++ = static_cast<Int>(value); });
    if (word != before) ++list[1];
  }
  return word;
}

/// The lists by which the core may permute. An index is split into its two top bits, its middle and its two low bits.
void write_bitrev_lists(Int* lists, int order) {
  const Index n = 1 << order;
  const auto exchanges = [](int bits, bool with_fixed_points) {
    return [=](Index i, auto put) {
      const Index partner = reverse_bits(i, bits);
      if (i > partner || (i == partner && !with_fixed_points)) return;
      put(i);
      put(partner);
    };
  };
  if (order >= lowest_staged_order) {
    write_list(lists, 0, n / 16, exchanges(order - 4, true));
    return;
  }
  Int* next = write_list(lists, 0, n / 16, [=](Index i, auto put) { put(reverse_bits(i, order - 2)); }) + n / 8;
  next = write_list(next, 0, n / 16, [=](Index i, auto put) {
    if (i < reverse_bits(i, order - 4)) put(i);
  });
  write_list(next, n / 4 * 3, n, exchanges(order, false));
}

void dft_r2_table_build_c(int order, void* block) {
  static_cast<float*>(block)[0] = static_cast<float>(1 << order);
  static_cast<float*>(block)[1] = 0;
  if (order <= 1) return;
  void* const table = twiddle_base(block);
  if (order == 3) static_cast<float*>(table)[place_of_root_half] = ryn_serv_libm_cosf(std::numbers::pi_v<float> / 4);
  if (order >= lowest_indexed_order) {
    write_indexed_twiddles(static_cast<std::byte*>(table), order);
  } else if (order >= lowest_staged_order) {
    write_stage_twiddles(static_cast<float*>(table), order);
  }
  if (order >= 5) write_bitrev_lists(static_cast<Int*>(table) + (2 << order), order);
}

}  // namespace

RYN_API Int ryn_dft_avx_c_fft_init(Descriptor* record, Descriptor* descriptor) {
  const std::size_t n = static_cast<std::uint32_t>(record->first_length);
  if (is_too_long<float>(n)) return status_too_long;
  const std::size_t bytes = (3 * n / 2 + scratch_alignment()) * sizeof(ComplexF);
  record->r2_table_c = dft_memory.allocate(bytes, page_alignment, service_arg_of(record->alloc_ctx));
  // A measuring arena yields no table either, and the commit that counts it ends here as well.
  if (record->r2_table_c == nullptr) return abandon(*record, *descriptor, status_no_memory);
  dft_r2_table_build_c(record->length_order, record->r2_table_c);
  return status_ok;
}

}  // namespace ryn::dft
