// The reports of the Poisson solver and of the transforms, and where they go.
#include <filesystem>
#include <fstream>
#include <numeric>
#include <random>

#include "pde/poisson.h"

namespace ryn::test {
namespace {

// Checks which numbered messages the diagnostic routines print for a code, which values they
// insert, and whether the text goes to the screen or to a log file. The fixture owns a temporary
// folder for the logs and an ipar whose entries equal their indices. Tests print a code, read the
// screen through shown() and the file through logged().
class Diagnostics : public ::testing::Test {
 protected:
  // With ipar[i] = i a printed number tells which entry was read: 13:12 is message 13 with
  // ipar[12]. It also makes ipar[1] positive, which sends errors to the screen until a test
  // changes it.
  Diagnostics() {
    std::iota(ipar.begin(), ipar.end(), 0);
    std::filesystem::create_directory(folder);
  }
  ~Diagnostics() override { std::filesystem::remove_all(folder); }

  std::string print(Int code) {
    ryn_pdepl_avx_d_pl_print_diagnostics_c(&code, ipar.data(), par, nullptr, 0);
    return shown();
  }

  // A file that does not exist reads as an empty string.
  std::string logged(const char* name) const {
    std::ifstream file(folder / name);
    return {std::istreambuf_iterator<char>(file), {}};
  }

  std::array<Int, 125> ipar;
  // Distinct values, so that 3.500000 in a report can only be par[3].
  const double par[4] = {0.5, 1.5, 2.5, 3.5};
  // The random suffix keeps test processes that run at the same time out of each other's folders.
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("ryn" + std::to_string(std::random_device()()));
};

TEST_F(Diagnostics, ShowTheEntriesOfTheirCodeWithTheirValues) {
  EXPECT_EQ(print(0), " 10 11 13:12 14 15 16 17 ");
  EXPECT_EQ(print(22), " 10 11 118:5:6:7:8:9:10:11 119 120 ");
  EXPECT_EQ(print(31), " 10 11 148 149:45:65 150 ");
  EXPECT_EQ(print(904), " 10 12 167:3.500000 168 173 ");
  EXPECT_EQ(print(33), " 10 12 197 198 199 200 ");

  const float singles[] = {0.25};
  ryn_pdepl_avx_s_pl_print_diagnostics_c(ptr(3), ipar.data(), singles, "", 0);
  EXPECT_EQ(shown(), " 10 11 54:0.250000 55 56 57 58 ");
  ryn_pdepl_avx_s_pl_print_diagnostics_f(ptr(10067), ipar.data(), singles, "", 0);
  EXPECT_EQ(shown(), " 203 204 1202:6:7 1203 1204 1205 1206 1207 ");
}

TEST_F(Diagnostics, GoToTheLogWhenTheirSwitchIsNotPositive) {
  standin::set_file_folder(folder.string());
  ipar[1] = 0;
  for (Int error : {16, 10899}) EXPECT_EQ(print(error), "");
  // These codes still reach the screen although ipar[1] is 0, and the log below holds the two
  // errors alone.
  for (Int warning : {-1, 900, 10904}) EXPECT_NE(print(warning), "");
  EXPECT_EQ(logged("RYN_Poisson_Library_Log.txt"), " 10\n11\n165\n166\n 10\n12\n197\n198\n199\n200\n");

  // The log cannot be opened in a folder that does not exist, so the report falls back to the
  // screen with messages of its own.
  standin::set_file_folder((folder / "missing").string());
  EXPECT_EQ(print(16), "0 201 202 ");
  ryn_pdepl_avx_d_pl_print_diagnostics_f(ptr(16), ipar.data(), par, " ", 1);
  EXPECT_EQ(shown(), "0 394 395 ");
}

TEST_F(Diagnostics, TheTransformsHaveTheirOwnLog) {
  const auto commit_too_short = [&] {
    double tolerance;
    Int status;
    ryn_pdett_avx_d_init_trig_transform(ptr(1), ptr(0), ipar.data(), &tolerance, &status);
    // Set after the init call, so that nothing init stores in ipar can replace it.
    ipar[1] = -1;
    // The null pointers stand for data and descriptor, which this commit has to refuse before
    // using.
    ryn_pdett_avx_d_commit_trig_transform(nullptr, nullptr, ipar.data(), &tolerance, &status);
    return shown();
  };
  standin::set_file_folder(folder.string());
  EXPECT_EQ(commit_too_short(), "");
  EXPECT_EQ(logged("RYN_Trig_Transforms_Log.txt"), "\n396\n397\n451:1\n452\n\n");
  standin::set_file_folder((folder / "missing").string());
  EXPECT_EQ(commit_too_short(), "0 408:RYN_Trig_Transforms_Log.txt 409 ");
}

}  // namespace
}  // namespace ryn::test
