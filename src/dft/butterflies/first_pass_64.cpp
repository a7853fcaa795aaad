// The first-pass butterflies of radix 64.
#include "dft/butterflies/first_pass.h"

namespace ryn::dft::first_pass {

RYN_FIRST_PASS_64()

}  // namespace ryn::dft::first_pass
