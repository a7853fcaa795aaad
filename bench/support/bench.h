// Benchmarks as ratios: each kernel is timed in turn with a reference, and the best times of both are compared.
// A benchmark file enters its rows in one `Suite`; bench/level1.cpp is an example.
#pragma once

#include <algorithm>
#include <cstddef>
#include <functional>
#include <new>
#include <string>
#include <vector>

#include "common/scalar.h"
#include "support/random.h"

namespace ryn::bench {

/// The work that is timed. It is called many times, so its data must stay finite and normal however often it runs.
using Job = std::function<void()>;

/// Makes the data of a job, and returns the job, which owns them. Called only if the row is selected.
using Setup = std::function<Job()>;

struct Reference {
  std::string name;
  Setup setup;
  double runs = 1;  ///< How many runs of this job equal the work of one run of the kernel.
};

/// Enters a row: the kernel should reach `target` times the speed of the reference. A target of 0 only reports.
void compare(const std::string& name, double target, Reference reference, Setup kernel);

/// A constant of this type runs the function that enters a file's rows.
struct Suite {
  explicit Suite(void (*enter_rows)()) { enter_rows(); }
};

Reference peak_single(double operations);
Reference peak_double(double operations);

/// That many real additions and multiplications in the precision of T, independent and in AVX registers.
template <class T>
Reference peak(double operations) {
  return is_single<T> ? peak_single(operations) : peak_double(operations);
}

/// The bytes of a working set that are only read, read and written back, and only written.
struct Traffic {
  std::size_t read = 0;
  std::size_t updated = 0;
  std::size_t written = 0;
};

/// A plain AVX loop with the same traffic.
Reference stream(Traffic traffic);

/// The textbook loop for the same job.
inline Reference plain(Setup setup) { return {"plain", std::move(setup)}; }

template <class T>
struct CacheLineAllocator {
  using value_type = T;
  static constexpr std::align_val_t alignment{64};

  T* allocate(std::size_t n) { return static_cast<T*>(::operator new(n * sizeof(T), alignment)); }
  void deallocate(T* block, std::size_t) { ::operator delete(block, alignment); }
  bool operator==(const CacheLineAllocator&) const = default;
};

/// An array that starts on a cache line.
template <class T>
using Array = std::vector<T, CacheLineAllocator<T>>;

template <class T>
Array<T> random_array(Index n, std::uint64_t seed = 1) {
  Array<T> values(n);
  std::ranges::generate(values, [random = test::Random(seed)]() mutable { return random.uniform<T>(); });
  return values;
}

/// Keeps the compiler from dropping the computation of `value`, or of anything in memory.
template <class T>
void keep(const T& value) {
  asm volatile("" : : "r"(&value) : "memory");
}

}  // namespace ryn::bench
