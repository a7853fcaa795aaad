// Loads the kernel library from the folder of the core, and checks that it serves this class of processor.
#include "standin/library.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <dlfcn.h>
#endif

#include <cstdio>
#include <cstdlib>
#include <string>

#include "ryn/module.h"

namespace ryn::standin {
namespace {

#ifdef _WIN32

// Finds the kernel library next to the module that holds this code and resolves routine names in
// it. find_export is the way in: its first call loads the library and checks its processor class,
// and later calls only look a name up. Failures end in fail_to_find, so callers need no null
// check.
void* load_beside_core() {
  constexpr DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
  HMODULE self = nullptr;
  wchar_t name[MAX_PATH + 1] = {};
  if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&load_beside_core), &self)) return nullptr;
  const std::wstring path(name, GetModuleFileNameW(self, name, MAX_PATH));
  // Without a backslash rfind gives npos, and npos + 1 wraps to 0, which leaves the bare file
  // name.
  return LoadLibraryW((path.substr(0, path.rfind(L'\\') + 1) + L"ryn_avx.1.dll").c_str());
}

void* look_up(void* library, const char* name) {
  return reinterpret_cast<void*>(GetProcAddress(static_cast<HMODULE>(library), name));
}

#else

void* load_beside_core() {
  Dl_info self{};
  if (dladdr(reinterpret_cast<void*>(&load_beside_core), &self) == 0) return nullptr;
  const std::string path = self.dli_fname;
  // RTLD_NOW makes an unresolved function fail here, as null, and not at a later call.
  return dlopen((path.substr(0, path.rfind('/') + 1) + "ryn_avx.1.so").c_str(), RTLD_NOW);
}

void* look_up(void* library, const char* name) { return dlsym(library, name); }

#endif

[[noreturn]] void fail_to_find(const char* what) {
  std::fprintf(stderr, "ryn_core: cannot find %s\n", what);
  std::abort();
}

void* load_library() {
  void* library = load_beside_core();
  if (library == nullptr) fail_to_find("the kernel library ryn_avx.1");
  const auto version = reinterpret_cast<decltype(&dll_cpu_version)>(look_up(library, "dll_cpu_version"));
  // The null test must come first, because version is called right after it.
  if (version == nullptr || version() != avx_processor_class) fail_to_find("a kernel library for AVX");
  return library;
}

}  // namespace

void* find_export(const char* name) {
  // A static local is initialised once, even if several threads make the first call together.
  static void* const library = load_library();
  void* routine = look_up(library, name);
  if (routine == nullptr) fail_to_find(name);
  return routine;
}

}  // namespace ryn::standin
