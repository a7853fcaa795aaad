// The sizes of the networks, which show that the splits and the symmetries do their work.
#include "dft/codelets/lengths.h"
#include "dft/codelets/stages.h"
#include "dft/networks/program.h"
#include "support/testing.h"

namespace ryn::test {
namespace {

using dft::Operation;

TEST(CodeletNetworks, TakeTheProductsOfTheirDecompositions) {
  // Each pair is a length and its multiplications. Lengths 3, 5, 7 and 11 take 2h^2 with h = (n -
  // 1) / 2, so 11 takes 50; 19 takes 108, well below the 162 of that formula.
  const std::pair<int, int> products[] = {
      {2, 0},    {3, 2},    {4, 0},    {5, 8},    {6, 4},    {7, 18},   {8, 2},    {9, 20},   {10, 12},  {11, 50},
      {12, 8},   {14, 36},  {15, 34},  {16, 12},  {18, 40},  {19, 108}, {20, 32},  {21, 68},  {22, 100}, {31, 192},
      {55, 338}, {56, 158}, {57, 362}, {58, 420}, {59, 906}, {60, 128}, {61, 417}, {62, 384}, {63, 302}, {64, 132}};
  for (const auto& [n, count] : products) {
    const dft::Program steps = dft::compile(dft::codelet_network, n);
    EXPECT_EQ(steps.count(Operation::multiply), count) << n;
    // One turn for each pair of outputs k and n - k: 2 for length 5, 1 for length 4.
    EXPECT_EQ(steps.count(Operation::turn), (n - 1) / 2) << n;
  }
}

TEST(ColumnNetworks, TakeTheOperationsOfTheirDecompositions) {
  // Each entry is a length, its multiplications, and its additions and subtractions together.
  const std::array<int, 3> sizes[] = {{2, 0, 2},    {3, 2, 6},    {4, 0, 8},    {5, 8, 16},   {6, 4, 18},  {7, 18, 30},
                                      {8, 2, 26},   {9, 20, 40},  {10, 16, 42}, {11, 50, 70}, {12, 8, 48}, {13, 72, 96},
                                      {14, 36, 74}, {15, 34, 78}, {16, 12, 72}, {32, 48, 188}};
  for (const auto& [n, products, sums] : sizes) {
    for (const dft::Network network : {dft::column_network, dft::two_input_network}) {
      const dft::Program steps = dft::compile(network, n);
      // Length 32 is the one length where the two networks differ: 48 products for columns, 44 for
      // two inputs, with 188 sums in both.
      EXPECT_EQ(steps.count(Operation::multiply), n == 32 && network == dft::two_input_network ? 44 : products) << n;
      EXPECT_EQ(steps.count(Operation::add) + steps.count(Operation::subtract), sums) << n;
    }
  }
}

}  // namespace
}  // namespace ryn::test
