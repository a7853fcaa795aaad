// The words of a legacy record that exist once for each precision, and most of them for each direction:
// `record.*complex_routine<R>[direction]`.
#pragma once

#include "dft/core/descriptor.h"

namespace ryn::dft {

// Names the routine words of a descriptor through pointers to members, so that generic code can
// choose one by real type and direction without branching. The real type selects the member for
// its precision, and the direction then indexes the pair: `complex_routine<double>` at `backward`
// leads to `dim_backward_z`. `install` fills both directions of such a pair at once.
template <class Word>
using WordPair = ByDirection<Word Descriptor::*>;

template <class R>
inline constexpr WordPair<RecordRoutine> complex_routine = {
    by_precision<R>(&Descriptor::dim_forward_c, &Descriptor::dim_forward_z),
    by_precision<R>(&Descriptor::dim_backward_c, &Descriptor::dim_backward_z)};

template <class R>
inline constexpr WordPair<RecordRoutine> parallel_routine = {
    by_precision<R>(&Descriptor::par_forward_c, &Descriptor::par_forward_z),
    by_precision<R>(&Descriptor::par_backward_c, &Descriptor::par_backward_z)};

template <class R>
inline constexpr WordPair<RecordRoutine> real_routine = {
    by_precision<R>(&Descriptor::dim_real_forward_s, &Descriptor::dim_real_forward_d),
    by_precision<R>(&Descriptor::dim_real_backward_s, &Descriptor::dim_real_backward_d)};

// The type of the word itself depends on `R` here, unlike in the other pairs.
template <class R>
inline constexpr WordPair<QpoRealRoutine<R>> qpo_real_routine = {
    by_precision<R>(&Descriptor::qpo_real_forward_s, &Descriptor::qpo_real_forward_d),
    by_precision<R>(&Descriptor::qpo_real_backward_s, &Descriptor::qpo_real_backward_d)};

template <class R>
inline constexpr WordPair<RealPass2d> real_pass_2d = {
    by_precision<R>(&Descriptor::pass_2d_forward_s, &Descriptor::pass_2d_forward_d),
    by_precision<R>(&Descriptor::pass_2d_backward_s, &Descriptor::pass_2d_backward_d)};

// A single member and not a pair, so it is used without a direction index.
template <class R>
inline constexpr auto driver_2d = by_precision<R>(&Descriptor::driver_2d_c, &Descriptor::driver_2d_z);

// `type_identity_t` keeps `routines` out of deduction: `Word` comes from `words` alone, and a
// braced pair of functions converts to it.
template <class Word>
void install(Descriptor& record, WordPair<Word> words, std::type_identity_t<ByDirection<Word>> routines) {
  record.*words.forward = routines.forward;
  record.*words.backward = routines.backward;
}

}  // namespace ryn::dft
