/*
 * Settles a command line that this process can answer alone, printing the result and giving an
 * exit code, or passes it on with nullopt. A failed parse is handled first, because only a
 * successful one has a verb to switch on. The state directory may itself be a failure; that
 * matters to history alone, so help and version work without one.
 */
#include "host/command_line/local_commands.h"

#include <cstdio>
#include <string>

#include "history/history_csv.h"
#include "history/history_log.h"
#include "log.h"
#include "version.h"

namespace quorvelle {

std::optional<int> run_local_command(const Result<CommandLine>& command,
                                     const Result<std::filesystem::path>& state_directory) {
  if (!command) {
    std::fprintf(stderr, "quorvelle: %s\n\n%s", command.failure().text.c_str(),
                 usage_text().c_str());
    return 2;
  }
  switch (command.value().verb) {
    case Verb::kHelp:
      std::fputs(usage_text().c_str(), stdout);
      return 0;
    case Verb::kVersion:
      std::printf("quorvelle %s\n", std::string(kAppVersion).c_str());
      return 0;
    case Verb::kHistory: {
      if (!state_directory) {
        log_error(state_directory.failure().text);
        return 1;
      }
      // Read straight from the file: the log is only ever appended to.
      Result<HistoryRead> read = HistoryLog(posix_file_system(), state_directory.value()).read();
      if (!read) {
        log_error(read.failure().text + ": " + read.failure().cause);
        return 1;
      }
      const std::string csv = history_csv(read.value().events);
      // Written by its length rather than as a C string, so a NUL byte in the text would not cut
      // the output short.
      std::fwrite(csv.data(), 1, csv.size(), stdout);
      return 0;
    }
    default:
      return std::nullopt;
  }
}

}  // namespace quorvelle
