// The codelets of the composite lengths whose factors are small enough for the direct forms.
#include "dft/codelets/scaled_transform.h"

namespace ryn::dft {

template ScaledTransform scaled_transform<4>;
template ScaledTransform scaled_transform<8>;
template ScaledTransform scaled_transform<14>;
template ScaledTransform scaled_transform<16>;
template ScaledTransform scaled_transform<20>;
template ScaledTransform scaled_transform<21>;
template ScaledTransform scaled_transform<24>;
template ScaledTransform scaled_transform<25>;
template ScaledTransform scaled_transform<28>;
template ScaledTransform scaled_transform<30>;
template ScaledTransform scaled_transform<32>;
template ScaledTransform scaled_transform<33>;
template ScaledTransform scaled_transform<35>;
template ScaledTransform scaled_transform<36>;
template ScaledTransform scaled_transform<40>;
template ScaledTransform scaled_transform<42>;
template ScaledTransform scaled_transform<44>;
template ScaledTransform scaled_transform<45>;
template ScaledTransform scaled_transform<48>;
template ScaledTransform scaled_transform<49>;
template ScaledTransform scaled_transform<50>;
template ScaledTransform scaled_transform<54>;
template ScaledTransform scaled_transform<55>;
template ScaledTransform scaled_transform<56>;
template ScaledTransform scaled_transform<60>;
template ScaledTransform scaled_transform<63>;
template ScaledTransform scaled_transform<64>;

}  // namespace ryn::dft
