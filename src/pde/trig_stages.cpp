// The life of a trigonometric transform: init, commit, forward and backward, free.
#include <cmath>
#include <cstdio>
#include <numbers>

#include "blas/level1/level1.h"
#include "frame/core/dfti.h"
#include "frame/core/pde.h"
#include "pde/trig.h"

namespace ryn::pde {
namespace {

bool known(TrigType type) { return type >= TrigType::sine && type <= TrigType::quarter_sine; }

template <class R>
Int refuse(const Trig<R>& trig, TrigCode code, Int status) {
  trig.report(code);
  return trig.ipar.status = status;
}

/// Warns of each end of the data that should be zero and is not. Returns whether there was one.
template <class R>
bool check_ends(const Trig<R>& trig, const R* f) {
  bool found = false;
  const auto check = [&](TrigType type, Index i, TrigCode code) {
    if (trig.ipar.type != type || !(std::abs(f[i]) > trig.tolerance())) return;
    char value[20];
    std::snprintf(value, sizeof value, "%e", double{std::abs(f[i])});
    trig.report(code, value);
    found = true;
  };
  check(TrigType::sine, 0, TrigCode::sine_start_not_zero);
  check(TrigType::sine, trig.ipar.n, TrigCode::sine_end_not_zero);
  check(TrigType::half_cosine, trig.ipar.n, TrigCode::half_cosine_end_not_zero);
  check(TrigType::half_sine, 0, TrigCode::half_sine_start_not_zero);
  return found;
}

/// The angles are formed in R, and for the half and quarter types by repeated addition; the results depend on both.
template <class R>
void build_tables(const Trig<R>& trig) {
  const Int n = trig.ipar.n;
  const TrigType type = trig.ipar.type;
  const R step = std::numbers::pi_v<R> / static_cast<R>(n);
  const auto sine = [](double angle) { return static_cast<R>(std::sin(angle)); };
  const auto cosine = [](double angle) { return static_cast<R>(std::cos(angle)); };
  const auto midpoint_sines = [&](R* table, Int count, R distance) {
    R angle = -distance / 2;
    for (Int k = 0; k < count; ++k) table[k] = sine(angle += distance);
  };

  R angle = 0;
  for (Int k = 1; k <= n / 2; ++k) {
    angle = type <= TrigType::cosine ? static_cast<R>(k) * step : angle + step;
    if (type == TrigType::sine) {
      trig.sines()[k - 1] = sine(angle);
    } else {
      trig.twiddles()[k - 1] = {cosine(angle), sine(angle)};
    }
  }
  if (trig.quarter()) midpoint_sines(trig.quarter_step_sines(), n, step / 2);
  if (type >= TrigType::half_cosine) midpoint_sines(trig.half_step_sines(), n / 2, step);
}

/// Returns the core's status.
template <class R>
Int make_descriptor(const Trig<R>& trig) {
  const R precision = by_precision<R>(35.0F, 36.0);
  const auto domain = static_cast<Int>(dft::Domain::real);
  const Int rank = 1;
  const Int permuted_format = 56;
  const auto create = by_precision<R>(ryn_dft_dfti_create_descriptor_s_1d, ryn_dft_dfti_create_descriptor_d_1d);
  const auto set = [&](DftiParameter parameter, Int value) {
    const auto number = static_cast<Int>(parameter);
    return ryn_dft_dfti_set_value_intval(trig.handle, &number, &value);
  };

  Int status = create(trig.handle, &precision, &domain, &rank, &trig.ipar.n);
  if (status == 0) status = set(DftiParameter::packed_format, permuted_format);
  if (status == 0 && trig.ipar.threads > 1) status = set(DftiParameter::user_threads, trig.ipar.threads);
  return status == 0 ? ryn_dft_dfti_commit_descriptor_external(trig.handle) : status;
}

/// An end that the transform leaves alone is mostly scaled with the rest.
template <class R>
void normalise(const Trig<R>& trig, Direction direction, R* f) {
  const Index n = trig.ipar.n;
  const bool forward = direction == Direction::forward;
  const R factor = forward ? 1 / static_cast<R>(n) : R{0.5};
  if (trig.ipar.type == TrigType::sine && !forward) return blas::scal(n - 1, factor, Strided(f + 1, 1));
  blas::scal(trig.quarter() ? n : n + 1, factor, Strided(f, 1));
}

}  // namespace

template <class R>
Int Trig<R>::init(Int n, TrigType type) const {
  ipar.n = n;
  ipar.type = type;
  ipar.error_switch = ipar.warning_switch = ipar.build_tables = ipar.message_set = ipar.threads = 1;
  ipar.raw = 0;
  tolerance() = default_tolerance();
  return ipar.status = status_ok;
}

template <class R>
Int Trig<R>::commit(const R* f) const {
  if (ipar.status != status_ok) return refuse(*this, TrigCode::commit_out_of_turn, status_wrong_stage);
  if (ipar.n < 2) return refuse(*this, TrigCode::too_short, status_bad_parameter);
  if (!known(ipar.type)) return refuse(*this, TrigCode::unknown_type, status_bad_parameter);

  bool corrected = false;
  if (ipar.type != TrigType::cosine && !quarter() && tolerance() < 0) {
    report(TrigCode::negative_tolerance);
    tolerance() = default_tolerance();
    corrected = true;
  }
  const bool bad_ends = ipar.raw == 0 && check_ends(*this, f);
  if (ipar.build_tables != 0) build_tables(*this);
  if (ipar.threads < 0) {
    report(TrigCode::negative_threads);
    ipar.threads = 1;
    corrected = true;
  }
  if (ipar.build_tables != 0) {
    if (const Int core_status = make_descriptor(*this)) return ipar.status = core_failure(core_status);
  }
  return ipar.status = (bad_ends ? status_warning : 0) + (corrected ? status_corrected : 0);
}

template <class R>
Int Trig<R>::run(Direction direction, R* f) const {
  if (ipar.status != status_ok) return refuse(*this, TrigCode::transform_out_of_turn, status_wrong_stage);
  if (!known(ipar.type)) return refuse(*this, TrigCode::unknown_type, status_bad_parameter);
  // No commit accepts such a length, so the tables and the descriptor cannot belong to it.
  if (ipar.n < 2) return refuse(*this, TrigCode::length_lost, status_wrong_stage);

  const Int status = kernel(direction, ipar.type == TrigType::half_sine && ipar.raw == 0 ? f + 1 : f);
  if (status == status_ok && ipar.raw == 0) normalise(*this, direction, f);
  return ipar.status = status;
}

Int free_trig_transform(Handle* handle, TrigParameters& ipar) {
  ipar.status = status_running;
  const Int core_status = ryn_dft_dfti_free_descriptor_external(handle);
  return ipar.status = core_status == 0 ? status_ok : Trig<double>{ipar, nullptr, handle}.core_failure(core_status);
}

template Int Trig<float>::init(Int, TrigType) const;
template Int Trig<double>::init(Int, TrigType) const;
template Int Trig<float>::commit(const float*) const;
template Int Trig<double>::commit(const double*) const;

}  // namespace ryn::pde

namespace ryn {
namespace {

pde::TrigParameters& parameters(Int* ipar) { return *reinterpret_cast<pde::TrigParameters*>(ipar); }

template <class R>
pde::Trig<R> trig(Int* ipar, R* par, pde::Handle* handle = nullptr) {
  return {parameters(ipar), par, handle};
}

}  // namespace

// The exported stages, one macro for each, given the full name of the entry; each stores the status of its stage.
#define RYN_TRIG_INIT_ENTRY(name, R) \
  RYN_API void name(RYN_TRIG_INIT_PARAMETERS(R)) { *status = trig(ipar, par).init(*n, pde::TrigType{*type}); }
#define RYN_TRIG_COMMIT_ENTRY(name, R) \
  RYN_API void name(RYN_TRIG_PARAMETERS(R)) { *status = trig(ipar, par, handle).commit(f); }
#define RYN_TRIG_RUN_ENTRY(name, R, direction) \
  RYN_API void name(RYN_TRIG_PARAMETERS(R)) { *status = trig(ipar, par, handle).run(pde::Direction::direction, f); }

RYN_TRIG_INIT_ENTRY(ryn_pdett_avx_s_init_trig_transform, float)
RYN_TRIG_INIT_ENTRY(ryn_pdett_avx_d_init_trig_transform, double)
RYN_TRIG_INIT_ENTRY(ryn_pdett_avx__s_init_trig_transform, float)
RYN_TRIG_INIT_ENTRY(ryn_pdett_avx__d_init_trig_transform, double)

RYN_TRIG_COMMIT_ENTRY(ryn_pdett_avx_s_commit_trig_transform, float)
RYN_TRIG_COMMIT_ENTRY(ryn_pdett_avx_d_commit_trig_transform, double)
RYN_TRIG_COMMIT_ENTRY(ryn_pdett_avx__s_commit_trig_transform, float)
RYN_TRIG_COMMIT_ENTRY(ryn_pdett_avx__d_commit_trig_transform, double)

RYN_TRIG_RUN_ENTRY(ryn_pdett_avx_s_forward_trig_transform, float, forward)
RYN_TRIG_RUN_ENTRY(ryn_pdett_avx_d_forward_trig_transform, double, forward)
RYN_TRIG_RUN_ENTRY(ryn_pdett_avx__s_forward_trig_transform, float, forward)
RYN_TRIG_RUN_ENTRY(ryn_pdett_avx__d_forward_trig_transform, double, forward)
RYN_TRIG_RUN_ENTRY(ryn_pdett_avx_s_backward_trig_transform, float, backward)
RYN_TRIG_RUN_ENTRY(ryn_pdett_avx_d_backward_trig_transform, double, backward)
RYN_TRIG_RUN_ENTRY(ryn_pdett_avx__s_backward_trig_transform, float, backward)
RYN_TRIG_RUN_ENTRY(ryn_pdett_avx__d_backward_trig_transform, double, backward)

RYN_API void ryn_pdett_avx_free_trig_transform(pde::Handle* handle, Int* ipar, Int* status) {
  *status = pde::free_trig_transform(handle, parameters(ipar));
}

RYN_API void ryn_pdett_avx__free_trig_transform(pde::Handle* handle, Int* ipar, Int* status) {
  *status = pde::free_trig_transform(handle, parameters(ipar));
}

}  // namespace ryn
