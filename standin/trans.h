// What tests can learn of the stand-in's threaded copies and transpositions.
#pragma once

#include "standin/control.h"

namespace ryn::standin {

/// How often the library has handed over a copy, or offered a square transposition. Reading clears the count.
RYN_STANDIN_API int take_threaded_copies();
RYN_STANDIN_API int take_offered_squares();

/// The SquareCallback that came with the last offer.
RYN_STANDIN_API void* last_square_callback();

}  // namespace ryn::standin
