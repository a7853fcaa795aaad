// Binds the core on x86-64 Linux, the way delay-loading does on Windows. Each import jumps through a slot, which at
// first leads to a stub that looks the routine up, fills the slot and goes on to the routine.
#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frame/library_search.h"

namespace ryn::frame {
namespace {

constexpr const char* core_name = "ryn_core.1.so";

struct LinuxLoader {
  using Char = char;
  static constexpr Char separator = '/';
  static constexpr int capacity = PATH_MAX;

  static int module_file_name(Char* name) {
    Dl_info self{};
    if (dladdr(reinterpret_cast<void*>(&module_file_name), &self) == 0) return 0;
    return std::snprintf(name, capacity, "%s", self.dli_fname);
  }

  static int convert(const char* text, Char* out) {
    const int count = std::snprintf(out, capacity, "%s", text) + 1;
    std::replace(out, out + std::strlen(out), '\\', separator);
    return count;
  }

  static void* load(const Char* path) { return dlopen(path, RTLD_NOW); }
  static void* find_loaded(const Char* path) { return dlopen(path, RTLD_NOW | RTLD_NOLOAD); }
};

constinit LibrarySearch<LinuxLoader> search;
constinit std::atomic<void*> core_handle{nullptr};

[[noreturn]] void fail_to_find(const char* name) {
  std::fprintf(stderr, "ryn_avx: cannot find %s: %s\n", name, dlerror());
  std::abort();
}

void* core() {
  void* handle = core_handle.load();
  if (handle == nullptr) handle = search.find(core_name);
  if (handle == nullptr) handle = LinuxLoader::load(core_name);
  if (handle == nullptr) fail_to_find(core_name);
  core_handle.store(handle);
  return handle;
}

}  // namespace

struct Import {
  std::atomic<void*> slot;
  const char* name;
};

extern "C" void* ryn_bind_import(Import* import) {
  void* routine = dlsym(core(), import->name);
  if (routine == nullptr) fail_to_find(import->name);
  import->slot.store(routine);
  return routine;
}

// The first call of any import arrives here with its Import in r11. Every register that can carry an argument is kept
// across the look-up, rax too, which counts the vector arguments of a variadic call.
asm(R"(
  .pushsection .text
ryn_first_call:
  .irp reg, rax, rdi, rsi, rdx, rcx, r8, r9
    push %\reg
  .endr
  sub $128, %rsp
  .irp i, 0, 1, 2, 3, 4, 5, 6, 7
    vmovups %xmm\i, 16 * \i(%rsp)
  .endr
  mov %r11, %rdi
  call ryn_bind_import
  mov %rax, %r11
  .irp i, 0, 1, 2, 3, 4, 5, 6, 7
    vmovups 16 * \i(%rsp), %xmm\i
  .endr
  add $128, %rsp
  .irp reg, r9, r8, rcx, rdx, rsi, rdi, rax
    pop %\reg
  .endr
  jmp *%r11
  .popsection

  .macro ryn_import name
    .pushsection .rodata
1:  .asciz "\name"
    .section .data
    .balign 8
2:  .quad ryn_first_call, 1b
    .section .text
    .globl \name
    .hidden \name
    .type \name, @function
\name:
    lea 2b(%rip), %r11
    jmp *(%r11)
    .popsection
  .endm
)");

#define RYN_IMPORT(name) asm("ryn_import " #name);
#include "core_imports.def"

}  // namespace ryn::frame
