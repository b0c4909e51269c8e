/*
 * Gives a damaged file a dated name beside it; both entry points share one search for a free name
 * and differ only in the FileSystem method they pass to it.
 */
#include "state/keep_aside.h"

#include <string>

#include "state/timestamp.h"

namespace quorvelle {

namespace {

using Place = Result<bool> (FileSystem::*)(const std::filesystem::path&,
                                           const std::filesystem::path&);

// Leaves it to `place` to find out whether a name is taken, so no separate check can go stale
// before the file is placed. False moves on to the next name: base, then base-2, up to base-100. A
// failure ends the search at once, as another name wouldn't help.
Result<std::filesystem::path> place_aside(FileSystem& files, const std::filesystem::path& path,
                                          std::chrono::system_clock::time_point now, Place place) {
  const std::string base = path.string() + ".damaged-" + compact_utc_text(now);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::filesystem::path kept = attempt == 1
                                     ? std::filesystem::path(base)
                                     : std::filesystem::path(base + "-" + std::to_string(attempt));
    Result<bool> placed = (files.*place)(path, kept);
    if (!placed) return placed.failure();
    if (placed.value()) return kept;
  }
  return Failure{"too many damaged files kept at " + base, ""};
}

}  // namespace

Result<std::filesystem::path> keep_aside(FileSystem& files, const std::filesystem::path& path,
                                         std::chrono::system_clock::time_point now) {
  return place_aside(files, path, now, &FileSystem::rename_no_replace);
}

Result<std::filesystem::path> keep_copy_aside(FileSystem& files, const std::filesystem::path& path,
                                              std::chrono::system_clock::time_point now) {
  return place_aside(files, path, now, &FileSystem::link_no_replace);
}

}  // namespace quorvelle
