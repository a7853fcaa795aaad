// The processor-class query, by which the core picks a kernel library.
#include "ryn/module.h"

#include "frame/core/services.h"

namespace ryn {

RYN_API Int dll_cpu_version() { return avx_processor_class; }

}  // namespace ryn
