// Binds the core on Windows: the linker's delay-load helper does the work, and asks this hook where to look.
#include <windows.h>

#include <delayimp.h>

#include "frame/library_search.h"

namespace ryn::frame {
namespace {

struct WindowsLoader {
  using Char = wchar_t;
  static constexpr Char separator = L'\\';
  static constexpr int capacity = MAX_PATH;

  static int module_file_name(Char* name) {
    constexpr DWORD flags = GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT;
    HMODULE self = nullptr;
    if (!GetModuleHandleExW(flags, reinterpret_cast<LPCWSTR>(&module_file_name), &self)) return 0;
    return static_cast<int>(GetModuleFileNameW(self, name, capacity));
  }

  static int convert(const char* text, Char* out) { return MultiByteToWideChar(CP_ACP, 0, text, -1, out, capacity); }

  static void* load(const Char* path) { return LoadLibraryW(path); }

  static void* find_loaded(const Char* path) {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT, path, &module) ? module : nullptr;
  }
};

constinit LibrarySearch<WindowsLoader> search;

FARPROC WINAPI dll_delay_load_hook(unsigned notification, PDelayLoadInfo info) {
  if (notification != dliNotePreLoadLibrary) return nullptr;
  return reinterpret_cast<FARPROC>(search.find(info->szDll));
}

}  // namespace
}  // namespace ryn::frame

// No failure hook is installed: a missing core or routine raises the platform's exception in the caller.
extern "C" {
PfnDliHook __pfnDliNotifyHook2 = ryn::frame::dll_delay_load_hook;
}
