// RYN_FLATTEN does not always reach a lambda that is called through nested RYN_INLINE functions.
#pragma once

#ifdef RYN_SANITIZED
#define RYN_INLINE_LAMBDA
#else
/// Stands after the parameters of a lambda that must become part of its caller.
#define RYN_INLINE_LAMBDA __attribute__((always_inline))
#endif
