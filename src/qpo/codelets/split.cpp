// The codelets for split complex data.
#include "qpo/codelets/tables.h"

namespace ryn::qpo {

template struct Codelets<float, Kind::split>;
template struct Codelets<double, Kind::split>;

}  // namespace ryn::qpo
