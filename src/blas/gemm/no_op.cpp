// The one empty routine behind all entries that do nothing.
#include "ryn/no_op.h"

namespace ryn {

extern "C" {
static void do_nothing() {}
}

#define RYN_NO_OP(name) RYN_API void name() __attribute__((alias("do_nothing")));
#include "ryn/no_op.def"

}  // namespace ryn
