// The node for interleaved batches of short real transforms.
//
// A signal of n reals is read as h = n / 2 complex points, which form a matrix. The two-input kernels transform its
// columns and then its rows, with the twiddles and the scale in between, and a recombination of the bins k and h - k
// leads to or from the real spectrum. A group's value is split: a vector of real parts, then one of imaginary parts.
#include <numbers>

#include "common/planar.h"
#include "common/transpose.h"
#include "dft/codelets/two_input.h"
#include "dft/nodes/real_batches.h"
#include "dft/nodes/real_nodes.h"

namespace ryn::dft {
namespace {

constexpr Int longest_factor = 16;

template <class R>
struct DirectionTables {
  Table<Complex<R>> twiddles;       ///< By rows, times the scale.
  Table<Complex<R>> recombination;  ///< Entry k serves the bins k and h - k.
  Int first_twiddled_row;           ///< Row 0 holds nothing but the scale, and is skipped if that is 1.
};

template <class R>
struct InterleavedPlan {
  Int half;
  Int rows;
  Int columns;
  ByDirection<DirectionTables<R>> tables;
};

/// The two vectors of a split value, wherever it lies.
template <class R>
struct SplitValue {
  R re[lanes_of<R>];
  R im[lanes_of<R>];

  RYN_INLINE Planar<R> load() const { return {Vec<R>::load(re), Vec<R>::load(im)}; }

  RYN_INLINE void store(Planar<R> value) {
    value.re.store(re);
    value.im.store(im);
  }
};

template <class R>
struct alignas(64) Matrix {
  SplitValue<R> values[longest_factor * longest_factor];
};

// The kernels count in pairs of reals.
template <class R>
constexpr Int value_stride = lanes_of<R>;

template <class R>
constexpr Int full_width = lanes_of<R> / 2;

template <class R>
const TwoInputTables<R>& kernels() {
  return *by_precision<R>(&dft_two_input_tables_s, &dft_two_input_tables_d);
}

template <class R>
RYN_INLINE Planar<R> load_bin(const Complex<R>* bin) {
  using V = Vec<Complex<R>>;
  auto parts = deinterleave(V::load(bin), V::load(bin + V::lanes));
  return {parts.re, parts.im};
}

template <class R>
RYN_INLINE void store_bin(Complex<R>* bin, Vec<R> re, Vec<R> im) {
  auto halves = interleave(re, im);
  halves[0].store(bin);
  halves[1].store(bin + lanes_of<Complex<R>>);
}

/// A split value takes the room of the bin that it will become.
template <class R>
SplitValue<R>* as_split(Complex<R>* bin) {
  return reinterpret_cast<SplitValue<R>*>(bin);
}

/// The twiddle step of all columns at once, row after row, so that the values and the twiddles are read in order.
template <class R>
RYN_INLINE void twiddle_matrix(SplitValue<R>* matrix, const InterleavedPlan<R>& plan,
                               const DirectionTables<R>& tables) {
  const Complex<R>* const twiddles = tables.twiddles.get();
  const Index end = plan.half;
  for (Index i = tables.first_twiddled_row * plan.columns; i < end; ++i) {
    matrix[i].store(matrix[i].load() * Planar<R>::broadcast(twiddles[i]));
  }
}

// Forward.

/// From the h split bins of the complex transform to the h + 1 interleaved ones of the real transform, in place.
template <class R>
RYN_FLATTEN void recombine_forward(Complex<R>* bins, Index stride, Index h, const Complex<R>* table) {
  auto first = as_split(bins)->load();
  store_bin(bins, first.re + first.im, Vec<R>{});
  store_bin(bins + h * stride, first.re - first.im, Vec<R>{});
  for (Index k = 1; 2 * k < h; ++k) {
    auto a = as_split(bins + k * stride)->load();
    auto b = as_split(bins + (h - k) * stride)->load();
    auto w = Planar<R>::broadcast(table[k]);
    const auto sum = a.im + b.im;
    const auto difference = a.re - b.re;
    const auto p = w.re * sum + w.im * difference;
    const auto q = w.im * sum - w.re * difference;
    store_bin(bins + k * stride, b.re + p, q - b.im);
    store_bin(bins + (h - k) * stride, a.re - p, q - a.im);
  }
  if (h % 2 == 0) {
    auto middle = as_split(bins + h / 2 * stride)->load();
    store_bin(bins + h / 2 * stride, middle.re, -middle.im);
  }
}

template <class R>
void forward_two_points(const R* x, Index in_stride, Complex<R>* bins, Index out_stride,
                        const DirectionTables<R>& tables) {
  Planar<R> z = {Vec<R>::load(x), Vec<R>::load(x + in_stride)};
  if (tables.first_twiddled_row == 0) z = tables.twiddles[0].re * z;
  store_bin(bins, z.re + z.im, Vec<R>{});
  store_bin(bins + out_stride, z.re - z.im, Vec<R>{});
}

template <class R>
void forward_group(const InterleavedPlan<R>& plan, const Dimension& points, const R* x, Complex<R>* bins,
                   SplitValue<R>* matrix) {
  const DirectionTables<R>& tables = plan.tables.forward;
  const Index in_stride = points.in_stride;
  const Index out_stride = points.out_stride;
  if (plan.half == 1) return forward_two_points(x, in_stride, bins, out_stride, tables);

  const auto down_column = kernels<R>().forward[plan.rows - 1];
  for (Index u = 0; u < plan.columns; ++u) {
    const R* const even = x + 2 * u * in_stride;
    down_column(even, even + in_stride, wrapping_product(points.in_stride, plan.columns), matrix[u].re, matrix[u].im,
                value_stride<R> * plan.columns, full_width<R>, 1);
  }
  twiddle_matrix(matrix, plan, tables);
  const auto along_row = kernels<R>().forward[plan.columns - 1];
  for (Index j = 0; j < plan.rows; ++j) {
    const SplitValue<R>& from = matrix[j * plan.columns];
    SplitValue<R>& to = *as_split(bins + j * out_stride);
    along_row(from.re, from.im, value_stride<R>, to.re, to.im, wrapping_product(points.out_stride, plan.rows),
              full_width<R>, 1);
  }
  recombine_forward(bins, out_stride, plan.half, tables.recombination.get());
}

template <class R>
Int dft_interleaved_real_forward_worker(const Descriptor& d, Operands<R, Complex<R>> data, Share transforms) {
  Matrix<R> matrix;
  for (Index g = transforms.begin; g < transforms.end; g += lanes_of<R>) {
    forward_group(plan_of<InterleavedPlan<R>>(d), d.norm_dims[0], data.in + g, data.out + g, matrix.values);
  }
  return status_ok;
}

// Backward.

/// From the h + 1 bins of the real transform to the h split ones of the complex transform, without a factor 1/2.
template <class R>
RYN_FLATTEN void recombine_backward(const Complex<R>* bins, Index stride, SplitValue<R>* z, Index h,
                                    const Complex<R>* table) {
  const auto first = load_bin(bins).re;
  const auto last = load_bin(bins + h * stride).re;
  z[0].store({first + last, first - last});
  for (Index k = 1; 2 * k < h; ++k) {
    auto a = load_bin(bins + k * stride);
    auto b = load_bin(bins + (h - k) * stride);
    auto w = Planar<R>::broadcast(table[k]);
    Planar<R> even = {a.re + b.re, a.im - b.im};
    Planar<R> odd = {a.re - b.re, a.im + b.im};
    const auto u = w.im * odd.re - w.re * odd.im;
    const auto v = w.re * odd.re + w.im * odd.im;
    z[k].store({even.re + u, even.im + v});
    z[h - k].store({even.re - u, v - even.im});
  }
  if (h % 2 == 0) z[h / 2].store(R{2} * conj(load_bin(bins + h / 2 * stride)));
}

template <class R>
void backward_group(const InterleavedPlan<R>& plan, const Dimension& points, const Complex<R>* bins, R* x,
                    SplitValue<R>* matrix) {
  const DirectionTables<R>& tables = plan.tables.backward;
  recombine_backward(bins, points.in_stride, matrix, plan.half, tables.recombination.get());

  const auto down_column = kernels<R>().backward[plan.rows - 1];
  const Int row_stride = value_stride<R> * plan.columns;
  for (Index u = 0; u < plan.columns; ++u) {
    down_column(matrix[u].re, matrix[u].im, row_stride, matrix[u].re, matrix[u].im, row_stride, full_width<R>);
  }
  twiddle_matrix(matrix, plan, tables);
  const auto along_row = kernels<R>().backward[plan.columns - 1];
  for (Index j = 0; j < plan.rows; ++j) {
    const SplitValue<R>& from = matrix[j * plan.columns];
    R* const even = x + 2 * j * points.out_stride;
    along_row(from.re, from.im, value_stride<R>, even, even + points.out_stride,
              wrapping_product(points.out_stride, plan.rows), full_width<R>);
  }
}

template <class R>
Int dft_interleaved_real_backward_worker(const Descriptor& d, Operands<Complex<R>, R> data, Share transforms) {
  Matrix<R> matrix;
  for (Index g = transforms.begin; g < transforms.end; g += lanes_of<R>) {
    backward_group(plan_of<InterleavedPlan<R>>(d), d.norm_dims[0], data.in + g, data.out + g, matrix.values);
  }
  return status_ok;
}

// The commit.

/// The largest divisor of h that is not above its square root.
Int smaller_factor(Int h) {
  Int factor = 1;
  for (Int a = 2; a * a <= h; ++a) {
    if (h % a == 0) factor = a;
  }
  return factor;
}

template <class R>
void fill_twiddles(DirectionTables<R>& tables, const InterleavedPlan<R>& plan, double scale, Direction direction) {
  tables.first_twiddled_row = scale == 1 ? 1 : 0;
  for (Int i = 0; i < plan.half; ++i) {
    const Int power = i / plan.columns * (i % plan.columns);
    const Complex<R> w =
        static_cast<R>(scale) * half_turns(static_cast<R>(static_cast<double>(-2 * power) / plan.half));
    tables.twiddles[i] = direction == Direction::forward ? w : conj(w);
  }
}

/// The forward table carries the factor 1/2 of the recombination.
template <class R>
Table<Complex<R>> recombination_table(Int n, Direction direction, Arena* arena) {
  const Int entries = ceil_div(n, 4);
  auto table = allocate_table<Complex<R>>(entries, record_alignment, arena);
  for (Int k = 0; table && k < entries; ++k) {
    const auto angle = static_cast<R>(k * (2 * std::numbers::pi / n));
    const R cosine = by_precision<R>(ryn_serv_libm_cosf, ryn_serv_libm_cos)(angle);
    const R sine = by_precision<R>(ryn_serv_libm_sinf, ryn_serv_libm_sin)(angle);
    table[k] = direction == Direction::forward ? Complex<R>{R{0.5} * cosine, static_cast<R>(0.5 - 0.5 * sine)}
                                               : Complex<R>{cosine, -sine};
  }
  return table;
}

template <class R>
Int build_plan(InterleavedPlan<R>& plan, const Descriptor& d) {
  const Int n = d.norm_dims[0].length;
  plan.half = n / 2;
  plan.rows = smaller_factor(plan.half);
  plan.columns = plan.half / plan.rows;
  if (n == 0 || plan.columns > longest_factor) return status_declined;

  Arena* const arena = plan_arena(d);
  auto& [forward, backward] = plan.tables;
  forward.twiddles = allocate_table<Complex<R>>(plan.half, record_alignment, arena);
  backward.twiddles = allocate_table<Complex<R>>(plan.half, record_alignment, arena);
  if (!forward.twiddles || !backward.twiddles) return status_no_memory;
  fill_twiddles(forward, plan, d.forward_scale, Direction::forward);
  fill_twiddles(backward, plan, d.backward_scale, Direction::backward);
  forward.recombination = recombination_table<R>(n, Direction::forward, arena);
  if (!forward.recombination) return status_no_memory;
  backward.recombination = recombination_table<R>(n, Direction::backward, arena);
  return backward.recombination ? status_ok : status_no_memory;
}

/// A length with too large a factor is declined only after the descriptor has been taken over.
template <class R>
Int dft_interleaved_real_commit(const BackendNode* node, Descriptor* descriptor) {
  using T = Complex<R>;
  Descriptor& d = *descriptor;
  if (!is_interleaved_real_batch<R>(d, 1)) return status_declined;
  constexpr Compute compute = by_direction<compute_in_groups<R, T, dft_interleaved_real_forward_worker<R>>,
                                           compute_in_groups<T, R, dft_interleaved_real_backward_worker<R>>>;
  return commit_plan<InterleavedPlan<R>, compute>(node, d, plan_arena(d),
                                                  [&](auto& plan) { return build_plan(plan, d); });
}

}  // namespace

constinit const BackendNode dft_node_interleaved_sr1d{dft_interleaved_real_commit<float>,
                                                      free_node<InterleavedPlan<float>>};
constinit const BackendNode dft_node_interleaved_dr1d{dft_interleaved_real_commit<double>,
                                                      free_node<InterleavedPlan<double>>};

}  // namespace ryn::dft
