// Transforms by the legacy path. A complex transform counts 5 n log2 n operations, a real one half.
#include <memory>

#include "dft/radix2/transform.h"
#include "qpo/fft/fft.h"
#include "ryn/dft_radix2.h"
#include "support/bench.h"
#include "support/legacy.h"

namespace ryn::bench {
namespace {

using namespace dft;

// The leading 5.0 carries the product in double: order 16 gives 5 * 16 * 65536 = 5242880.
double operations(Int order) { return 5.0 * order * (1 << order); }

// Times the transform with no descriptor around it. The sizes are asked for first, then the
// context is built once, and a run makes only the transform call.
Setup bare_fft(Int order) {
  return [=] {
    using namespace qpo;
    Int context_bytes, init_bytes, work_bytes;
    qpo_fft_get_size<double>(Kind::interleaved, order, qpo_scale_none, 0, &context_bytes, &init_bytes, &work_bytes);
    // Initialisation is handed this block and yields the context, so the job holds both. Sharing
    // the block keeps its address when the job is copied.
    const auto memory = std::make_shared<Array<char>>(context_bytes);
    FftContext<double>* context;
    // The initialisation buffer is a temporary that ends with this statement; the job keeps only
    // the context memory and the work buffer.
    qpo_fft_init(Kind::interleaved, &context, order, qpo_scale_none, 0, memory->data(), Array<char>(init_bytes).data());
    return [memory, context, work = Array<char>(work_bytes), x = random_array<ComplexD>(1 << order),
            y = Array<ComplexD>(1 << order)]() mutable {
      qpo_fft(qpo::Direction::forward, x.data(), y.data(), context, work.data());
    };
  };
}

/// Forward and not in place.
template <class T>
Setup legacy(std::vector<Int> lengths, Allowance workspace = Allowance::allow) {
  return [=] {
    const std::shared_ptr d = test::create_descriptor<T>(lengths);
    d->placement = Placement::not_in_place;
    d->packed_format = PackedFormat::perm;
    d->workspace = workspace;
    test::commit_legacy<T>(*d);
    return [d, x = random_array<T>(d->total_points), y = Array<T>(d->total_points)]() mutable {
      test::forward(*d, x.data(), y.data());
    };
  };
}

/// The scale keeps the norm, so that the data stay finite.
Setup radix2(Int order) {
  return [=] {
    const std::shared_ptr record = test::create_descriptor<float>({1 << order});
    record->first_length = 1 << order;
    record->length_order = order;
    record->commit_forward_scale_f = 1.0F / static_cast<float>(1 << order / 2);
    ryn_dft_avx_c_fft_init(record.get(), record.get());
    // One array is both source and destination, so each run transforms the result of the run
    // before.
    return [record, x = random_array<ComplexF>(1 << order)]() mutable {
      dft_radix2_forward_c(x.data(), x.data(), record.get(), nullptr);
    };
  };
}

const Suite suite([] {
  for (const Int order : {16, 20}) {
    const std::string n = std::to_string(1 << order);
    // The baseline is the bare transform of the same order, so the row shows what the descriptor
    // path costs on top of it.
    compare("descriptor z " + n, 0.9, {"fft", bare_fft(order)}, legacy<ComplexD>({1 << order}));
    compare("four-step z " + n, 0, peak<double>(operations(order)), legacy<ComplexD>({1 << order}, Allowance::avoid));
    compare("radix-2 c " + n, 0, peak<float>(operations(order)), radix2(order));
  }
  for (const Int order : {12, 13}) {
    compare("radix-2 c " + std::to_string(1 << order), 0, peak<float>(operations(order)), radix2(order));
  }
  // 256 x 256 has 2^16 points, and the count depends on the total alone, so order 16 serves here
  // too.
  compare("legacy z 256 x 256", 0.35, peak<double>(operations(16)), legacy<ComplexD>({256, 256}));
  compare("legacy c 256 x 256", 0.35, peak<float>(operations(16)), legacy<ComplexF>({256, 256}));
  compare("legacy d 256 x 256", 0, peak<double>(operations(16) / 2), legacy<double>({256, 256}));
});

}  // namespace
}  // namespace ryn::bench
