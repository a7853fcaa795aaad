// Band kernels, against the textbook loops.
#include "ryn/level2_band.h"

#include "support/bench.h"

namespace ryn::bench {
namespace {

const Suite suite([] {});

}  // namespace
}  // namespace ryn::bench
