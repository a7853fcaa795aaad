// A trigonometric transform, as a view of the caller's arrays.
#pragma once

#include "common/scalar.h"
#include "ryn/trig_transform.h"

namespace ryn::pde {

enum class Direction { forward, backward };

enum class TrigCode : Int {
  commit_out_of_turn = 0,
  too_short = 1,
  unknown_type = 3,
  no_tables = 4,
  transform_out_of_turn = 5,
  length_lost = 6,
  negative_tolerance = 300,
  sine_start_not_zero = 302,
  sine_end_not_zero = 303,
  half_cosine_end_not_zero = 307,
  negative_threads = 308,
  half_sine_start_not_zero = 309,
  core_failed = 1001,
};

template <class R>
struct Trig {
  TrigParameters& ipar;
  R* par;
  Handle* handle;

  // The stages. Each returns its status, and leaves it in the integer array too.
  Int init(Int n, TrigType type) const;
  Int commit(const R* f) const;
  Int run(Direction direction, R* f) const;

  /// The transform without checks or normalisation.
  Int kernel(Direction direction, R* x) const;

  R& tolerance() const { return par[0]; }
  R default_tolerance() const { return static_cast<R>(ipar.n) * by_precision<R>(1e-5F, 1e-12); }
  bool quarter() const { return ipar.type >= TrigType::quarter_cosine; }

  /// From k = 1 to n / 2: sin(k pi / n) for the sine transform, and exp(i k pi / n) for the others.
  R* sines() const { return par + 2; }
  Complex<R>* twiddles() const { return as_complex(par + 2); }

  /// sin((2j + 1) pi / 4n) for j < n, and sin((2k + 1) pi / 2n) for k < n / 2.
  R* quarter_step_sines() const { return par + 2 + ipar.n; }
  R* half_step_sines() const { return quarter_step_sines() + (quarter() ? ipar.n : 0); }

  /// Shows or logs a diagnostic, unless its switch is off.
  void report(TrigCode code, const char* text = "") const;

  /// Reports a status of the core's transform, and returns ours.
  Int core_failure(Int core_status) const;
};

/// The last stage, for either precision.
Int free_trig_transform(Handle* handle, TrigParameters& ipar);

}  // namespace ryn::pde
