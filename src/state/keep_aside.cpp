#include "state/keep_aside.h"

#include <ctime>
#include <string>

namespace quorvelle {
namespace {

// "20261217T031500Z": sorts by time and is safe in any file system.
std::string compact_utc(std::chrono::system_clock::time_point time) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(time);
  std::tm parts{};
  gmtime_r(&seconds, &parts);
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%dT%H%M%SZ", &parts);
  return text;
}

}  // namespace

Result<std::filesystem::path> keep_aside(FileSystem& files, const std::filesystem::path& path,
                                         std::chrono::system_clock::time_point now) {
  const std::string base = path.string() + ".damaged-" + compact_utc(now);
  for (int attempt = 1; attempt <= 100; ++attempt) {
    std::filesystem::path kept =
        attempt == 1 ? std::filesystem::path(base)
                     : std::filesystem::path(base + "-" + std::to_string(attempt));
    Result<bool> moved = files.rename_no_replace(path, kept);
    if (!moved) return moved.failure();
    if (moved.value()) return kept;
  }
  return Failure{"too many damaged files kept at " + base, ""};
}

}  // namespace quorvelle
