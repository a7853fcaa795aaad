/*
 * Checks that a probe module finds the core library beside itself, and not before a routine is
 * first called. Each test installs the files it needs in a folder, loads the probe from there and
 * calls it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include "frame/installation.h"

namespace ryn::test {
namespace {

Probe load_probe(const path& folder) {
  return reinterpret_cast<Probe>(dlsym(dlopen((folder / "probe.so").c_str(), RTLD_NOW), "probe_sinpi"));
}

// RTLD_NOLOAD yields a handle just for a library already in the process.
bool is_loaded(const path& file) { return dlopen(file.c_str(), RTLD_NOW | RTLD_NOLOAD) != nullptr; }

TEST(BindingDeathTest, AMissingCoreOrRoutineIsNamed) {
  const path folder = install("alone", {PROBE_FILE});
  EXPECT_DEATH(load_probe(folder)(0.5), "cannot find ryn_core.1.so");
  // The probe under the core's name loads, but lacks the routine.
  std::filesystem::copy_file(PROBE_FILE, folder / "ryn_core.1.so");
  EXPECT_DEATH(load_probe(folder)(0.5), "cannot find ryn_serv_libm_sincospi");
}

TEST(Binding, TheCoreIsTakenFromTheModulesFolderOnFirstUse) {
  const path folder = install("together", {PROBE_FILE, CORE_FILE});
  const Probe sinpi = load_probe(folder);
  EXPECT_FALSE(is_loaded(folder / "ryn_core.1.so"));
  EXPECT_EQ(sinpi(0.5), 1);
  EXPECT_EQ(sinpi(1.5), -1);
  EXPECT_TRUE(is_loaded(folder / "ryn_core.1.so"));
}

}  // namespace
}  // namespace ryn::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
