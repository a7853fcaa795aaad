// The one empty routine behind all entries that do nothing.
#include "ryn/no_op.h"

namespace ryn {

extern "C" {
// Reached only through the aliases below, which clang does not count as uses. An attribute would not do: GCC then
// asks the aliases to repeat the attributes that it finds for the target.
static void do_nothing() {}  // NOLINT(clang-diagnostic-unused-function)
}

#define RYN_NO_OP(name) RYN_API void name() __attribute__((alias("do_nothing")));
#include "ryn/no_op.def"

}  // namespace ryn
