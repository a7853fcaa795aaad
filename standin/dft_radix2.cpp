// The double-precision radix-2 table, which the library reads but does not build.
#include "frame/core/libm.h"
#include "standin/dft.h"

namespace ryn::standin {
namespace {

/// exp(-pi i x)
ComplexD clockwise(double x) {
  ComplexD w;
  ryn_serv_libm_sincospi(-x, &w.im, &w.re);
  return w;
}

/// The bits of k, mirrored at the binary point.
double mirrored(int k) { return k == 0 ? 0 : (k % 2 + mirrored(k / 2)) / 2; }

}  // namespace

std::vector<ComplexD> radix2_table(int order) {
  std::vector<ComplexD> table;
  const int n = 1 << order;
  if (order <= 14) {
    for (int size = n; size > 1024; size /= 2) {
      for (int j = 0; j < size / 4; j += 2) {
        const ComplexD first = clockwise(2.0 * j / size);
        const ComplexD second = clockwise(2.0 * (j + 1) / size);
        table.insert(table.end(), {{first.re, second.re}, {first.im, second.im}});
      }
    }
    return table;
  }
  for (int k = 0; k < n / 4; ++k) {
    for (const double power : {1.0, 0.5, 1.5}) table.push_back(clockwise(power * mirrored(k)));
  }
  for (int k = 0; k < n / 1024; ++k) table.insert(table.end(), {table[3 * k], table[3 * k + 1]});
  table[2] = {table[4].re, table[4].re};
  return table;
}

}  // namespace ryn::standin
