// A Poisson problem with all its arrays, and its stages.
#pragma once

#include <array>
#include <string>

#include "ryn/poisson.h"
#include "standin/pde.h"
#include "support/testing.h"

/// The export of the precision of R.
#define RYN_STAGE(name) by_precision<R>(ryn_pdepl_avx_s_##name, ryn_pdepl_avx_d_##name)

namespace ryn::test {

/// The lines of the reports that were shown, as one line.
inline std::string shown() {
  std::string text = standin::take_screen();
  // Line ends become spaces, so an expected report ends with a space.
  std::ranges::replace(text, '\n', ' ');
  return text;
}

// Selects the routines in init, commit, solve and free. A plane and the spheres use two axes and
// are built with n[2] = 0.
enum class Shape { plane, box, nonuniform_box, sphere, periodic_sphere };

// Owns the arrays of one problem and carries ipar, par and the handles from init through commit
// and solve to free. Tests change the public fields between the stages: q and extent before init,
// which passes them on, and ipar or par after it.
template <class R>
struct Poisson {
  using Point = std::array<Index, 3>;

  // The members f, steps and par take their sizes from n, so n has to stay declared before them.
  // With n[2] = 0 the third factor is 1 and f is a single layer.
  Poisson(Shape kind, std::string side_letters, std::array<Int, 3> intervals)
      : shape(kind), letters(std::move(side_letters)), n(intervals), f(Index{n[0] + 1} * (n[1] + 1) * (n[2] + 1)) {
    std::ranges::fill(f, 0);
    // Sides 2a and 2a + 1 bound axis a and hold one value for each point of that face. For n = {8,
    // 6, 0} there are 63 points: 7 on each x side and 9 on each y side.
    for (int side = 0; side < 6; ++side) sides[side].resize(f.size() / (n[side / 2] + 1));
  }

  /// Releases the descriptors that a test has left.
  ~Poisson() {
    for (pde::Handle& handle : handles) {
      if (handle != nullptr) pde::ryn_dft_dfti_free_descriptor_external(&handle);
    }
  }

  // The first axis runs fastest: with n[0] = 4, point {1, 2, 0} is entry 1 + 5 * 2 = 11.
  R& at(Point p) { return f[p[0] + (n[0] + 1) * (p[1] + (n[1] + 1) * p[2])]; }

  // Inverts the index of at() and visits the points in storage order, on which callers rely.
  void for_each_point(const std::function<void(Point)>& body) const {
    for (Index i = 0; i < f.size(); ++i)
      body({i % (n[0] + 1), i / (n[0] + 1) % (n[1] + 1), i / (n[0] + 1) / (n[1] + 1)});
  }

  // A face is indexed by the two other axes, the lower one running fastest; side 0 is the low end
  // of the axis and side 1 the high end.
  R& side_value(int axis, int side, Point p) {
    const int fast = axis == 0 ? 1 : 0;
    return sides[2 * axis + side][p[fast] + (n[fast] + 1) * p[axis == 2 ? 1 : 2]];
  }

  Int init() {
    const R zero = 0;
    const auto init_box = [&](auto routine) {
      routine(&zero, &extent[0], &zero, &extent[1], &zero, &extent[2], &n[0], &n[1], &n[2], letters.c_str(), &q,
              ipar.data(), par.data(), &status);
    };
    if (shape == Shape::plane) {
      RYN_STAGE(init_helmholtz_2d)
      (&zero, &extent[0], &zero, &extent[1], &n[0], &n[1], letters.c_str(), &q, ipar.data(), par.data(), &status);
    } else if (shape == Shape::box) {
      init_box(RYN_STAGE(init_helmholtz_3d));
    } else if (shape == Shape::nonuniform_box) {
      // This routine exists in single precision. For double the branch is empty and status keeps
      // its former value.
      if constexpr (is_single<R>) init_box(ryn_pdepl_avx_s_init_helmholtz_nonuniform_3d);
    } else {
      const auto routine = shape == Shape::sphere ? RYN_STAGE(init_sph_np) : RYN_STAGE(init_sph_p);
      // For the spheres extent[1] is a length, so the last latitude is the sum.
      routine(&zero, &extent[0], &first_latitude, ptr(first_latitude + extent[1]), &n[0], &n[1], &q, ipar.data(),
              par.data(), &status);
    }
    return status;
  }

  Int commit() {
    if constexpr (is_single<R>) {
      if (shape == Shape::nonuniform_box) return in_box(ryn_pdepl_avx_s_commit_helmholtz_nonuniform_3d, steps.data());
    }
    return stage(RYN_STAGE(commit_helmholtz_2d), RYN_STAGE(commit_helmholtz_3d), RYN_STAGE(commit_sph_np),
                 RYN_STAGE(commit_sph_p));
  }

  Int solve() {
    if constexpr (is_single<R>) {
      if (shape == Shape::nonuniform_box) return in_box(ryn_pdepl_avx_s_helmholtz_nonuniform_3d);
    }
    return stage(RYN_STAGE(helmholtz_2d), RYN_STAGE(helmholtz_3d), RYN_STAGE(sph_np), RYN_STAGE(sph_p));
  }

  Int free() {
    switch (shape) {
      case Shape::plane: ryn_pdepl_avx_free_helmholtz_2d(&handles[0], ipar.data(), &status); break;
      case Shape::sphere: ryn_pdepl_avx_free_sph_np(&handles[0], ipar.data(), &status); break;
      case Shape::periodic_sphere: ryn_pdepl_avx_free_sph_p(&handles[0], &handles[1], ipar.data(), &status); break;
      // Both kinds of box end here, with two handles.
      default: ryn_pdepl_avx_free_helmholtz_3d(&handles[0], &handles[1], ipar.data(), &status);
    }
    return status;
  }

  // Both ends are included.
  std::vector<Int> words(Index first, Index last) const { return {ipar.begin() + first, ipar.begin() + last + 1}; }

  Shape shape;
  std::string letters;
  std::array<Int, 3> n;
  std::array<R, 3> extent = {1, 1.5, 2};
  R first_latitude = 0;
  R q = 0;
  std::vector<R> steps = std::vector<R>(n[0], 0.25);
  Guarded<R> f;
  std::array<std::vector<R>, 6> sides;
  // Null until a commit fills them, so the destructor skips a handle that was never made.
  std::array<pde::Handle, 2> handles{};
  std::array<Int, 125> ipar{};
  Guarded<R> par{3 * (n[0] + n[1] + n[2]) + 20};
  // A value that no test expects, which exposes a stage that does not write its status.
  Int status = 77;

 private:
  // The additional arguments, such as the steps of the nonuniform box, go between par and the
  // status.
  template <class Routine, class... More>
  Int in_box(Routine routine, More... more) {
    routine(f.data(), sides[0].data(), sides[1].data(), sides[2].data(), sides[3].data(), sides[4].data(),
            sides[5].data(), &handles[0], &handles[1], ipar.data(), par.data(), more..., &status);
    return status;
  }

  // Receives the routines of four shapes and calls the one that fits. No branch matches a
  // nonuniform box, which commit and solve handle before they get here.
  Int stage(auto plane, auto box, auto sphere, auto periodic_sphere) {
    if (shape == Shape::box) return in_box(box);
    if (shape == Shape::plane)
      plane(f.data(), sides[0].data(), sides[1].data(), sides[2].data(), sides[3].data(), &handles[0], ipar.data(),
            par.data(), &status);
    if (shape == Shape::sphere) sphere(f.data(), &handles[0], ipar.data(), par.data(), &status);
    if (shape == Shape::periodic_sphere)
      periodic_sphere(f.data(), &handles[0], &handles[1], ipar.data(), par.data(), &status);
    return status;
  }
};

}  // namespace ryn::test
