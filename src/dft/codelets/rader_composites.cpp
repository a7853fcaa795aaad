// The codelets of the composite lengths with a factor in Rader's form.
#include "dft/codelets/scaled_transform.h"

namespace ryn::dft {

template ScaledTransform scaled_transform<26>;
template ScaledTransform scaled_transform<34>;
template ScaledTransform scaled_transform<38>;
template ScaledTransform scaled_transform<39>;
template ScaledTransform scaled_transform<46>;
template ScaledTransform scaled_transform<51>;
template ScaledTransform scaled_transform<52>;
template ScaledTransform scaled_transform<57>;
template ScaledTransform scaled_transform<58>;
template ScaledTransform scaled_transform<62>;

}  // namespace ryn::dft
