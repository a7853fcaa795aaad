/*
 * Checks which paths LibrarySearch tries for a library name, and in what order, without loading
 * anything. FakeLoader takes the operating system's place: its static strings give the module's
 * path and the one step that succeeds, and its static list collects the steps taken. steps_of sets
 * these, runs a fresh search and returns the list. That state is shared, so a test that drives
 * Search directly has to clear the list first.
 */
#include "frame/library_search.h"

#include <cstdio>

#include "support/testing.h"

namespace ryn::test {
namespace {

using Steps = std::vector<std::string>;

/// A loader that notes what it is asked, and succeeds at one chosen step.
struct FakeLoader {
  using Char = char;
  static constexpr char separator = '\\';
  static constexpr int capacity = 260;

  static inline std::string module_name;
  static inline std::string succeeding_step;
  static inline Steps steps;

  static int module_file_name(char* out) { return std::snprintf(out, capacity, "%s", module_name.c_str()); }
  static int convert(const char* text, char* out) { return std::snprintf(out, capacity, "%s", text) + 1; }
  static void* load(const char* path) { return attempt(std::string("load ") + path); }
  static void* find_loaded(const char* path) { return attempt(std::string("find ") + path); }

  static void* attempt(const std::string& step) {
    steps.push_back(step);
    // The address of the list serves merely as a handle that is not null.
    return step == succeeding_step ? &steps : nullptr;
  }
};

using Search = frame::LibrarySearch<FakeLoader>;

Steps steps_of(const std::string& module, const char* name, const std::string& succeeding_step = "") {
  FakeLoader::module_name = module;
  FakeLoader::succeeding_step = succeeding_step;
  FakeLoader::steps.clear();
  EXPECT_EQ(Search().find(name) != nullptr, !succeeding_step.empty());
  return FakeLoader::steps;
}

TEST(LibrarySearch, NamesChooseTheFolders) {
  const std::string module = R"(C:\lib\ryn_avx.1.dll)";
  const std::string core = R"(load C:\lib\ryn_core.1.dll)";
  EXPECT_EQ(steps_of(module, "ryn_core.1.dll", core), Steps{core});
  EXPECT_EQ(steps_of("bare.dll", "ryn_"), Steps{"load ryn_"});
  EXPECT_EQ(steps_of(module, "wcq12.dll2"),
            (Steps{R"(find C:\lib\..\wcq\vc14\wcq12.dll2)", R"(load C:\lib\..\wcq\vc14\wcq12.dll2)",
                   R"(load C:\lib\wcq12.dll2)"}));
  const std::string loaded = R"(find C:\lib\..\compiler\libuvrt5md.dll)";
  EXPECT_EQ(steps_of(module, "libuvrt5md.dll", loaded), Steps{loaded});
  for (const char* other : {"RYN_core.1.dll", "wcq12.dl", "", static_cast<const char*>(nullptr)}) {
    EXPECT_EQ(steps_of(module, other), Steps{});
  }
}

TEST(LibrarySearch, APathThatDoesNotFitNeverReachesTheLoader) {
  // The folder takes 245 characters, so the 14 of ryn_core.1.dll and the terminator fill the
  // capacity of 260 exactly. One character more is too many. For wcq12.dll the longer path through
  // the parent folder is skipped, while the one beside the module still fits.
  const std::string folder = std::string(244, 'x') + '\\';
  EXPECT_EQ(steps_of(folder + "m", "ryn_core.1.dll"), Steps{"load " + folder + "ryn_core.1.dll"});
  EXPECT_EQ(steps_of(folder + "m", "ryn_core.10.dll"), Steps{});
  EXPECT_EQ(steps_of(folder + "m", "wcq12.dll"), Steps{"load " + folder + "wcq12.dll"});
}

TEST(LibrarySearch, TheSetUpIsRetriedUntilItSucceedsOnce) {
  Search search;
  FakeLoader::steps.clear();
  // The empty name and the one of 260 characters, which module_file_name has to cut short, leave
  // the set-up undone and no step noted. The third name succeeds and its folder is kept, so the
  // fourth is not looked at.
  for (const std::string& module : Steps{"", std::string(260, 'x'), R"(first\m)", R"(second\m)"}) {
    FakeLoader::module_name = module;
    search.find("ryn_");
  }
  EXPECT_EQ(FakeLoader::steps, Steps(2, R"(load first\ryn_)"));
}

}  // namespace
}  // namespace ryn::test
