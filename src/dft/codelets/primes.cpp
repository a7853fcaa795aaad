// The codelets of the prime lengths.
#include "dft/codelets/scaled_transform.h"

namespace ryn::dft {

template ScaledTransform scaled_transform<2>;
template ScaledTransform scaled_transform<3>;
template ScaledTransform scaled_transform<7>;
template ScaledTransform scaled_transform<11>;
template ScaledTransform scaled_transform<23>;
template ScaledTransform scaled_transform<29>;
template ScaledTransform scaled_transform<31>;
template ScaledTransform scaled_transform<37>;
template ScaledTransform scaled_transform<41>;
template ScaledTransform scaled_transform<43>;
template ScaledTransform scaled_transform<47>;
template ScaledTransform scaled_transform<53>;
template ScaledTransform scaled_transform<59>;
template ScaledTransform scaled_transform<61>;

}  // namespace ryn::dft
