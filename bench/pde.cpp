// The trigonometric transforms, against the real transform inside them.
#include <array>
#include <memory>

#include "frame/core/pde.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

// Measures how much a trigonometric transform costs beyond the real DFT it contains. Both sides of
// a row create a Transform of the same type, whose constructor initializes and then commits it;
// the reference runs the bare DFT on the resulting handle, the other side the complete transform.
constexpr Int n = 1024;

struct Transform {
  explicit Transform(Int type) {
    ryn_pdett_avx_d_init_trig_transform(&n, &type, ipar.data(), par.data(), &status);
    ryn_pdett_avx_d_commit_trig_transform(f.data(), &handle, ipar.data(), par.data(), &status);
  }
  // Releases the handle while ipar, which the call also needs, is still alive.
  ~Transform() { ryn_pdett_avx_free_trig_transform(&handle, ipar.data(), &status); }

  /// Zeros, which stay finite however often they are transformed.
  Array<double> f = Array<double>(n + 1);
  Array<double> par = Array<double>(3 * n);
  // Filled by the initialization and passed to the commit, the transforms and the release, so it
  // must live as long as the handle.
  std::array<Int, 11> ipar{};
  pde::Handle handle = nullptr;
  Int status = 0;
};

void against_inner(const char* name, Int type, double target) {
  const auto job = [type](auto body) -> Setup {
    // Shared ownership lets the job be copied without copying the Transform, whose copies would
    // free the same handle twice.
    return [=] { return [=, t = std::make_shared<Transform>(type)] { body(*t); }; };
  };
  compare(name, target,
          {"real DFT", job([](Transform& t) { pde::ryn_dft_dfti_compute_forward_d(&t.handle, t.f.data()); })},
          job([](Transform& t) {
            ryn_pdett_avx_d_forward_trig_transform(t.f.data(), &t.handle, t.ipar.data(), t.par.data(), &t.status);
          }));
}

const Suite suite([] {
  against_inner("sine 1024", 0, 0.4);
  against_inner("cosine 1024", 1, 0.4);
  against_inner("half cosine 1024", 2, 0);
  against_inner("quarter cosine 1024", 4, 0);
});

}  // namespace
}  // namespace ryn::bench
