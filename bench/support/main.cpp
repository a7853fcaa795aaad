// The entry of every benchmark program: times the rows and prints the table of ratios.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>

#include "standin/control.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

/// The best time of one run of a job. Batches are short, so that on a busy machine some still run undisturbed.
class BestTime {
 public:
  explicit BestTime(Job job) : job_(std::move(job)) {
    constexpr double shortest_batch = 200e-6;
    job_();
    while (time_batch() < shortest_batch) batch_ *= 2;
  }

  /// The first batch brings the data back into the caches; a long job has no use for that.
  void sample() {
    constexpr double long_job = 20e-3;
    if (best_ < long_job) time_batch();
    time_batch();
  }

  double seconds() const { return best_; }

 private:
  double time_batch() {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < batch_; ++i) job_();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    best_ = std::min(best_, seconds / batch_);
    return seconds;
  }

  Job job_;
  int batch_ = 1;
  double best_ = INFINITY;
};

/// Each row starts from a core that keeps no released block, as a program's first calls meet it, so that no row is
/// served by what an earlier one released. The job's first runs fill the core's store, and the best time is that of a
/// call repeated in steady state.
void measure(benchmark::State& state, double target, const Reference& reference, const Setup& setup) {
  constexpr int fewest_samples = 5;
  constexpr std::chrono::milliseconds shortest_row(250);
  standin::reset();
  BestTime baseline(reference.setup());
  BestTime kernel(setup());
  for ([[maybe_unused]] auto iteration : state) {
    const auto end = std::chrono::steady_clock::now() + shortest_row;
    for (int sample = 0; sample < fewest_samples || std::chrono::steady_clock::now() < end; ++sample) {
      baseline.sample();
      kernel.sample();
    }
  }
  state.SetLabel(reference.name);
  state.counters["seconds"] = kernel.seconds();
  state.counters["ratio"] = baseline.seconds() * reference.runs / kernel.seconds();
  state.counters["target"] = target;
}

class RatioTable : public benchmark::BenchmarkReporter {
  bool ReportContext(const Context&) override {
    std::printf("| %-52s | %12s | %-16s | %6s | %6s | %-5s |\n", "kernel", "microseconds", "reference", "ratio",
                "target", "");
    std::printf("|---|--:|---|--:|--:|---|\n");
    return true;
  }

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      const double ratio = run.counters.at("ratio");
      const double target = run.counters.at("target");
      std::printf("| %-52s | %12.3f | %-16s | %6.2f | %6.2f | %-5s |\n", run.run_name.function_name.c_str(),
                  run.counters.at("seconds") * 1e6, run.report_label.c_str(), ratio, target,
                  ratio < target ? "below" : "");
      std::fflush(stdout);
    }
  }
};

}  // namespace

void compare(const std::string& name, double target, Reference reference, Setup kernel) {
  benchmark::RegisterBenchmark(name.c_str(), measure, target, std::move(reference), std::move(kernel))->Iterations(1);
}

}  // namespace ryn::bench

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  ryn::bench::RatioTable table;
  benchmark::RunSpecifiedBenchmarks(&table);
}
