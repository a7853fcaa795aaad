// Whole two-dimensional transforms, the unit of work of every higher rank. A real one is real along its first
// dimension, and takes its routines from `record` and its successor.
#pragma once

#include "dft/drivers/lines.h"

namespace ryn::dft {

/// The lines of the first dimension go from `in` to `out`; those of the second are transformed there.
template <class C>
Int transform_plane(ConstPlane<C> in, Plane<C> out, Placement placement, LineTransform first, LineTransform second);

/// What the commit stores beside the exported driver for a descriptor that is not in place.
template <class C>
Int dft_2d_out_of_place(const void* in, void* out, const Int* in_stride1, const Int* in_stride2, const Int* out_stride1,
                        const Int* out_stride2, RecordRoutine routine1, RecordRoutine routine2,
                        const Descriptor* descriptor, void* work);

template <class R>
Int plane_to_packed(ConstPlane<R> in, Plane<R> out, const Descriptor& record, void* work);

template <class R>
Int plane_from_packed(ConstPlane<R> in, Plane<R> out, const Descriptor& record, void* work);

template <class R>
Int plane_to_spectrum(ConstPlane<R> in, Plane<Complex<R>> out, const Descriptor& record, void* work);

template <class R>
Int plane_from_spectrum(ConstPlane<Complex<R>> in, Plane<R> out, const Descriptor& record, void* work);

}  // namespace ryn::dft
