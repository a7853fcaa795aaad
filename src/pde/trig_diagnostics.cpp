// The diagnostics of the trigonometric transforms.
#include "frame/core/pde.h"
#include "pde/report.h"
#include "pde/trig.h"

namespace ryn::pde {
namespace {

constexpr const char* log_file = "RYN_Trig_Transforms_Log.txt";

/// A report whose lines are given by their numbers in the double-precision C set.
class TrigReport : public Report {
 public:
  TrigReport(bool error, Int set_offset) : Report(""), set_offset_(set_offset) {
    end_line();
    line(ryn_serv_get_msg(396, 0));
    line(ryn_serv_get_msg(error ? 397 : 398, 0));
  }

  TrigReport& add(Int entry) { return line(ryn_serv_get_msg(entry + set_offset_, 0)); }
  TrigReport& add(Int entry, const char* value) { return line(ryn_serv_get_msg(entry + set_offset_, 1, value)); }
  TrigReport& add(Int entry, double value) { return line(ryn_serv_get_msg(entry + set_offset_, 1, value)); }
  TrigReport& add(Int entry, Int value) { return add(entry, ValueField(value).text()); }

 private:
  TrigReport& line(const char* text) {
    append(text);
    end_line();
    return *this;
  }

  Int set_offset_;
};

template <class R>
TrigReport& add_body(TrigReport& report, TrigCode code, const Trig<R>& trig, const char* text) {
  const TrigParameters& ipar = trig.ipar;
  const auto end_not_zero = [&](Int first) -> TrigReport& {
    return report.add(first, text).add(first + 1, trig.tolerance()).add(first + 2);
  };
  switch (code) {
    case TrigCode::commit_out_of_turn: return report.add(449, ipar.status).add(450);
    case TrigCode::too_short: return report.add(451, ipar.n).add(452);
    case TrigCode::unknown_type: return report.add(453, static_cast<Int>(ipar.type)).add(454).add(455).add(456);
    case TrigCode::no_tables: return report.add(457).add(458).add(459);
    case TrigCode::transform_out_of_turn: return report.add(460).add(461, ipar.status).add(462).add(463);
    case TrigCode::length_lost: return report.add(464).add(465, ipar.n).add(466);
    case TrigCode::negative_tolerance:
      return report.add(467, trig.tolerance()).add(468).add(469).add(470).add(471, trig.default_tolerance());
    case TrigCode::sine_start_not_zero: return end_not_zero(472);
    case TrigCode::sine_end_not_zero: return end_not_zero(475);
    case TrigCode::half_cosine_end_not_zero: return end_not_zero(478);
    case TrigCode::negative_threads: return report.add(481, ipar.threads).add(482).add(483, 1);
    case TrigCode::half_sine_start_not_zero: return end_not_zero(484);
    case TrigCode::core_failed: return report.add(487, text);
  }
  return report;
}

}  // namespace

template <class R>
void Trig<R>::report(TrigCode code, const char* text) const {
  const bool error = code <= TrigCode::length_lost || code == TrigCode::core_failed;
  const Int governing_switch = error ? ipar.error_switch : ipar.warning_switch;
  if (governing_switch == 0) return;

  constexpr Int entries_of_a_set = 39;
  TrigReport report(error, ((is_single<R> ? 2 : 0) - (ipar.message_set == 0 ? 1 : 0)) * entries_of_a_set);
  add_body(report, code, *this, text).end_line();

  if (governing_switch > 0) {
    ryn_serv_printf_s("%.3079s", report.text());
  } else {
    if (report.log(log_file)) return;
    ryn_serv_print(1, 0, 0);
    ryn_serv_print(1, 408, 1, log_file);
    ryn_serv_print(1, 409, 0);
  }
  std::fflush(nullptr);
}

template <class R>
Int Trig<R>::core_failure(Int core_status) const {
  constexpr Int room = 80;
  char text[room + 1] = {};
  ryn_dft_dfti_error_message_external(text, room, &core_status);
  report(TrigCode::core_failed, text);
  return status_transform_failed;
}

template void Trig<float>::report(TrigCode, const char*) const;
template void Trig<double>::report(TrigCode, const char*) const;
template Int Trig<float>::core_failure(Int) const;
template Int Trig<double>::core_failure(Int) const;

}  // namespace ryn::pde
