#include "state/keep_aside.h"

#include <string>

#include "state/timestamp.h"

namespace quorvelle {

Result<std::filesystem::path> keep_aside(FileSystem& files, const std::filesystem::path& path,
                                         std::chrono::system_clock::time_point now) {
  const std::string base = path.string() + ".damaged-" + compact_utc_text(now);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::filesystem::path kept = attempt == 1
                                     ? std::filesystem::path(base)
                                     : std::filesystem::path(base + "-" + std::to_string(attempt));
    Result<bool> moved = files.rename_no_replace(path, kept);
    if (!moved) return moved.failure();
    if (moved.value()) return kept;
  }
  return Failure{"too many damaged files kept at " + base, ""};
}

}  // namespace quorvelle
