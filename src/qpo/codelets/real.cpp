// The codelets for real data.
#include "qpo/codelets/tables.h"

namespace ryn::qpo {

template struct Codelets<float, Kind::real>;
template struct Codelets<double, Kind::real>;

}  // namespace ryn::qpo
