// The codelets for interleaved complex data.
#include "qpo/codelets/tables.h"

namespace ryn::qpo {

template struct Codelets<float, Kind::interleaved>;
template struct Codelets<double, Kind::interleaved>;

}  // namespace ryn::qpo
