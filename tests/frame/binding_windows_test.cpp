/*
 * Checks that a delay-loaded core is taken from the folder of the module that calls it, and that a
 * missing core or routine raises the matching exception. Probes are installed in separate folders,
 * loaded from there and called. For the failing calls a vectored handler notes the exception code
 * and supplies an empty routine, so the process goes on to the next step.
 */
#include <windows.h>

#include <delayimp.h>
#include <gtest/gtest.h>

#include "frame/installation.h"

namespace ryn::test {
namespace {

Probe load_probe(const path& folder) {
  const FARPROC routine = GetProcAddress(LoadLibraryW((folder / "probe.dll").c_str()), "probe_sinpi");
  return reinterpret_cast<Probe>(reinterpret_cast<void*>(routine));
}

bool is_loaded(const path& file) { return GetModuleHandleW(file.c_str()) != nullptr; }

constexpr DWORD missing_module = 0xC06D007E;
constexpr DWORD missing_routine = 0xC06D007F;

void substitute(double, double*, double*) {}

/// Calls the probe, and returns the code of the delay-load exception that this raises, or 0.
DWORD failure_of(Probe probe) {
  // Static, because a lambda that serves as a callback cannot capture locals.
  static DWORD code;
  code = 0;
  void* handler = AddVectoredExceptionHandler(1, [](EXCEPTION_POINTERS* exception) WINAPI -> LONG {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (record.ExceptionCode != missing_module && record.ExceptionCode != missing_routine) {
      return EXCEPTION_CONTINUE_SEARCH;
    }
    code = record.ExceptionCode;
    auto* info = reinterpret_cast<DelayLoadInfo*>(record.ExceptionInformation[0]);
    // When execution continues, the delay-load helper uses this pointer as the routine, so the
    // probe's call returns normally.
    info->pfnCur = reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&substitute));
    return EXCEPTION_CONTINUE_EXECUTION;
  });
  probe(0.5);
  RemoveVectoredExceptionHandler(handler);
  return code;
}

// One test, because the order matters: a core that is already loaded would be found by its bare name.
TEST(Binding, TheCoreComesFromTheModulesFolderOrTheCallFails) {
  EXPECT_EQ(failure_of(load_probe(install("alone", {PROBE_FILE}))), missing_module);

  const path searched = install("searched", {CORE_FILE});
  const path folder = install("together", {PROBE_FILE, CORE_FILE});
  // Puts a second core on the search path; the probe must still pick the one beside it.
  SetDllDirectoryW(searched.c_str());
  const Probe sinpi = load_probe(folder);
  EXPECT_FALSE(is_loaded("ryn_core.1.dll"));
  EXPECT_EQ(sinpi(0.5), 1);
  EXPECT_TRUE(is_loaded(folder / "ryn_core.1.dll"));
  EXPECT_FALSE(is_loaded(searched / "ryn_core.1.dll"));

  const path wrong = install("wrong", {PROBE_FILE});
  std::filesystem::copy_file(PROBE_FILE, wrong / "ryn_core.1.dll");
  EXPECT_EQ(failure_of(load_probe(wrong)), missing_routine);
}

}  // namespace
}  // namespace ryn::test

int main(int argc, char** argv) {
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
