// What the decoders of exported names share. A decoder runs at compile time on the name of the entry that asks it; a
// name that it cannot read stops the build there, instead of being read as something it does not say.
#pragma once

namespace ryn {

/// Declared only, and not a constant expression: a decoder calls it for a name that does not fit.
[[noreturn]] void name_does_not_fit();

}  // namespace ryn
