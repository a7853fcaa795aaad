// The line that describes a descriptor in verbose mode, such as "FFT(dci64x32*4,bScale=0.5,tLim=1,desc:0x1000)". It
// leaves out whatever has its default.
#include <algorithm>
#include <array>
#include <cstdarg>

#include "dft/core/descriptor.h"
#include "frame/core/dft.h"

namespace ryn::dft {
namespace {

// Builds one line of text about a descriptor and hands it to the print service when verbose mode
// is on. It asks the descriptor's own methods for rank, lengths, strides and distances, and
// compares them with a dense layout to decide how much must be spelled out. The text collects in a
// bounded buffer: layout first, then the options, the thread limit and the descriptor's address. A
// separate entry point copies out the library's version string.
constexpr Int highest_reported_rank = 7;

/// Text that is cut off where it outgrows its buffer.
class Line {
 public:
  void append(const char* format, ...) {
    const Int remaining = capacity - length_;
    std::va_list arguments;
    va_start(arguments, format);
    // The array has one character more than `capacity`, for the terminator. At length 500 the call
    // gets 12 bytes and may write 11 characters.
    const Int written = ryn_serv_vsnprintf_s(text_ + length_, remaining + 1, remaining, format, arguments);
    va_end(arguments);
    // Once text is cut the length jumps to `capacity`, so later calls have no room and add
    // nothing.
    length_ += written < 0 || written > remaining ? remaining : written;
  }

  const char* text() const { return text_; }

 private:
  static constexpr Int capacity = 511;
  char text_[capacity + 1] = {};
  Int length_ = 0;
};

/// The input or the output. Its strides start with the offset.
struct Side {
  std::array<Int, highest_reported_rank + 1> strides;
  Int distance;
};

struct Layout {
  Int rank;
  std::array<Int, highest_reported_rank> lengths;
  Int count;
  Side in;
  Side out;
};

// The arrays hold seven lengths and eight strides, so `rank` must lie between 1 and 7; the caller
// checks this first.
Layout read_layout(const Descriptor* d, Int rank) {
  Layout layout{.rank = rank};
  d->methods->get_lengths(d, layout.lengths.data());
  d->methods->get_input_strides(d, layout.in.strides.data());
  d->methods->get_output_strides(d, layout.out.strides.data());
  d->methods->get_howmany(d, &layout.count);
  d->methods->get_input_distance(d, &layout.in.distance);
  d->methods->get_output_distance(d, &layout.out.distance);
  return layout;
}

/// How much of the layout must be spelled out.
enum class Detail { none, interleaved, distances, strides_and_distances };

/// What it takes to describe a side, whose default is dense with lines of `line` elements.
Detail detail_of(const Layout& layout, const Side& side, Int line) {
  // Lengths 64 and 32 with a line of 64 call for strides 1 and 64 and, if there is a batch, a
  // distance of 2048. The first factor is `line` and not the length, because a real line may be
  // padded.
  Int dense = 1;
  for (Int i = 0; i < layout.rank; ++i) {
    if (side.strides[i + 1] != dense) return Detail::strides_and_distances;
    dense = wrapping_product(dense, i == 0 ? line : layout.lengths[i]);
  }
  return layout.count > 1 && side.distance != dense ? Detail::distances : Detail::none;
}

Detail complex_detail(const Layout& layout, bool in_place) {
  // In place, the input layout counts for both sides and the output strides are not compared.
  const Side& out = in_place ? layout.in : layout.out;
  const auto interleaved = [&](const Side& side) {
    // Four transforms side by side have a first stride of 4 and a distance of 1.
    return layout.count != 1 && side.strides[1] == layout.count && side.distance == 1;
  };
  if (interleaved(layout.in) && interleaved(out)) return Detail::interleaved;
  // The enumerators rise from least to most detail, so the maximum satisfies both sides. Their
  // order also matters to the comparison in `append_layout`.
  return std::max(detail_of(layout, layout.in, layout.lengths[0]), detail_of(layout, out, layout.lengths[0]));
}

/// Either side may be the real one.
Detail real_detail(const Layout& layout, bool in_place) {
  // A real line of 8 has 8 / 2 + 1 = 5 complex results, so in place it is padded to 10 reals to
  // make room for them.
  const Int half = layout.lengths[0] / 2 + 1;
  const Int line = in_place ? wrapping_product(2, half) : layout.lengths[0];
  const auto detail = [&](const Side& real, const Side& spectrum) {
    return std::max(detail_of(layout, real, line), detail_of(layout, spectrum, half));
  };
  const Detail forward = detail(layout.in, layout.out);
  // The roles are swapped only if the strides do not fit the first reading; a mere difference in
  // distance keeps it.
  return forward != Detail::strides_and_distances ? forward : detail(layout.out, layout.in);
}

void append_layout(Line& line, const Layout& layout, Detail detail) {
  // Goes from the last dimension to the first, so stored lengths 32 and 64 print as 64x32.
  for (Int i = layout.rank - 1; i >= 0; --i) {
    const bool first = i == layout.rank - 1;
    if (detail == Detail::strides_and_distances) {
      line.append(first ? "%Ii:%Ii:%Ii" : "x%Ii:%Ii:%Ii", Index{layout.lengths[i]}, Index{layout.in.strides[i + 1]},
                  Index{layout.out.strides[i + 1]});
    } else {
      line.append(first ? "%Ii" : "x%Ii", Index{layout.lengths[i]});
    }
  }
  if (layout.count <= 1) return;
  line.append(detail == Detail::interleaved ? "v%Ii" : "*%Ii", Index{layout.count});
  if (detail >= Detail::distances) line.append(":%Ii:%Ii", Index{layout.in.distance}, Index{layout.out.distance});
}

const char* name_of(PackedFormat format) {
  if (format == PackedFormat::ccs) return "ccs";
  return format == PackedFormat::pack ? "pack" : "perm";
}

void append_options(Line& line, const Descriptor& d) {
  if (d.forward_scale != 1) line.append("%s%lg,", "fScale=", d.forward_scale);
  if (d.backward_scale != 1) line.append("%s%lg,", "bScale=", d.backward_scale);
  if (d.forward_domain == Domain::real && d.conjugate_even_storage == Storage::complex_real) {
    line.append("%s%s,", "pack=", name_of(d.packed_format));
  }
  if (d.workspace != Allowance::allow) {
    line.append("%s%s,", "wSpace=", d.workspace == Allowance::avoid ? "avoid" : "none");
  }
  if ((d.option_bits & option_destroy_input) != 0) line.append("%s,", "destruct=allow");
  Int thread_limit = 0;
  d.methods->get_thread_limit(&d, &thread_limit);
  line.append("%s%Ii,", "tLim=", Index{thread_limit});
}

}  // namespace

RYN_API void ryn_dft_avx_dfti_verbose(const Descriptor* d) {
  if (*ryn_serv_verbose_mode() == 0) return;
  Int rank = 0;
  d->methods->get_rank(d, &rank);
  if (rank < 1 || rank > highest_reported_rank) return;
  const Layout layout = read_layout(d, rank);
  const bool complex = d->forward_domain == Domain::complex;

  Line line;
  line.append("%s", "FFT(");
  line.append("%s", d->precision == Precision::binary32 ? "s" : "d");
  line.append("%s", complex ? "c" : "r");
  line.append("%s", is_in_place(*d) ? "i" : "o");
  if (complex && is_split(*d)) line.append("%s", "/");
  append_layout(line, layout, (complex ? complex_detail : real_detail)(layout, is_in_place(*d)));
  line.append("%s", ",");
  append_options(line, *d);
  line.append("%s%p%s", "desc:", static_cast<const void*>(d), ")");
  ryn_serv_print_verbose_info(0, line.text(), 0.0);
}

RYN_API Int ryn_dft_avx_dfti_get_version_string(char* destination, Int length) {
  constexpr Int longest = 198;
  char version[longest + 2] = {};
  ryn_serv_get_version_string_c(version, longest);
  // Stops at the end of the text, at `length` or at 198 characters, whichever comes first, and
  // leaves the rest of `destination` as it was. A negative length copies nothing.
  std::copy(version, std::find(version, version + std::clamp(length, 0, longest), '\0'), destination);
  return status_ok;
}

}  // namespace ryn::dft
