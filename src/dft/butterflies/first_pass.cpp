// The tables of the first-pass butterflies.
#include "dft/butterflies/first_pass.h"

namespace ryn::dft {
namespace first_pass {

// Builds the two first-pass tables, one per precision, from a single list of radices, taking the
// radix 64 kernels from their separate instantiation.
RYN_FIRST_PASS_64(extern)

}  // namespace first_pass

namespace {

template <class R, int... Radix>
constexpr FirstPassTable<R> table_of(std::integer_sequence<int, Radix...>) {
  // The 17 listed radices leave the last of 18 records value-initialized, which gives the all-zero
  // end.
  return {{{Radix,
            {first_pass::kernel<R, Radix, Direction::forward>, first_pass::kernel<R, Radix, Direction::backward>}}...}};
}

constexpr std::integer_sequence<int, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 18, 22, 25, 27, 32, 64> radices;

}  // namespace

constinit const FirstPassTable<float> dft_first_pass_table_c = table_of<float>(radices);
constinit const FirstPassTable<double> dft_first_pass_table_z = table_of<double>(radices);

}  // namespace ryn::dft
