// The core's settings, reports and locks. Reports are kept for the tests to read, not printed.
#include <atomic>
#include <cstdarg>
#include <mutex>
#include <string_view>
#include <thread>
#include <utility>

#include "standin/control.h"

namespace ryn::standin {
namespace {

Settings current_settings;

std::mutex reports;
std::string last_warning;
Int last_warning_length = 0;
ArgumentError last_argument_error;

std::atomic<std::int64_t> mode_queries;
std::atomic<std::int64_t> letter_queries;

std::mutex letters_asked_lock;
std::string letters_asked;

// The list is a function-local static, built on first use, so `on_reset` works from the
// initialisers of other source files, such as `cleared_on_reset` in sparse_handle.cpp, whatever
// order they run in.
std::vector<void (*)()>& reset_actions() {
  static std::vector<void (*)()> actions;
  return actions;
}

}  // namespace

Settings& settings() { return current_settings; }

// The result is always true. It exists so that a namespace-scope constant can be initialised by
// the call and thereby register its action at start-up.
bool on_reset(void (*action)()) {
  reset_actions().push_back(action);
  return true;
}

// Each take function is called for its side effect of emptying what it returns. The registered
// actions run last, in the order of their registration.
void reset() {
  current_settings = {};
  take_warning();
  take_warning_length();
  take_argument_error();
  take_queries();
  take_letters();
  for (const auto action : reset_actions()) action();
}

std::string take_warning() {
  const std::lock_guard lock(reports);
  return std::exchange(last_warning, {});
}

/// Whether the routine of this name follows it with its length when it warns: hemm, syrk, herk, syr2k and her2k.
static bool passes_name_length(std::string_view routine) {
  // `substr(1)` throws on an empty name, so that case must leave first.
  if (routine.empty()) return false;
  // Drops the type letter, so "ZHEMM" and "CHEMM" both compare as "HEMM".
  const std::string_view stem = routine.substr(1);
  return stem == "HEMM" || stem == "SYRK" || stem == "HERK" || stem == "SYR2K" || stem == "HER2K";
}

Int take_warning_length() {
  const std::lock_guard lock(reports);
  return std::exchange(last_warning_length, 0);
}

// The two counters are swapped to zero one after the other. A query that arrives in between can be
// counted in one and not the other.
Queries take_queries() { return {.mode = mode_queries.exchange(0), .letters = letter_queries.exchange(0)}; }

std::string take_letters() {
  const std::lock_guard lock(letters_asked_lock);
  return std::exchange(letters_asked, {});
}

ArgumentError take_argument_error() {
  const std::lock_guard lock(reports);
  return std::exchange(last_argument_error, {});
}

}  // namespace ryn::standin

namespace ryn {

using standin::settings;

RYN_CORE Int ryn_serv_check_ptr(const void* block, const char*) { return block == nullptr; }

RYN_CORE Int ryn_serv_check_ptr_and_warn(const void* block, const char* routine, ...) {
  if (block != nullptr) return 0;
  // Only the symmetric and Hermitian products and updates follow the name with its length; for the others there is
  // no word to read.
  Int length = 0;
  // `va_arg` on an argument that was never passed is undefined behaviour, so the name decides
  // whether the list is opened.
  if (standin::passes_name_length(routine)) {
    std::va_list rest;
    va_start(rest, routine);
    length = va_arg(rest, Int);
    va_end(rest);
  }
  const std::lock_guard lock(standin::reports);
  standin::last_warning = routine;
  standin::last_warning_length = length;
  return 1;
}

RYN_CORE void ryn_serv_xerbla(const char* routine, const Int* position, Int routine_length) {
  const std::lock_guard lock(standin::reports);
  // The name is cut by the length given, so it needs no terminator.
  standin::last_argument_error = {std::string(routine, routine_length), *position};
}

RYN_CORE Int ryn_serv_lsame(const char* a, const char* b, Int, Int) {
  ++standin::letter_queries;
  {
    const std::lock_guard lock(standin::letters_asked_lock);
    // Both letters are kept as they came, before case folding, so each query adds exactly two
    // characters.
    standin::letters_asked += {*a, *b};
  }
  const auto upper = [](char letter) { return letter >= 'a' && letter <= 'z' ? letter - 'a' + 'A' : letter; };
  return upper(*a) == upper(*b);
}

// Spins until the word was 0 before the exchange. The acquire here pairs with the release in
// `ryn_serv_unlock`, which makes the previous holder's writes visible. It isn't recursive: a
// thread that locks twice waits for itself forever.
RYN_CORE void ryn_serv_lock(Int* word) {
  while (std::atomic_ref(*word).exchange(1, std::memory_order_acquire) != 0) std::this_thread::yield();
}

RYN_CORE void ryn_serv_unlock(Int* word) { std::atomic_ref(*word).store(0, std::memory_order_release); }

RYN_CORE Int ryn_serv_cpu_detect() { return settings().processor_class; }
RYN_CORE Int ryn_serv_cpuisbulldozer() { return settings().bulldozer; }
RYN_CORE Int ryn_serv_cbwr_get(Int) {
  ++standin::mode_queries;
  return settings().reproducible ? 2 : 1;
}
RYN_CORE Int ryn_serv_get_cache_size(Int) { return settings().cache_bytes; }

RYN_CORE void ryn_serv_cache_info(CacheInfo* info) {
  *info = {.known = settings().cache_bytes != 0, .bytes = settings().cache_bytes};
}

}  // namespace ryn
