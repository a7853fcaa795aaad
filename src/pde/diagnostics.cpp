// The diagnostics of the Poisson solver.
#include <algorithm>
#include <tuple>

#include "pde/problem.h"
#include "pde/report.h"

namespace ryn::pde {
namespace {

// The `c` set takes the entry numbers of the table below as they stand, and the `f` set shifts
// them through in_set.
enum class MessageSet { c, f };

/// What one entry of a message shows: an element of the real array, or words of the integer array.
struct Values {
  // Zero lies in no range of the table, so a message without values treats each of its entries as
  // plain text.
  Int entry = 0;
  int first = 0;
  // Zero marks a real: fetch then reads par[first] and leaves the integer array alone.
  int words = 0;
  int distance = 1;
};

constexpr Values real(Int entry, int element) { return {entry, element}; }
constexpr Values word(Int entry, int index) { return {entry, index, 1}; }
constexpr Values words(Int entry, int first, int last) { return {entry, first, last - first + 1}; }
constexpr Values both_types(Int entry) { return {entry, 45, 2, 20}; }

/// A run of catalog entries, numbered as in the C set, and perhaps one more.
struct Message {
  Int code;
  Int first;
  Int last;
  Values values = {};
  Int postscript = 0;
};

// The lookup goes by code and takes the first match, so codes must be unique but their order is
// free. The entry named in the values must be one that the row prints, or the values are never
// shown. Code 904, for example, prints 167 with par[3], then 168, then the postscript 173.
constexpr Message messages[] = {
    {0, 13, 17, word(13, 12)},
    {1, 18, 22, word(18, 13)},
    {2, 38, 41, word(38, 12)},
    {3, 54, 58, real(54, 0)},
    {4, 59, 63, real(59, 1)},
    {5, 79, 82, word(79, 5)},
    {6, 87, 90, word(87, 6)},
    {7, 91, 94, word(91, 7)},
    {8, 95, 98, word(95, 8)},
    {9, 99, 102, word(99, 9)},
    {10, 115, 117, words(115, 5, 9)},
    {11, 33, 37, word(33, 14)},
    {12, 121, 123},
    {13, 127, 128, word(127, 5)},
    {14, 151, 152, word(152, 45)},
    {15, 162, 164, real(162, 1)},
    {16, 165, 166},
    {17, 50, 53, word(50, 13)},
    {18, 74, 78, real(74, 2)},
    {19, 83, 86, word(83, 5)},
    {20, 107, 110, word(107, 10)},
    {21, 111, 114, word(111, 11)},
    {22, 118, 120, words(118, 5, 11)},
    {23, 129, 130, word(130, 45)},
    {24, 133, 134, word(134, 45)},
    {25, 145, 146, word(146, 45)},
    {26, 156, 157},
    {27, 158, 159},
    {28, 160, 161},
    {29, 131, 132, word(132, 65)},
    {30, 135, 136, word(136, 65)},
    {31, 148, 150, both_types(149)},
    {32, 153, 155, both_types(154)},
    {900, 167, 168},
    {903, 169, 170},
    {904, 167, 168, real(167, 3), 173},
    {10000, 23, 27, word(23, 12)},
    {10001, 28, 32, word(28, 13)},
    {10002, 46, 49, word(46, 12)},
    {10003, 64, 68, real(64, 0)},
    {10004, 69, 73, real(69, 1)},
    {10009, 103, 106, word(103, 2)},
    {10012, 124, 126},
    {10014, 174, 175, word(175, 45)},
    {10015, 185, 187, real(185, 1)},
    {10016, 188, 189},
    {10020, 1196, 1201, words(1196, 10, 11)},
    {10023, 137, 138, word(138, 45)},
    {10024, 141, 142, word(142, 45)},
    {10026, 179, 180},
    {10027, 181, 182},
    {10028, 183, 184},
    {10029, 139, 140, word(140, 65)},
    {10030, 143, 144, word(144, 65)},
    {10032, 176, 178, both_types(177)},
    {10067, 1184, 1189, words(1184, 6, 7)},
    {10089, 1190, 1195, words(1190, 8, 9)},
    {10202, 42, 45, word(42, 12)},
    {10900, 190, 191},
    {10903, 192, 193},
    {10904, 194, 196, real(194, 3)},
};

constexpr Message unlisted = {0, 197, 200};

constexpr Int banner = 10;
constexpr Int error_heading = 11;
constexpr Int warning_heading = 12;

// Entries up to 202 move by 193 and later ones by 18, which keeps the two sets apart: 10 becomes
// 203 and 202 becomes 395, while 1184 becomes 1202 and 1201 becomes 1219.
Int in_set(MessageSet set, Int entry) { return set == MessageSet::c ? entry : entry + (entry <= 202 ? 193 : 18); }

// Both families of codes start their warnings at 900: 15 and 10202 are errors, 904 and 10904 are
// warnings. Whatever lies outside the two error ranges, a negative code included, counts as a
// warning.
bool is_error(Int code) { return (code >= 0 && code < 900) || (code >= 10000 && code < 10900); }

Int governing_switch(Int code, const Int* ipar) { return ipar[is_error(code) ? 1 : 2]; }

template <class R>
const char* fetch(Int number, Values values, const Int* ipar, const R* par) {
  if (values.words == 0) return ryn_serv_get_msg(number, 1, double{par[values.first]});
  // Seven fields fit the longest run in the table, entry 118 with ipar[5] to ipar[11]. All seven
  // strings are passed on, and those past values.words stay empty.
  std::array<ValueField, 7> fields;
  for (int k = 0; k < values.words; ++k) fields[k] = ValueField(ipar[values.first + k * values.distance]);
  return std::apply([&](const auto&... field) { return ryn_serv_get_msg(number, values.words, field.text()...); },
                    fields);
}

void route(const Report& report, MessageSet set, Int message_switch) {
  // A positive switch prints the report, and any other value sends it to the log file.
  // Problem::report stops at zero beforehand, but the exported functions do not, so a zero from
  // them logs as well.
  if (message_switch > 0) return ryn_serv_format_print(0, "%.4105s", 1, report.text());
  if (report.log("RYN_Poisson_Library_Log.txt")) return;
  // If the log cannot be opened, these three notices are printed in place of the report. Zero is
  // passed unshifted in both sets.
  for (Int notice : {0, in_set(set, 201), in_set(set, 202)}) ryn_serv_print(1, notice, 0);
  if (set == MessageSet::f) std::fflush(nullptr);
}

template <class R>
void print_diagnostics(MessageSet set, Int code, const Int* ipar, const R* par) {
  const Message* const row = std::ranges::find(messages, code, &Message::code);
  const bool listed = row != std::end(messages);
  const Message& message = listed ? *row : unlisted;

  Report report(" ");
  const auto add = [&](Int entry) {
    const Int number = in_set(set, entry);
    // The table holds C numbers, so the comparison takes the entry before its shift.
    const bool plain = entry != message.values.entry;
    if (report.append(plain ? ryn_serv_get_msg(number, 0) : fetch(number, message.values, ipar, par)))
      report.end_line();
  };
  add(banner);
  add(listed && is_error(code) ? error_heading : warning_heading);
  for (Int entry = message.first; entry <= message.last; ++entry) add(entry);
  if (message.postscript != 0) add(message.postscript);
  route(report, set, governing_switch(code, ipar));
}

}  // namespace

template <class R>
void Problem<R>::report(Int code) const {
  // The table's indexes and the switches count integers from the start of the caller's array,
  // which ipar overlays.
  const auto* const words = reinterpret_cast<const Int*>(&ipar);
  if (governing_switch(code, words) == 0) return;
  print_diagnostics(ipar.message_set != 0 ? MessageSet::c : MessageSet::f, code, words, par);
}

// The template is defined in this source file, so the stages elsewhere link against these two
// instances.
template void Problem<float>::report(Int) const;
template void Problem<double>::report(Int) const;

}  // namespace ryn::pde

namespace ryn {

RYN_API void ryn_pdepl_avx_s_pl_print_diagnostics_c(const Int* code, const Int* ipar, const float* par, const char*,
                                                    Int) {
  pde::print_diagnostics(pde::MessageSet::c, *code, ipar, par);
}

RYN_API void ryn_pdepl_avx_s_pl_print_diagnostics_f(const Int* code, const Int* ipar, const float* par, const char*,
                                                    Int) {
  pde::print_diagnostics(pde::MessageSet::f, *code, ipar, par);
}

RYN_API void ryn_pdepl_avx_d_pl_print_diagnostics_c(const Int* code, const Int* ipar, const double* par, const char*,
                                                    Int) {
  pde::print_diagnostics(pde::MessageSet::c, *code, ipar, par);
}

RYN_API void ryn_pdepl_avx_d_pl_print_diagnostics_f(const Int* code, const Int* ipar, const double* par, const char*,
                                                    Int) {
  pde::print_diagnostics(pde::MessageSet::f, *code, ipar, par);
}

}  // namespace ryn
