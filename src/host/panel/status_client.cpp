#include "host/panel/status_client.h"

#include <unistd.h>

#include <csignal>
#include <iostream>

#include "host/command_line/command_line_client.h"
#include "host/panel/status_formats.h"
#include "host/panel/status_order.h"
#include "i18n/translations.h"
#include "log.h"

namespace quorvelle {
namespace {

// A copy that holds the lock may be a moment from being on the bus.
constexpr std::chrono::milliseconds kAppearLimit{2000};

int print_once(const StatusOutput& output, shell::StatusReader& reader,
               const std::filesystem::path& lock_file) {
  using Kind = shell::StatusReader::Answer::Kind;
  Result<shell::StatusReader::Answer> read = reader.read();
  if (!read || read.value().kind == Kind::kNoCopy) {
    // Only the lock tells a copy that isn't on the bus (yet) from none.
    const CopyState state = running_copy_state(lock_file);
    if (state != CopyState::kRunning) {
      log_error(tr(kNotRunningText));
      return 1;
    }
    if (read && reader.wait_for(kAppearLimit)) read = reader.read();
  }
  if (!read) {
    log_error(read.failure().text);
    return 1;
  }
  if (read.value().kind == Kind::kNoCopy) {
    log_error(tr(kUnreachableText));
    return 1;
  }
  if (read.value().kind == Kind::kRefused) {
    log_error(read.value().text);
    return 1;
  }
  Result<Json> status = read_status(read.value().text);
  if (!status) {
    log_error(status.failure().text);
    return 1;
  }
  std::cout << status_output_line(status.value(), output) << '\n' << std::flush;
  return 0;
}

int follow(const StatusOutput& output, shell::StatusReader& reader) {
  // A reader that goes away ends this quietly, through a failed write or
  // the watch on standard output, never through SIGPIPE.
  std::signal(SIGPIPE, SIG_IGN);
  std::string last;
  StatusOrder order;
  Status followed = reader.follow(
      [&](const std::optional<std::string>& text) {
        std::optional<Json> status;
        if (text) {
          Result<Json> read = read_status(*text);
          if (read) {
            status = std::move(read.value());
          } else {
            log_error(read.failure().text);
          }
        }
        if (!order.take(status)) return true;
        std::string line = status_output_line(status, output);
        if (line == last) return true;
        last = std::move(line);
        std::cout << last << '\n' << std::flush;
        return static_cast<bool>(std::cout);
      },
      [](const std::string& why) { log_error(why); }, STDOUT_FILENO);
  if (!followed) {
    log_error("quorvelle: stopped following the status: " + followed.failure().text);
    return 1;
  }
  return 0;
}

}  // namespace

int print_status(const CommandLine& command, shell::StatusReader& reader,
                 const std::filesystem::path& lock_file) {
  const StatusOutput output{command.format, command.maxWidth};
  return command.follow ? follow(output, reader) : print_once(output, reader, lock_file);
}

}  // namespace quorvelle
