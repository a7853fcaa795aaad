// Control of inlining. Under the sanitizers nothing is forced, which keeps those builds quick.
#pragma once

#ifdef RYN_SANITIZED
#define RYN_INLINE inline
#define RYN_FLATTEN
#else
/// For the small building blocks of kernels, whose vectors must stay in registers.
#define RYN_INLINE [[gnu::always_inline]] inline
/// For a kernel: everything it calls, lambdas included, becomes part of it. Has no effect beside RYN_INLINE.
#define RYN_FLATTEN [[gnu::flatten]]
#endif
