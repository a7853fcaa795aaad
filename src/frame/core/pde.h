// What the trigonometric transforms and the Poisson solver need of the core: a real transform whose arguments all come
// by address, and the kernels that do the passes of a solve.
#pragma once

#include <cstddef>
#include <type_traits>

#include "frame/core/import.h"
#include "ryn/poisson.h"

namespace ryn::pde {

// Each returns a status, 0 for success. The transforms work in place and do not scale.
RYN_CORE Int ryn_dft_dfti_create_descriptor_s_1d(Handle* handle, const float* precision, const Int* domain,
                                                 const Int* rank, const Int* n);
RYN_CORE Int ryn_dft_dfti_create_descriptor_d_1d(Handle* handle, const double* precision, const Int* domain,
                                                 const Int* rank, const Int* n);
// The value is an integer, so a setting that takes a double, such as a scale, cannot pass through
// here. Settings belong between the creation and the commit.
RYN_CORE Int ryn_dft_dfti_set_value_intval(Handle* handle, const Int* parameter, const Int* value);
// Comes after the last setting and before the first transform.
RYN_CORE Int ryn_dft_dfti_commit_descriptor_external(Handle* handle);
RYN_CORE Int ryn_dft_dfti_free_descriptor_external(Handle* handle);
// The array is both input and output, and the s or d must match the routine that created the
// descriptor.
RYN_CORE Int ryn_dft_dfti_compute_forward_s(Handle* handle, float* x);
RYN_CORE Int ryn_dft_dfti_compute_forward_d(Handle* handle, double* x);
// Since neither direction scales, forward then backward returns the data multiplied by the length:
// with n = 8 a value of 1.5 comes back as 12. The caller has to divide that out.
RYN_CORE Int ryn_dft_dfti_compute_backward_s(Handle* handle, float* x);
RYN_CORE Int ryn_dft_dfti_compute_backward_d(Handle* handle, double* x);

// The caller owns the buffer. Here `room` goes by value, while the status still goes by address.
RYN_CORE void ryn_dft_dfti_error_message_external(char* text, Int room, const Int* status);

RYN_CORE void ryn_pdepl_pl_get_max_thread(Int* threads, Int* status);

/// An array in whichever precision the problem has.
struct RealArray {
  // Two separate pointers and not a union, so the pair takes 8 bytes where a pointer takes 4. The
  // offsets asserted below depend on that.
  double* of_doubles;
  float* of_floats;

  // Returns a reference to the pointer itself, so the same call serves to read it and to set it:
  // as<float>() = p stores p in of_floats and leaves of_doubles alone.
  template <class R>
  R*& as() {
    // The test must be made at compile time: the branch not taken is dropped, and it would not
    // compile, since a double* cannot bind to a float*&.
    if constexpr (std::is_same_v<R, float>) {
      return of_floats;
    } else {
      // Taken for each type but float, yet only double compiles, because R*& has to bind to a
      // double*.
      return of_doubles;
    }
  }
};

/// The one argument of a pass.
struct StageBlock {
  RealArray f;
  RealArray par;
  RealArray eigenvalues;  ///< Of a plane or a sphere.
  // A box has two transformed axes where a plane has one, hence two sets here and two handles in
  // box_handles.
  RealArray box_eigenvalues[2];
  Int* ipar;
  RealArray sines;
  // Word 13 of the block counted from 0, as 52 / 4 = 13 with pointers of 4 bytes. It brings
  // q_double to offset 56, a multiple of 8, so the offset is the same whether the platform aligns
  // a double to 4 bytes or to 8.
  Int unused_13;
  double q_double;  ///< On the sphere, as the commit has scaled it.
  float q_single;
  Int intervals[3];
  Int singular;
  // The passes return nothing, so a failure shows only here; look at it after a pass before
  // starting the next.
  Int status;  ///< A pass that fails makes it negative.
  Int reduced_grid;
  Handle handle;  ///< Of a plane or a sphere.
  Handle box_handles[2];
  // 64 bytes that bring the block from 104 to its full 168 with pointers of 4 bytes.
  Int reserved[16];
};
// The core's kernels receive this block by address, so its layout is part of the interface, and a
// member added, removed or moved breaks it. With pointers of 4 bytes, five array pairs of 8 bytes
// put ipar at 40. With pointers of another size the first condition holds and nothing is checked.
static_assert(sizeof(void*) != 4 ||
              (sizeof(StageBlock) == 168 && offsetof(StageBlock, ipar) == 40 && offsetof(StageBlock, q_double) == 56 &&
               offsetof(StageBlock, status) == 84 && offsetof(StageBlock, handle) == 92));

// The passes: a transform along an axis (ft), the tridiagonal systems along the last one (lu), and the way back. The
// last two letters are the conditions on the two sides of that axis.

RYN_CORE void ryn_pdepl_s_ft_2d_dd(StageBlock* block);
// The order of the letters matters: dn and nd are separate kernels. A p occurs only with another
// p, which leaves five pairs.
RYN_CORE void ryn_pdepl_s_ft_2d_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_2d_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_2d_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_2d_pp(StageBlock* block);
// Both precisions take the same StageBlock type, so the compiler cannot catch a mismatch: the s or
// d must agree with the pointers that were filled.
RYN_CORE void ryn_pdepl_d_ft_2d_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_2d_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_2d_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_2d_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_2d_pp(StageBlock* block);

// Runs between the transform and its inverse. Its letters belong to the other axis, so they are
// chosen independently: ft_2d_dn may be followed by lu_2d_nn, and five kernels of each kind cover
// 25 combinations.
RYN_CORE void ryn_pdepl_s_lu_2d_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_2d_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_2d_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_2d_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_2d_pp(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_2d_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_2d_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_2d_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_2d_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_2d_pp(StageBlock* block);

// Undoes the transform of the same axis, so its letters must be those of the ft pass that ran
// before.
RYN_CORE void ryn_pdepl_s_inv_ft_2d_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_2d_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_2d_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_2d_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_2d_pp(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_2d_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_2d_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_2d_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_2d_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_2d_pp(StageBlock* block);

// A box takes five passes: ft along x, ft along y, lu along z, then the inverses along y and x.
RYN_CORE void ryn_pdepl_s_ft_3d_x_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_x_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_x_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_x_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_x_pp(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_3d_x_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_3d_x_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_3d_x_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_3d_x_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_3d_x_pp(StageBlock* block);

RYN_CORE void ryn_pdepl_s_ft_3d_y_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_y_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_y_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_y_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_y_pp(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_3d_y_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_3d_y_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_3d_y_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_3d_y_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_ft_3d_y_pp(StageBlock* block);

// The transforms along x and y leave one independent tridiagonal system along z for each pair of x
// and y modes.
RYN_CORE void ryn_pdepl_s_lu_3d_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_3d_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_3d_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_3d_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_3d_pp(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_3d_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_3d_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_3d_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_3d_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_3d_pp(StageBlock* block);

// The way back starts with y, the axis transformed last, and ends with x.
RYN_CORE void ryn_pdepl_s_inv_ft_3d_y_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_y_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_y_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_y_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_y_pp(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_3d_y_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_3d_y_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_3d_y_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_3d_y_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_3d_y_pp(StageBlock* block);

RYN_CORE void ryn_pdepl_s_inv_ft_3d_x_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_x_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_x_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_x_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_x_pp(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_3d_x_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_3d_x_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_3d_x_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_3d_x_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_d_inv_ft_3d_x_pp(StageBlock* block);

// This pass along z, the nonuniform lu and the inverse along z are declared in single precision
// only.
RYN_CORE void ryn_pdepl_s_ft_3d_z_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_z_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_z_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_z_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_ft_3d_z_pp(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_nonuniform_3d_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_nonuniform_3d_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_nonuniform_3d_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_nonuniform_3d_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_nonuniform_3d_pp(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_z_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_z_dn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_z_nd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_z_nn(StageBlock* block);
RYN_CORE void ryn_pdepl_s_inv_ft_3d_z_pp(StageBlock* block);

// The sphere has entries of its own for the lu pass alone, and only for dd and pp.
RYN_CORE void ryn_pdepl_s_lu_sph_2d_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_s_lu_sph_2d_pp(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_sph_2d_dd(StageBlock* block);
RYN_CORE void ryn_pdepl_d_lu_sph_2d_pp(StageBlock* block);

}  // namespace ryn::pde
