// What tests can ask of the stand-in core, and tell it. The real core has nothing of the kind.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "frame/core/services.h"

/// Marks a C++ function of the stand-in that tests and benchmarks may call.
#if !defined(_WIN32)
#define RYN_STANDIN_API __attribute__((visibility("default")))
#elif defined(RYN_BUILDING_CORE)
#define RYN_STANDIN_API __declspec(dllexport)
#else
#define RYN_STANDIN_API
#endif

namespace ryn::standin {

/// What the core answers when asked. Change it only while no routine of the library is running.
struct Settings {
  bool reproducible = false;
  Int processor_class = avx_processor_class;
  bool bulldozer = false;
  Int cache_bytes = 8 << 20;  ///< 0: the core has no information.
  Int threads = 1;
  bool watch_memory = false;       ///< Fill every block handed out with NaN, and record every request.
  bool null_for_no_bytes = false;  ///< Answer a request for zero bytes with null, as a core may.
  /// The most that released blocks may hold for reuse; past it they go back to the system.
  std::int64_t keep_at_most = std::int64_t{256} << 20;
};

RYN_STANDIN_API Settings& settings();

/// Restores the default settings, forgets all requests, refusals and reports, and gives the kept blocks back.
RYN_STANDIN_API void reset();

/// How often the library asked the core for the reproducibility mode and compared option letters through it.
struct Queries {
  std::int64_t mode = 0;
  std::int64_t letters = 0;

  friend bool operator==(const Queries&, const Queries&) = default;
};

/// The questions asked since the last `take_queries` or `reset`.
RYN_STANDIN_API Queries take_queries();

/// The option letters compared through the core since the last `take_letters` or `reset`, in the order asked: for
/// each comparison the first character of the caller's option, then the letter it was compared with ("tTnN" for trans
/// "t" against "T", then diag "n" against "N").
RYN_STANDIN_API std::string take_letters();

/// How often the library called the core's axpy routines, and the sum of the lengths it passed them.
struct AxpyCalls {
  std::int64_t calls = 0;
  std::int64_t lengths = 0;

  friend bool operator==(const AxpyCalls&, const AxpyCalls&) = default;
};

/// The axpy calls made since the last `take_axpy_calls` or `reset`.
RYN_STANDIN_API AxpyCalls take_axpy_calls();

/// Has `reset` also call `action`, which clears the state of one family of services. Returns true, so that it can
/// initialise a constant of that family's file.
bool on_reset(void (*action)());

struct Request {
  std::size_t bytes;
  Int alignment;

  friend bool operator==(const Request&, const Request&) = default;
};

/// The allocations asked for while memory was watched, refused ones included, since the last `take_requests`.
RYN_STANDIN_API std::vector<Request> take_requests();

/// Refuses `count` allocations, after granting the next `granted`.
RYN_STANDIN_API void refuse_allocations(std::int64_t granted, std::int64_t count = 1);

/// Refuses every allocation from now on.
inline void refuse_all_allocations() { refuse_allocations(0, INT32_MAX); }

/// Stops refusing, and returns how many allocations were refused.
RYN_STANDIN_API std::int64_t stop_refusing();

RYN_STANDIN_API std::int64_t live_blocks();

/// The bytes of the released blocks kept for reuse, the room for their alignment included. `reset` gives them back.
RYN_STANDIN_API std::int64_t kept_bytes();

/// The minor page faults of the process so far, or -1 where the system does not count them.
RYN_STANDIN_API std::int64_t page_faults();

/// How many blocks were handed to the wrong routine for release, or never came from the core.
RYN_STANDIN_API std::int64_t wrong_releases();

/// The routine named by the last allocation warning, or empty. Reading clears it.
RYN_STANDIN_API std::string take_warning();

/// The length that followed the name in the last allocation warning, or 0 for a routine that passes none. Reading
/// clears it.
RYN_STANDIN_API Int take_warning_length();

struct ArgumentError {
  std::string routine;
  Int position = 0;

  friend bool operator==(const ArgumentError&, const ArgumentError&) = default;
};

/// The last report of an illegal argument, or one of position 0. Reading clears it.
RYN_STANDIN_API ArgumentError take_argument_error();

}  // namespace ryn::standin
