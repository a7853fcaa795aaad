// Folders with copies of the probe module and the core, for the tests of the binding.
#pragma once

#include <filesystem>
#include <initializer_list>

namespace ryn::test {

using std::filesystem::path;
using Probe = double (*)(double);

/// Makes a folder beside the probe that holds copies of `files` and nothing else.
inline path install(const char* name, std::initializer_list<path> files) {
  const path folder = std::filesystem::absolute(path(PROBE_FILE).parent_path() / name).make_preferred();
  std::filesystem::remove_all(folder);
  std::filesystem::create_directory(folder);
  for (const path& file : files) std::filesystem::copy_file(file, folder / file.filename());
  return folder;
}

}  // namespace ryn::test
