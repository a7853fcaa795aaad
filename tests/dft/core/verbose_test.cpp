// The verbose line and the version text.
#include "support/descriptor.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using namespace dft;

/// The line without its address.
std::string line_of(const OwnedDescriptor& d) {
  // The setting stays on after the call, so a test of the silent case must call the routine before
  // it uses this helper.
  standin::dft_settings().verbose = 1;
  ryn_dft_avx_dfti_verbose(d.get());
  const std::string line = standin::take_verbose_line();
  EXPECT_TRUE(line.empty() || line.back() == ')');
  // Without "desc:" the search gives npos and the whole line is kept, so a silent call yields an
  // empty string.
  return line.substr(0, line.find("desc:"));
}

TEST(Verbose, ComplexLayouts) {
  const auto d = create_descriptor<ComplexD>({32, 64});
  EXPECT_EQ(line_of(d), "FFT(dci64x32,tLim=0,");
  set_batch(*d, 4, 2048, 1);
  // In place, the input distance 2048 = 32 * 64 is the dense one and is left out; the output
  // distance of 1 does not show until the placement changes.
  EXPECT_EQ(line_of(d), "FFT(dci64x32*4,tLim=0,");
  d->placement = Placement::not_in_place;
  EXPECT_EQ(line_of(d), "FFT(dco64x32*4:2048:1,tLim=0,");
  // Lengths print from the last dimension to the first, each with its input and output stride. The
  // leading offset 5 does not appear.
  set_strides(*d, {5, 4, 128}, {0, 4, -1});
  EXPECT_EQ(line_of(d), "FFT(dco64:128:-1x32:4:4*4:2048:1,tLim=0,");
  // With distance 1 and input strides 4 and 128 = 4 * 32, the four transforms interleave. The line
  // then says v4 and prints no strides or distances.
  set_batch(*d, 4, 1, 1);
  d->complex_storage = Storage::real_real;
  EXPECT_EQ(line_of(d), "FFT(dco/64x32v4,tLim=0,");
}

TEST(Verbose, RealLayoutsAndOptions) {
  const auto d = create_descriptor<float>({7, 3});
  EXPECT_EQ(line_of(d), "FFT(sri3:7:7x7:1:1,pack=ccs,tLim=0,");
  d->conjugate_even_storage = Storage::complex_complex;
  // Seven reals give 7 / 2 + 1 = 4 complex values, which take 8 reals in place. Strides 8 and 4
  // with distances 3 * 8 = 24 and 3 * 4 = 12 are therefore dense and stay out of the line.
  set_strides(*d, {0, 1, 8}, {0, 1, 4});
  set_batch(*d, 2, 24, 12);
  EXPECT_EQ(line_of(d), "FFT(sri3x7*2,tLim=0,");
  // With the strides exchanged, dense distances would be 12 and 24, so the unchanged 24 and 12 are
  // printed.
  set_strides(*d, {0, 1, 4}, {0, 1, 8});
  EXPECT_EQ(line_of(d), "FFT(sri3x7*2:24:12,tLim=0,");

  const auto line = create_descriptor<float>({100});
  line->placement = Placement::not_in_place;
  line->packed_format = PackedFormat::pack;
  line->forward_scale = 0.01;
  line->backward_scale = 1.0 / 3;
  line->workspace = Allowance::avoid;
  line->option_bits = option_destroy_input;
  line->thread_limit = 2;
  EXPECT_EQ(line_of(line), "FFT(sro100,fScale=0.01,bScale=0.333333,pack=pack,wSpace=avoid,destruct=allow,tLim=2,");
}

TEST(Verbose, SilentWhenOffOrAboveRankSeven) {
  const auto seven = create_descriptor<ComplexF>(std::vector(7, 2));
  ryn_dft_avx_dfti_verbose(seven.get());
  EXPECT_EQ(standin::take_verbose_line(), "");
  EXPECT_EQ(line_of(seven), "FFT(sci2x2x2x2x2x2x2,tLim=0,");
  // Rank seven still prints; rank 20 gives no line even with the setting on.
  EXPECT_EQ(line_of(create_descriptor<ComplexF>(std::vector(20, 2))), "");
}

TEST(Verbose, VersionHasNoTerminator) {
  std::string text(20, '.');
  // A short buffer gets the first 3 characters and still status 0. With 20, the 17 characters of
  // the text are written and the last three dots survive, so the caller must end the string.
  EXPECT_EQ(ryn_dft_avx_dfti_get_version_string(text.data(), 3), 0);
  EXPECT_EQ(text, "ryn.................");
  ryn_dft_avx_dfti_get_version_string(text.data(), 20);
  EXPECT_EQ(text, "ryn stand-in core...");
}

}  // namespace
}  // namespace ryn::test
