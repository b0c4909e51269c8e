/*
 * Writes each line and its newline in one call under a process-wide lock shared by both streams,
 * then flushes it.
 */
#include "log.h"

#include <cstdio>
#include <mutex>
#include <string>

namespace quorvelle {
namespace {

std::mutex& log_mutex() {
  static std::mutex mutex;
  return mutex;
}

void write_line(std::FILE* stream, std::string_view line) {
  std::string text(line);
  text += '\n';
  // Taken after the text is built, keeping the locked part short.
  std::lock_guard lock(log_mutex());
  std::fwrite(text.data(), 1, text.size(), stream);
  std::fflush(stream);
}

}  // namespace

void log_info(std::string_view line) { write_line(stdout, line); }
void log_error(std::string_view line) { write_line(stderr, line); }

}  // namespace quorvelle
