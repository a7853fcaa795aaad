// Where a library that is bound on first use is taken from: the core from this module's own folder, never from the
// search path while a copy lies there, and the two threading runtimes from folders beside it.
#pragma once

#include <immintrin.h>

#include <array>
#include <atomic>
#include <cstring>

namespace ryn::frame {

/// The search, over the platform's loader. `Loader` provides:
///
///   Char, separator, capacity     the character of a path, the one that ends a folder, the room for a path
///   module_file_name(out)         this module's full name; returns its length, 0 on failure
///   convert(text, out)            8-bit text as path characters; returns their count with the terminator, 0 on failure
///   load(path), find_loaded(path) a module handle, or null
template <class Loader>
class LibrarySearch {
 public:
  /// Returns the handle of the library `name`, or null to leave it to the platform's own search.
  void* find(const char* name) {
    if (name == nullptr) return nullptr;
    if (begins_with(name, "ryn_")) return set_up() ? load(module_folder_.joined(name)) : nullptr;
    if (begins_with(name, "wcq12.dll")) return find_runtime(threading_folder_, name);
    if (begins_with(name, "libuvrt5md.dll")) return find_runtime(compiler_folder_, name);
    return nullptr;
  }

 private:
  using Char = typename Loader::Char;
  static constexpr int capacity = Loader::capacity;

  struct Path {
    std::array<Char, capacity> text{};
    int length = 0;
    bool too_long = false;  ///< Such a path is never used: cut short, it could name another file.

    /// This path followed by `name`. A name that cannot be converted counts as empty.
    Path joined(const char* name) const {
      std::array<Char, capacity> converted{};
      const int count = Loader::convert(name, converted.data());
      Path path = *this;
      if (count == 0 || count >= capacity) return path;
      path.length += count - 1;
      path.too_long |= path.length >= capacity;
      if (!path.too_long) std::memcpy(&path.text[length], converted.data(), count * sizeof(Char));
      return path;
    }
  };

  static bool begins_with(const char* name, const char* prefix) {
    return std::strncmp(name, prefix, std::strlen(prefix)) == 0;
  }

  static void* load(const Path& path) { return path.too_long ? nullptr : Loader::load(path.text.data()); }

  void* find_runtime(const Path& folder, const char* name) {
    if (!set_up()) return nullptr;
    const Path path = folder.joined(name);
    void* handle = path.too_long ? nullptr : Loader::find_loaded(path.text.data());
    if (handle == nullptr) handle = load(path);
    return handle != nullptr ? handle : load(module_folder_.joined(name));
  }

  /// Once this has answered true the folders never change, and are read without the lock.
  bool set_up() {
    for (int free = 0; !lock_.compare_exchange_strong(free, 1, std::memory_order_acquire); free = 0) _mm_pause();
    const bool done = dll_init_module_paths();
    lock_.store(0, std::memory_order_release);
    return done;
  }

  bool dll_init_module_paths() {
    if (done_) return true;
    int length = Loader::module_file_name(module_folder_.text.data());
    if (length == 0 || length >= capacity) return false;
    while (length > 0 && module_folder_.text[length - 1] != Loader::separator) --length;
    module_folder_.text[length] = 0;
    module_folder_.length = length;
    threading_folder_ = module_folder_.joined("..\\wcq\\vc14\\");
    compiler_folder_ = module_folder_.joined("..\\compiler\\");
    done_ = true;
    return true;
  }

  std::atomic<int> lock_{0};
  bool done_ = false;
  Path module_folder_;
  Path threading_folder_;
  Path compiler_folder_;
};

}  // namespace ryn::frame
