// The codelets short enough for all their values to stay in registers. They are compiled with the steps reordered
// before registers are allocated, which spreads the loads and the independent sums; on the longer codelets, the spills
// that this adds cost more than it saves.
#include "dft/codelets/scaled_transform.h"

namespace ryn::dft {

template ScaledTransform scaled_transform<5>;
template ScaledTransform scaled_transform<6>;
template ScaledTransform scaled_transform<9>;
template ScaledTransform scaled_transform<10>;
template ScaledTransform scaled_transform<12>;
template ScaledTransform scaled_transform<13>;
template ScaledTransform scaled_transform<15>;
template ScaledTransform scaled_transform<17>;
template ScaledTransform scaled_transform<18>;
template ScaledTransform scaled_transform<19>;
template ScaledTransform scaled_transform<22>;
template ScaledTransform scaled_transform<27>;

}  // namespace ryn::dft
