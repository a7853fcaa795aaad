// The core's services to the signal-processing layer.
#include "frame/core/qpo.h"

#include "standin/control.h"
#include "standin/memory.h"

namespace ryn {

RYN_CORE void* ryn_dft_qpoMalloc(Int bytes) { return standin::allocate(standin::Allocator::qpo, bytes, 64); }

RYN_CORE void ryn_dft_qpoFree(void* block) { standin::release(standin::Allocator::qpo, block); }

RYN_CORE Int ryn_dft_qpoGetMaxCacheSizeB(Int* bytes) {
  *bytes = standin::settings().cache_bytes;
  return *bytes == 0;
}

}  // namespace ryn
