/*
 * Reads the running binary's path from /proc and derives the main program's path from it.
 */
#include "own_executable.h"

#include <filesystem>
#include <system_error>

namespace quorvelle {

namespace fs = std::filesystem;

std::string own_executable() {
  std::error_code error;
  const fs::path path = fs::read_symlink("/proc/self/exe", error);
  return error ? std::string() : path.string();
}

std::string program_executable(const std::string& command) {
  const fs::path directory = fs::path(command).parent_path();
  const fs::path beside = directory / "quorvelle-app";
  std::error_code error;
  if (fs::is_regular_file(beside, error)) return beside.string();
  // For `/usr/bin/quorvelle` this gives `/usr/libexec/quorvelle/quorvelle-app`; whether it exists
  // is not checked here.
  return (directory.parent_path() / "libexec" / "quorvelle" / "quorvelle-app").string();
}

}  // namespace quorvelle
