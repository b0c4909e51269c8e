// A damaged file is never overwritten: it is renamed aside, beside itself,
// to <name>.damaged-<UTC time> (with -2, -3... when that name is taken), so
// the user can still open it.
#pragma once

#include <chrono>
#include <filesystem>

#include "result.h"
#include "state/file_system.h"

namespace quorvelle {

// The new path of `path`; fails with the OS reason, or when a hundred kept
// files of that second are already there.
Result<std::filesystem::path> keep_aside(FileSystem& files, const std::filesystem::path& path,
                                         std::chrono::system_clock::time_point now);

// The same for a regular file that is about to be replaced, but by a second
// name: `path` stays in place until its replacement is renamed onto it, so
// no moment (no crash, no power cut) finds nothing there.
Result<std::filesystem::path> keep_copy_aside(FileSystem& files, const std::filesystem::path& path,
                                              std::chrono::system_clock::time_point now);

}  // namespace quorvelle
