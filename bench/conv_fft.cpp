// The FFT method of the convolution tasks, against the direct method on the same task. The time lies in the
// transforms, so one long convolution in one dimension stands for the rest.
#include <memory>

#include "ryn/conv.h"
#include "support/bench.h"

namespace ryn::bench {
namespace {

constexpr Int samples = 1 << 20;
constexpr Int taps = 4096;

/// A convolution task of double data with its operands and result.
struct Convolution {
  explicit Convolution(Int method) {
    ryn_conv_avx_newtask(&task, conv_job_convolution, 0, method, 0, 0, 1, &taps, &samples, &outputs);
  }
  ~Convolution() { ryn_conv_avx_deletetask(&task); }

  void run() { ryn_conv_avx_exec(task, x.data(), nullptr, y.data(), nullptr, z.data(), nullptr); }

  Int outputs = samples + taps - 1;
  ConvTask* task = nullptr;
  Array<double> x = random_array<double>(taps, 1);
  Array<double> y = random_array<double>(samples, 2);
  Array<double> z = Array<double>(outputs);
};

Setup task_of(Int method) {
  return [method] { return [c = std::make_shared<Convolution>(method)] { c->run(); }; };
}

const Suite suite([] { compare("dconv fft 2^20 x 4096", 15, {"direct", task_of(conv_method_direct)}, task_of(0)); });

}  // namespace
}  // namespace ryn::bench
