// The services table of the transforms, and the text services of their verbose line.
#include <algorithm>
#include <cstdio>
#include <mutex>
#include <utility>

#include "frame/core/dft.h"
#include "standin/dft.h"
#include "standin/team.h"

namespace ryn::standin {
namespace {

using dft::TeamRecord;

// Supplies the threading callbacks and text functions the library calls through its services table
// and exports. serve fills a descriptor's table once; the callbacks then split tasks, crews or
// gangs over threads through first_failure and read the settings at call time. The settings and
// the last verbose line are shared by the whole process, and a reset restores both. `guard` covers
// the filling of the table and the verbose line, but not the settings.
DftSettings current_settings;
std::mutex guard;
std::string verbose_line;

// Defined after the variables it resets, so they are initialized before the callback is
// registered.
const bool resets = on_reset([] {
  current_settings = {};
  take_verbose_line();
});

/// A node may ask for far more tasks than there are threads. Each thread then plays several in turn.
Int parallel_for(Int tasks, dft::Worker worker, void* context) {
  tasks = std::max(tasks, 1);
  const Int threads = std::clamp(settings().threads, 1, tasks);
  return first_failure(threads, [&](Int thread) {
    Int first_status = dft::status_ok;
    // Tasks are dealt out by stride: with 10 tasks and 4 threads, thread 1 plays 1, 5 and 9. A
    // failure does not stop the rest; the first one is reported at the end.
    for (Int task = thread; task < tasks; task += threads) {
      const Int status = worker(task, tasks, context);
      if (first_status == dft::status_ok) first_status = status;
    }
    return first_status;
  });
}

Int crew_parallel_for(Int threads, dft::CrewWorker worker, void* context) {
  threads = std::max(threads, 1);
  // One record is shared by the whole crew. It lives on this stack frame, so it is valid only
  // until first_failure returns.
  TeamRecord crew{};
  return first_failure(threads, [&](Int thread) { return worker(&crew, thread, threads, context); });
}

/// With more gangs than threads, each thread plays several gangs of one in turn.
Int lone_gangs(Int threads, Int gangs, dft::GangWorker worker, void* context) {
  return first_failure(threads, [&](Int thread) {
    Int status = dft::status_ok;
    for (Int gang = thread; gang < gangs && status == dft::status_ok; gang += threads) {
      TeamRecord record{};
      status = worker(&record, gangs, gang, 1, 0, context);
    }
    return status;
  });
}

Int gang_parallel_for(dft::GangForm form, Int threads, Int jobs, dft::GangWorker worker, void* context) {
  threads = std::max(threads, 1);
  // At least one gang is formed even without jobs. Only the one_per_job form can ask for more
  // gangs than threads.
  const Int gangs = std::max(form == dft::GangForm::one_per_job ? jobs : std::min(jobs, threads), 1);
  if (gangs >= threads) return lone_gangs(threads, gangs, worker, context);
  std::vector<TeamRecord> records(gangs);
  return first_failure(threads, [&](Int thread) {
    const Int gang = thread % gangs;
    // The first threads % gangs gangs get one more member. Eight threads in 3 gangs make sizes 3,
    // 3 and 2, and thread 7 is member 2 of gang 1.
    const Int size = threads / gangs + (gang < threads % gangs ? 1 : 0);
    return worker(&records[gang], gangs, gang, size, thread / gangs, context);
  });
}

}  // namespace

DftSettings& dft_settings() { return current_settings; }

void serve(const dft::Descriptor& descriptor) {
  const std::lock_guard lock(guard);
  dft::Services& services = *descriptor.services;
  // A filled parallel_for marks a table that was served before. The lock keeps two threads from
  // filling it at once.
  if (services.parallel_for != nullptr) return;
  services.rules_enabled = []() -> Int { return current_settings.rules_enabled; };
  services.default_threads = services.max_threads = [] { return settings().threads; };
  services.parallel_for = services.parallel_for_pass = parallel_for;
  services.barrier_parallel_for = services.crew_parallel_for = crew_parallel_for;
  services.gang_parallel_for = gang_parallel_for;
  services.force_one_thread = []() -> Int { return current_settings.force_one_thread; };
}

std::string take_verbose_line() {
  const std::lock_guard lock(guard);
  return std::exchange(verbose_line, {});
}

}  // namespace ryn::standin

namespace ryn::dft {

RYN_CORE const Int* ryn_serv_verbose_mode() { return &standin::dft_settings().verbose; }

RYN_CORE Int ryn_serv_vsnprintf_s(char* text, std::size_t room, std::size_t most, const char* format,
                                  std::va_list arguments) {
  std::string standard = format;
  // Rewrites the size prefix `I` to the standard `t`, so "%Ii" becomes "%ti". The search can
  // resume at the same place because the rewritten text no longer matches.
  for (auto at = standard.find("%Ii"); at != standard.npos; at = standard.find("%Ii", at)) standard[at + 1] = 't';
  // Writes at most `most` characters and the terminator; a longer text is reported as -1 below.
  const Int length = std::vsnprintf(text, std::min(room, most + 1), standard.c_str(), arguments);
  return std::cmp_less_equal(length, most) ? length : -1;
}

RYN_CORE void ryn_serv_print_verbose_info(Int, const char* line, double) {
  const std::lock_guard lock(standin::guard);
  // Keeps the latest line only, until take_verbose_line collects it and leaves an empty one.
  standin::verbose_line = line;
}

RYN_CORE void ryn_serv_get_version_string_c(char* text, Int room) { std::snprintf(text, room, "ryn stand-in core"); }

}  // namespace ryn::dft
