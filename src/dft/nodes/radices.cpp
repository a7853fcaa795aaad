// The plan search of the mixed-radix node. Its choice decides the last bits of the results.
#include "dft/nodes/radices.h"

#include <limits>

namespace ryn::dft {
namespace {

/// Plans that stand before the search, by rising length.
constexpr Radices tuned_plans[] = {
    {8},          {16},         {25},         {32},         {6, 6},       {8, 5},      {8, 6},       {7, 7},
    {10, 5},      {6, 9},       {10, 6},      {7, 9},       {64},         {10, 7},     {12, 6},      {15, 5},
    {10, 8},      {14, 6},      {8, 11},      {12, 8},      {10, 10},     {7, 15},     {12, 9},      {14, 8},
    {8, 15},      {8, 16},      {14, 10},     {12, 12},     {15, 10},     {16, 10},    {18, 9},      {12, 15},
    {16, 12},     {14, 14},     {25, 8},      {14, 15},     {16, 15},     {25, 10},    {18, 14},     {16, 16},
    {15, 18},     {8, 7, 5},    {8, 9, 5},    {25, 15},     {7, 9, 7},    {10, 10, 5}, {12, 7, 6},   {32, 16},
    {10, 13, 4},  {11, 8, 6},   {10, 9, 6},   {7, 13, 6},   {10, 11, 5},  {7, 10, 8},  {11, 13, 4},  {32, 18},
    {7, 14, 6},   {11, 9, 6},   {10, 10, 6},  {7, 11, 8},   {13, 8, 6},   {15, 7, 6},  {64, 10},     {12, 9, 6},
    {10, 13, 5},  {10, 11, 6},  {7, 12, 8},   {13, 13, 4},  {7, 7, 14},   {10, 14, 5}, {13, 9, 6},   {64, 11},
    {8, 15, 6},   {11, 11, 6},  {7, 13, 8},   {10, 15, 5},  {14, 9, 6},   {64, 12},    {11, 14, 5},  {10, 13, 6},
    {7, 14, 8},   {11, 12, 6},  {25, 32},     {15, 9, 6},   {64, 13},     {10, 14, 6}, {11, 13, 6},  {12, 12, 6},
    {10, 11, 8},  {7, 14, 9},   {64, 14},     {15, 12, 5},  {14, 13, 5},  {11, 14, 6}, {13, 12, 6},  {64, 15},
    {11, 11, 8},  {18, 9, 6},   {10, 7, 14},  {11, 15, 6},  {10, 10, 10}, {14, 9, 8},  {13, 13, 6},  {32, 32},
    {10, 13, 8},  {15, 10, 7},  {12, 11, 8},  {7, 11, 14},  {15, 9, 8},   {14, 13, 6}, {10, 10, 11}, {10, 25, 5},
    {15, 12, 8},  {18, 9, 9},   {64, 25},     {8, 16, 14},  {14, 14, 10}, {8, 10, 25}, {15, 15, 9},  {64, 32},
    {15, 16, 10}, {10, 10, 25}, {8, 32, 10},  {16, 12, 15}, {18, 18, 9},  {25, 25, 5}, {16, 25, 8},  {10, 25, 16},
    {15, 18, 15}, {25, 8, 25},  {12, 32, 15}, {25, 15, 16}, {25, 25, 10}, {25, 32, 8}, {25, 25, 12}, {25, 32, 10},
    {18, 25, 18}};

// In order of preference.
constexpr Int first_pass_radices[] = {64, 32, 27, 25, 22, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6};
// Radices for the second and third pass. Compared with the first pass, 64, 27 and 22 are absent
// and 5 and 4 are added. The order matters, because Choice settles ties in favour of what it saw
// first.
constexpr Int twiddle_pass_radices[] = {32, 25, 18, 16, 15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4};

/// Keeps the earliest of the cheapest candidates that have the right length.
class Choice {
 public:
  explicit Choice(Int length) : length_(length) {}

  void consider(Radices candidate) {
    if (candidate.length() != length_) return;
    const auto [a, b, c] = candidate;
    // For a fixed product the sum of squares is smallest when the factors are close: 56 as 8 * 7
    // costs 64 + 49 + 1 = 114, as 14 * 4 it costs 213. An absent third pass adds the same 1 to
    // each pair.
    const Int cost = a * a + b * b + c * c;
    // Equality is rejected too, so {8, 7} stays when {7, 8} arrives later with the same cost.
    if (cost >= least_cost_) return;
    least_cost_ = cost;
    best_ = candidate;
  }

  std::optional<Radices> best() const { return best_; }

 private:
  Int length_;
  Int least_cost_ = std::numeric_limits<Int>::max();
  // Empty until a candidate has the right length, which is how a failed search is reported.
  std::optional<Radices> best_;
};

}  // namespace

// A tuned plan ends the search at once, whatever its cost. Zero and negative lengths match no
// product of radices and yield nothing.
std::optional<Radices> find_radices(Int length) {
  for (const Radices& plan : tuned_plans) {
    if (plan.length() == length) return plan;
  }
  Choice two_passes(length);
  Choice three_passes(length);
  for (const Int first : first_pass_radices) {
    // Radices tried before this one are larger than the length and cannot divide it, so no pair
    // has been found yet and a single pass wins: 27 gives {27}.
    if (first == length) return Radices{first};
    // Skips 16 pairs and 256 triples that could not have the right product.
    if (length % first != 0) continue;
    for (const Int second : twiddle_pass_radices) {
      two_passes.consider({first, second});
      for (const Int third : twiddle_pass_radices) three_passes.consider({first, second, third});
    }
  }
  // The two costs are not compared, so fewer passes win even with uneven radices: 675 becomes {27,
  // 25} at cost 1355, although {15, 9, 5} would cost 331.
  return two_passes.best() ? two_passes.best() : three_passes.best();
}

}  // namespace ryn::dft
