// Sine and cosine transforms of n intervals, in place, each by one real transform of length n in the core.
//
// A transform lives in the caller's memory: an integer array, a real array and a handle. It is initialised, committed,
// run as often as wanted, and freed. Every routine has a twin with a second underscore that does the same.
#pragma once

#include "ryn/dft_descriptor.h"
#include "ryn/types.h"

#define RYN_TRIG_INIT_PARAMETERS(R) const Int *n, const Int *type, Int *ipar, R *par, Int *status
#define RYN_TRIG_PARAMETERS(R) R *f, pde::Handle *handle, Int *ipar, R *par, Int *status

namespace ryn {

namespace pde {

using Handle = dft::Descriptor*;

// The statuses of the transforms and of the Poisson solver.
inline constexpr Int status_ok = 0;
inline constexpr Int status_warning = 1;
inline constexpr Int status_corrected = 10;  ///< Added when a commit has replaced a bad parameter.
inline constexpr Int status_zero_step = -2;
inline constexpr Int status_bad_parameter = -100;  ///< Also a failed kernel of the core.
inline constexpr Int status_no_tables = -200;
inline constexpr Int status_transform_failed = -1000;
inline constexpr Int status_wrong_stage = -10000;
inline constexpr Int status_running = -99999;  ///< Remains when a solve gets no memory.

/// The forward transforms, and the elements of f that they work on.
enum class TrigType : Int {
  sine,            ///< DST-I on f[1] to f[n - 1].
  cosine,          ///< DCT-I on f[0] to f[n].
  half_cosine,     ///< DCT-III on f[0] to f[n - 1].
  half_sine,       ///< DST-III on f[1] to f[n].
  quarter_cosine,  ///< DCT-IV on f[0] to f[n - 1], which is all of f.
  quarter_sine,    ///< DST-IV, likewise.
};

/// The integer array of a transform. A switch above zero sends reports to the screen, and one below to a log file.
struct TrigParameters {
  Int n;
  Int error_switch;
  Int warning_switch;
  Int unused[2];
  TrigType type;
  Int status;        ///< Of the last stage. Only free runs while it is not zero.
  Int build_tables;  ///< Zero: commit makes neither the tables nor the descriptor.
  Int message_set;   ///< Zero selects the F set, anything else the C set.
  Int threads;       ///< How many may use the handle at once.
  Int raw;           ///< Not zero: no check of the ends, no normalisation, and `half_sine` starts at f[0].
};
static_assert(sizeof(TrigParameters) == 11 * sizeof(Int));

}  // namespace pde

// The interface gives these entries names with a double underscore, which must stay as they are.
// NOLINTBEGIN(bugprone-reserved-identifier)
/// Fills the integer array, and puts the tolerance for the ends of the data into par[0]. Checks nothing.
RYN_API void ryn_pdett_avx_s_init_trig_transform(RYN_TRIG_INIT_PARAMETERS(float));
RYN_API void ryn_pdett_avx_d_init_trig_transform(RYN_TRIG_INIT_PARAMETERS(double));
RYN_API void ryn_pdett_avx__s_init_trig_transform(RYN_TRIG_INIT_PARAMETERS(float));
RYN_API void ryn_pdett_avx__d_init_trig_transform(RYN_TRIG_INIT_PARAMETERS(double));

/// Builds the tables and the descriptor, and warns if an end of f that should be zero is not. The real array needs
/// 2 + n / 2 elements for `sine`, 2 + n for `cosine`, 2 + 3n / 2 for the half types and 2 + 5n / 2 for the others.
RYN_API void ryn_pdett_avx_s_commit_trig_transform(RYN_TRIG_PARAMETERS(float));
RYN_API void ryn_pdett_avx_d_commit_trig_transform(RYN_TRIG_PARAMETERS(double));
RYN_API void ryn_pdett_avx__s_commit_trig_transform(RYN_TRIG_PARAMETERS(float));
RYN_API void ryn_pdett_avx__d_commit_trig_transform(RYN_TRIG_PARAMETERS(double));

/// The forward transform is divided by n and the backward one by 2, so that each undoes the other.
RYN_API void ryn_pdett_avx_s_forward_trig_transform(RYN_TRIG_PARAMETERS(float));
RYN_API void ryn_pdett_avx_d_forward_trig_transform(RYN_TRIG_PARAMETERS(double));
RYN_API void ryn_pdett_avx__s_forward_trig_transform(RYN_TRIG_PARAMETERS(float));
RYN_API void ryn_pdett_avx__d_forward_trig_transform(RYN_TRIG_PARAMETERS(double));
RYN_API void ryn_pdett_avx_s_backward_trig_transform(RYN_TRIG_PARAMETERS(float));
RYN_API void ryn_pdett_avx_d_backward_trig_transform(RYN_TRIG_PARAMETERS(double));
RYN_API void ryn_pdett_avx__s_backward_trig_transform(RYN_TRIG_PARAMETERS(float));
RYN_API void ryn_pdett_avx__d_backward_trig_transform(RYN_TRIG_PARAMETERS(double));

RYN_API void ryn_pdett_avx_free_trig_transform(pde::Handle* handle, Int* ipar, Int* status);
RYN_API void ryn_pdett_avx__free_trig_transform(pde::Handle* handle, Int* ipar, Int* status);
// NOLINTEND(bugprone-reserved-identifier)

}  // namespace ryn
