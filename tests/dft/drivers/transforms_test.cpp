// The legacy path from commit to result, in every kind of layout, against the definition of the transform.
#include <limits>
#include <numeric>

#include "support/legacy.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using namespace dft;
using Lengths = std::vector<Int>;

// Runs create, commit and compute of the legacy path on small transforms and compares every real
// in the buffer with a directly summed Fourier transform. check_layouts builds one Problem and
// crosses styles, placements, directions and precisions into Cases. For each Case, sides_of turns
// the problem into two lists of Cells, check fills a buffer from the input cells and runs the
// descriptor, and holds verifies the output cells and the untouched rest. Comparisons such as data
// >= Data::ccs and data <= Data::split rely on the order of the enumerators here.
enum class Data { complex, split, spectrum, ccs, pack, perm };
enum class Style { dense, padded, strided, reversed, adjacent, interleaved };
constexpr Style styles[] = {Style::dense,    Style::padded,   Style::strided,
                            Style::reversed, Style::adjacent, Style::interleaved};

// Two different powers of two, neither of them 1: a scale that is dropped or swapped changes the
// result, while multiplying by it adds no rounding.
constexpr double forward_scale = 0.5;
constexpr double backward_scale = 0.25;

/// A signal and its transform, dense.
struct Problem {
  Problem(Data kind, const Lengths& shape) : data(kind), lengths(shape) {
    const bool complex = data == Data::complex || data == Data::split;
    points = std::accumulate(lengths.begin(), lengths.end(), 1, std::multiplies());
    // Drawn in single precision even for the double runs, so both precisions start from values
    // they hold exactly and share one expected spectrum.
    signal = complex ? widened(Random().uniform<ComplexF>(points)) : widened(Random().uniform<float>(points));
    spectrum = signal;
    Index stride = 1;
    // One dimension per pass, the first length innermost. With lengths {2, 3} the second pass has
    // stride 2, and p = 5 has k = 5 / 2 % 3 = 2, so it sums before[1], before[3] and before[5].
    for (const Int n : lengths) {
      std::vector<Wide> roots;
      for (Int j = 0; j < n; ++j) roots.push_back(root_of_unity(-j, n));
      const std::vector<Wide> before = std::exchange(spectrum, std::vector<Wide>(points));
      for (Index p = 0; p < points; ++p) {
        // The index of p along this dimension; p - k * stride is then the start of its line.
        // Reducing j * k modulo n keeps the lookup inside the table of n roots.
        const Index k = p / stride % n;
        for (Index j = 0; j < n; ++j) spectrum[p] += before[p + (j - k) * stride] * roots[j * k % n];
      }
      stride *= n;
    }
  }

  bool packed() const { return data >= Data::ccs; }

  Data data;
  Lengths lengths;
  Int points;
  std::vector<Wide> signal;
  std::vector<Wide> spectrum;
};

struct Layout {
  // Strides, distance and size all count elements, not reals; Side::parts converts them.
  std::vector<Int> strides;  ///< The offset first.
  Int distance;
  Int size;
};

// For room {4, 3} and two members: dense gives strides {0, 1, 4}, distance 12 and size 24; padded
// {0, 1, 7}, 24 and 48; adjacent {0, 2, 8}, 1 and 24; interleaved {0, 1, 8}, 4 and 24.
Layout layout_of(Style style, const Lengths& room, Int count) {
  Layout layout{{0}};
  Int stride = style == Style::strided ? 2 : style == Style::adjacent ? count : 1;
  for (const Int n : room) {
    layout.strides.push_back(stride);
    stride = stride * n + (style == Style::padded ? 3 : 0);
    // Runs once, after the first dimension, when the list holds the offset and one stride. It
    // leaves room for the first line of every member before the second line of any.
    if (style == Style::interleaved && layout.strides.size() == 2) stride *= count;
  }
  const bool nested = style == Style::adjacent || style == Style::interleaved;
  layout.distance = style == Style::adjacent ? 1 : nested ? room[0] : stride;
  // In the nested styles the stride has already been multiplied by count, so multiplying again
  // would count the members twice.
  layout.size = nested ? stride : stride * count;
  // The first dimension runs backwards from its last element, so the offset keeps every place at
  // zero or above. Distance and size stay those of the dense layout.
  if (style == Style::reversed) layout.strides[0] = room[0] - 1, layout.strides[1] = -1;
  return layout;
}

/// A real that a transform reads or writes: where it lies in the first member of the batch, and its value there.
struct Cell {
  Index place;
  double value;
};

/// One side of a batch. Member t holds t + 1 times the values of the first.
struct Side {
  Layout layout;
  Int parts;        ///< Reals to an element.
  Index imaginary;  ///< From a real part to its imaginary part, or 0.
  std::vector<Cell> cells;

  Index step() const { return layout.distance * parts; }

  // Layout places are in elements and are scaled to reals here. The imaginary distance is already
  // in reals and is added afterwards. Where it is 0, the imaginary part of value is dropped.
  void add(const Lengths& position, Wide value) {
    const Index place =
        std::inner_product(position.begin(), position.end(), layout.strides.begin() + 1, layout.strides[0]) * parts;
    cells.push_back({place, static_cast<double>(value.real())});
    if (imaginary != 0) cells.push_back({place + imaginary, static_cast<double>(value.imag())});
  }

  void add_all(const Problem& problem, const std::vector<Wide>& values, Int first_length) {
    Lengths position = problem.lengths;
    for (Int p = 0; p < problem.points; ++p) {
      // Splits p into its digits, first length fastest: with lengths {3, 2}, p = 4 becomes
      // position {1, 1}.
      for (Int k = 0, rest = p; k < std::ssize(position); rest /= problem.lengths[k++])
        position[k] = rest % problem.lengths[k];
      // For a conjugate-even spectrum only the frequencies 0 to n / 2 of the first dimension are
      // stored, and the rest get no cell, so writing them counts as an error.
      if (position[0] < first_length) add(position, values[p]);
    }
  }
};

/// For each real of a packed line of length n: its frequency, and whether it is an imaginary part.
std::vector<std::pair<Int, bool>> packed_order(Data format, Int n) {
  // For n = 4, with r and i for the parts: ccs gives 0r 0i 1r 1i 2r 2i, pack gives 0r 1r 1i 2r,
  // and perm moves the last real up to second place, 0r 2r 1r 1i. For odd n there is no middle
  // frequency, and perm equals pack.
  std::vector<std::pair<Int, bool>> order;
  for (Int k = 0; k <= n / 2; ++k) {
    const bool real = k == 0 || 2 * k == n;
    order.insert(format == Data::perm && 2 * k == n ? order.begin() + 1 : order.end(), {k, false});
    if (!real || format == Data::ccs) order.emplace_back(k, true);
  }
  return order;
}

// Handles lines and planes only, since everything beyond the first length is taken as one
// dimension n2.
void add_packed(Side& side, const Problem& problem) {
  const Int n1 = problem.lengths[0];
  const Int n2 = problem.points / n1;
  const auto put = [&](Int i, Int j, Int k1, Int k2, bool imaginary) {
    const Wide z = problem.spectrum[k1 + k2 * n1];
    side.add(problem.lengths.size() == 1 ? Lengths{i} : Lengths{i, j}, imaginary ? z.imag() : z.real());
  };
  for (Int i = 0; const auto& [k1, imaginary] : packed_order(problem.data, n1)) {
    // At k1 = 0 and k1 = n1 / 2 the line along the second dimension is itself conjugate-even, so
    // it is packed in turn below. At other k1 it has no such symmetry, and all n2 frequencies are
    // stored, real and imaginary parts in separate rows i.
    if (n2 == 1 || (k1 != 0 && 2 * k1 != n1)) {
      for (Int j = 0; j < n2; ++j) put(i, j, k1, j, imaginary);
    } else if (imaginary) {
      // Reached only in CCS order, the one that keeps the imaginary parts of these two
      // frequencies. The row is expected to hold zeros in its first n2 places; what lies past them
      // must stay untouched.
      for (Int j = 0; j < n2; ++j) side.add({i, j}, 0);
    } else {
      for (Int j = 0; const auto& [k2, part] : packed_order(problem.data, n2)) put(i, j++, k1, k2, part);
    }
    ++i;
  }
}

struct Case {
  Style signal_style;
  Style spectrum_style;
  Int count;
  bool in_place;
  bool forward;
};

/// The signal and the spectrum. In place, equal styles mean that each real line lies inside its spectrum.
std::pair<Side, Side> sides_of(const Problem& problem, const Case& c) {
  Lengths room = problem.lengths;
  // A line in CCS order holds 2 * (n / 2 + 1) reals, one fewer than n + 2 when n is odd.
  if (problem.data == Data::ccs) std::ranges::for_each(room, [](Int& n) { n += 2; });
  // For n = 3 the first length gets 4 reals, while further lengths of 3 keep 5. The signal is laid
  // out with the same room, so that in place both sides have equal strides.
  if (problem.data == Data::ccs) room[0] = 2 * (problem.lengths[0] / 2 + 1);
  Side signal{layout_of(c.signal_style, room, c.count), 1, 0};
  // Comes after the signal's layout, which counts n reals to a line; the spectrum counts n / 2 + 1
  // complex elements.
  if (problem.data == Data::spectrum) room[0] = room[0] / 2 + 1;
  Side spectrum{layout_of(c.spectrum_style, room, c.count), 1, 0};

  if (problem.data == Data::spectrum && c.in_place && c.signal_style == c.spectrum_style &&
      spectrum.layout.strides[1] == 1) {
    // The signal's strides count reals and the spectrum's count complex elements, so all but the
    // first are doubled. For a dense 4 x 3 plane the spectrum has strides {0, 1, 3} and distance
    // 9, the signal {0, 1, 6} and 18: each line of 4 reals lies within the 6 of its spectrum line.
    signal.layout = spectrum.layout;
    for (Int& stride : signal.layout.strides) stride *= 2;
    signal.layout = {signal.layout.strides, 2 * signal.layout.distance, 2 * signal.layout.size};
    signal.layout.strides[1] = 1;
  }
  if (problem.data == Data::complex) signal.parts = 2, signal.imaginary = 1;
  if (problem.data == Data::complex || problem.data == Data::spectrum) spectrum.parts = 2, spectrum.imaginary = 1;
  // Both sides use the same distance, the larger size, so that in place the imaginary halves
  // coincide and neither overlaps the real half.
  if (problem.data == Data::split)
    signal.imaginary = spectrum.imaginary = std::max(signal.layout.size, spectrum.layout.size);

  signal.add_all(problem, problem.signal, problem.lengths[0]);
  problem.packed() ? add_packed(spectrum, problem) : spectrum.add_all(problem, problem.spectrum, room[0]);
  return {signal, spectrum};
}

// Settings not assigned here keep the values from the descriptor's creation; CCS relies on that
// for its packed format.
void configure(Descriptor& d, Data data, const Case& c, const Layout& in, const Layout& out) {
  set_strides(d, in.strides, out.strides);
  set_batch(d, c.count, in.distance, out.distance);
  d.placement = c.in_place ? Placement::in_place : Placement::not_in_place;
  d.forward_scale = forward_scale;
  d.backward_scale = backward_scale;
  if (data == Data::split) d.complex_storage = Storage::real_real;
  if (data == Data::spectrum) d.conjugate_even_storage = Storage::complex_complex;
  if (data >= Data::pack) d.packed_format = data == Data::pack ? PackedFormat::pack : PackedFormat::perm;
}

/// What lies where a transform has nothing to write: a NaN unlike the one that fills fresh blocks of the core, so that
/// a copy of unset scratch shows.
template <class R>
R untouched() {
  return std::numeric_limits<R>::quiet_NaN();
}

/// Checks the cells of `out`, and that nothing else has changed but, in place, the cells of `in`.
template <class R>
::testing::AssertionResult holds(std::vector<R> array, const Side& in, const Side& out, const Case& c, double factor,
                                 double tolerance) {
  for (Int t = 0; t < c.count; ++t) {
    for (const auto& [place, value] : out.cells) {
      // The array is a copy, and each checked cell is reset to the filler, so the final comparison
      // can demand filler everywhere. A cell never written still holds NaN, for which the
      // comparison below is false, and so fails.
      const R found = std::exchange(array[place + t * out.step()], untouched<R>());
      if (std::abs(found / (t + 1) - factor * value) <= tolerance) continue;
      return ::testing::AssertionFailure()
             << describe("member", t, "at", place, "is", found, "not", factor * value * (t + 1));
    }
  }
  // In place, input cells that are not output cells may have been overwritten or left alone; both
  // are accepted.
  for (Int t = 0; t < c.count && c.in_place; ++t) {
    for (const Cell& cell : in.cells) array[cell.place + t * in.step()] = untouched<R>();
  }
  return same_bits(array, std::vector(array.size(), untouched<R>())) << " where nothing belongs";
}

/// With `refusing`, every allocation of the commit and of the computation is refused in turn.
template <class R>
void check(const Problem& problem, const Case& c, bool refusing) {
  const auto [signal, spectrum] = sides_of(problem, c);
  const Side& in = c.forward ? signal : spectrum;
  const Side& out = c.forward ? spectrum : signal;
  const bool complex = problem.data <= Data::split;
  // Twice the larger size holds either two reals to an element or two split halves, whichever side
  // is larger.
  std::vector<R> before(2 * std::max(in.layout.size, out.layout.size), untouched<R>());
  for (Int t = 0; t < c.count; ++t) {
    for (const auto& [place, value] : in.cells) before[place + t * in.step()] = static_cast<R>(value * (t + 1));
  }

  const auto run = [&] {
    const auto d = complex ? create_descriptor<Complex<R>>(problem.lengths) : create_descriptor<R>(problem.lengths);
    if (!d) return;
    configure(*d, problem.data, c, in.layout, out.layout);
    Int status = complex ? commit_legacy<Complex<R>>(*d) : commit_legacy<R>(*d);
    // In place, two different styles may describe strides that the commit refuses. That refusal is
    // accepted only here; equal styles must be served.
    if (status == status_bad_value && c.in_place && c.signal_style != c.spectrum_style) return;

    // Made anew in each run, so a repeat after a refused allocation starts from unchanged input.
    const Guarded<R> input(before);
    const Guarded<R> output(std::vector(c.in_place ? 0 : before.size(), untouched<R>()));
    const auto compute = c.forward ? d->compute_forward : d->compute_backward;
    if (status == status_ok && problem.data == Data::split) {
      status = compute(d.get(), input.data(), input.data() + in.imaginary, output.data(),
                       c.in_place ? nullptr : output.data() + out.imaginary, nullptr);
    } else if (status == status_ok) {
      status = compute(d.get(), input.data(), c.in_place ? nullptr : output.data(), nullptr, nullptr, nullptr);
    }
    if (refusing && status == status_no_memory) return;
    ASSERT_EQ(status, status_ok);
    // A backward transform without scale returns the signal times the number of points: with 8
    // points, 0.25 * 8 makes the factor 2.
    const double factor = c.forward ? forward_scale : backward_scale * problem.points;
    // The sums of a forward transform of random data grow roughly as the square root of the number
    // of points, and the permitted error grows with them. Backward, the expected values grow with
    // the factor itself.
    const double tolerance = 8 * epsilon<R> * (c.forward ? std::sqrt(problem.points) : factor);
    ASSERT_TRUE(holds((c.in_place ? input : output).values(), in, out, c, factor, tolerance));
    ASSERT_TRUE(c.in_place || same_bits(input, before));
  };
  refusing ? static_cast<void>(refuse_each_allocation(run)) : run();
}

/// Every style in place, and with the next and the last as the other side, in both precisions and directions.
void check_layouts(Data data, const Lengths& lengths, std::initializer_list<Int> counts, bool refusing = false) {
  const Problem problem(data, lengths);
  for (const Int count : counts) {
    for (int s = 0; s < std::ssize(styles) * 3; ++s) {
      // s / 6 picks the shift and s % 6 the signal's style: s = 13 has shift 4, pairing padded
      // with interleaved.
      const int shift = std::array{0, 1, 4}[s / 6];
      for (const int variant : {0, 1, 2, 3}) {
        // Variants 0 and 1 are out of place, 2 and 3 in place; the even ones run forward.
        const Case c{styles[s % 6], styles[(s + shift) % 6], count, variant / 2 == 1, variant % 2 == 0};
        // Only a real signal with a complex spectrum counts its two sides in different elements,
        // so only there are unequal styles tried in place. The other kinds run 36 cases out of
        // place and 12 in place for each count, in each precision.
        if (c.in_place && shift != 0 && data != Data::spectrum) continue;
        check<float>(problem, c, refusing);
        check<double>(problem, c, refusing);
        ASSERT_FALSE(::testing::Test::HasFailure())
            << describe("data", int(data), "lengths", ::testing::PrintToString(lengths), "count", count, "styles",
                        int(c.signal_style), int(c.spectrum_style), "in place", c.in_place, "forward", c.forward);
      }
    }
  }
}

constexpr Data real_data[] = {Data::spectrum, Data::ccs, Data::pack, Data::perm};
const std::vector<Lengths> planes = {{1, 1}, {1, 4}, {5, 1}, {6, 1}, {2, 3}, {7, 2}, {6, 5}, {4, 4}};
const std::vector<Lengths> tensors = {{4, 3, 2}, {3, 2, 1}, {1, 1, 3}, {3, 2, 3, 2}, {2, 2, 1, 2, 2, 1, 2}};

class Legacy : public ::testing::Test {
 protected:
  // With the rules on, even a 32 x 32 plane is cut to one thread, and the small shapes here would
  // never be divided among several.
  void SetUp() override { standin::dft_settings().rules_enabled = false; }

  void check_ranks_above_one(std::initializer_list<Int> counts) {
    for (const Data data : {Data::complex, Data::spectrum, Data::ccs, Data::pack, Data::perm}) {
      for (const Lengths& lengths : planes) check_layouts(data, lengths, counts);
      // Packed formats stop at planes, because add_packed describes at most two dimensions; they
      // get an empty list here.
      for (const Lengths& lengths : data < Data::ccs ? tensors : std::vector<Lengths>{})
        check_layouts(data, lengths, counts);
    }
  }
};

TEST_F(Legacy, Lines) {
  for (const Data data : {Data::complex, Data::split, Data::spectrum, Data::ccs, Data::pack, Data::perm}) {
    for (const Int n : {1, 2, 7, 8}) check_layouts(data, {n}, {1, 3});
    check_layouts(data, {5}, {17, 31});
  }
  check_layouts(Data::complex, {70}, {1});
}

TEST_F(Legacy, PlanesAndTensors) { check_ranks_above_one({1, 2}); }

TEST_F(Legacy, FullBlocksAndTheirRemainders) {
  for (const Data data : real_data) check_layouts(data, {47, 5}, {1});
  check_layouts(Data::complex, {23, 4}, {1});
  check_layouts(Data::complex, {3, 2}, {19});
  check_layouts(Data::spectrum, {36, 2, 2}, {1});
}

TEST_F(Legacy, InShares) {
  standin::settings().threads = 2;
  standin::dft_settings().shares_in_turn = true;
  check_ranks_above_one({1});
  for (const Data data : {Data::complex, Data::spectrum, Data::ccs}) {
    // Five members do not divide evenly between two threads.
    check_layouts(data, {6}, {5});
    check_layouts(data, {5, 21}, {1});
  }
}

TEST_F(Legacy, ConcurrentShares) {
  standin::settings().threads = 3;
  for (const Data data : {Data::complex, Data::spectrum}) check_layouts(data, {4, 3, 3}, {1});
  check_layouts(Data::pack, {7, 4}, {1});
}

TEST_F(Legacy, RefusedAllocations) {
  // Kept tiny because every case is run again for each allocation that can be refused.
  check_layouts(Data::split, {3}, {2}, true);
  check_layouts(Data::ccs, {3}, {2}, true);
  check_layouts(Data::spectrum, {3}, {2}, true);
  check_layouts(Data::perm, {3, 2}, {1}, true);
  for (const Data data : {Data::complex, Data::spectrum}) check_layouts(data, {2, 2, 2}, {1}, true);
}

}  // namespace
}  // namespace ryn::test
