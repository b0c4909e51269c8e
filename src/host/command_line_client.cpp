#include "host/command_line_client.h"

#include <algorithm>

#include "host/status_formats.h"
#include "i18n/translations.h"
#include "log.h"
#include "state/instance_lock.h"

namespace quorvelle {
namespace {

// The one argument the running copy receives: the page's request, with
// standard input's lines in place of "-".
std::vector<std::string> forwarded_arguments(CommandLine command,
                                             const ClientEnvironment& environment) {
  if (command.verb == Verb::kAdd &&
      std::find(command.lines.begin(), command.lines.end(), "-") != command.lines.end()) {
    command.lines = expand_standard_input(command.lines, environment.readStandardInput());
  }
  return {page_request(command).dump(-1, ' ', false, Json::error_handler_t::replace)};
}

}  // namespace

CopyState running_copy_state(const std::filesystem::path& lock_file) {
  Result<std::optional<InstanceLock>> lock = InstanceLock::take(lock_file);
  if (!lock) return CopyState::kUnknown;
  return lock.value().has_value() ? CopyState::kNone : CopyState::kRunning;
}

int send_to_running_copy(const CommandLine& command, shell::RunningCopy& copy,
                         const ClientEnvironment& environment) {
  // Read before any copy is started: a script piping lines in expects them
  // taken whatever happens next.
  const std::vector<std::string> args = forwarded_arguments(command, environment);
  std::size_t bytes = 0;
  for (const std::string& arg : args) bytes += arg.size();
  if (bytes > kMaxForwardedBytes) {
    log_error(text_format(tr("quorvelle: more than %d MiB of lines at once; add them in parts"),
                          static_cast<int>(kMaxForwardedBytes >> 20)));
    return 1;
  }
  CopyState state = running_copy_state(environment.lockFile);
  if (state == CopyState::kNone) {
    if (command.verb != Verb::kAdd) {
      log_error(tr(kNotRunningText));
      return 1;
    }
    if (Status started = copy.start(); !started) {
      log_error(started.failure().text + ": " + started.failure().cause);
      return 1;
    }
  }
  // A copy that holds the lock may be a moment from registering on the bus.
  const std::chrono::milliseconds limit = state == CopyState::kNone ? environment.startLimit
                                          : state == CopyState::kRunning
                                              ? std::chrono::milliseconds(2000)
                                              : std::chrono::milliseconds(0);
  if (!copy.wait_for(limit)) {
    if (state == CopyState::kUnknown) {
      log_error(tr(kNotRunningText));
      return 1;
    }
    log_error(tr(kUnreachableText));
    return 1;
  }
  Result<int> answered = copy.forward(args);
  if (!answered) {
    log_error(tr(kUnreachableText));
    return 1;
  }
  return answered.value();
}

}  // namespace quorvelle
