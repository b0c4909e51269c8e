/*
 * Carries one page command from this short-lived process to the running copy and turns the outcome
 * into an exit code. send_to_running_copy first builds the request with forwarded_arguments, then
 * reads the lock through running_copy_state, starts a copy if an add finds none, waits for it to
 * appear and forwards the request. Each failure on the way is logged and ends the run.
 */
#include "host/command_line/command_line_client.h"

#include <algorithm>

#include "host/command_line/page_command_lines.h"
#include "host/command_line/title_text.h"
#include "host/panel/status_formats.h"
#include "i18n/translations.h"
#include "log.h"
#include "state/instance_lock.h"
#include "state/utf8.h"

namespace quorvelle {

Result<std::vector<std::string>> forwarded_arguments(CommandLine command,
                                                     const ClientEnvironment& environment) {
  if (command.verb == Verb::kAdd) {
    // Standard input is read once however many "-" there are, and not at all without one, as
    // reading would wait for its end.
    if (std::find(command.lines.begin(), command.lines.end(), "-") != command.lines.end()) {
      command.lines = expand_standard_input(command.lines, environment.readStandardInput());
    }
    // Reached by `add -` with empty input; a single blank line still counts as a line.
    if (command.lines.empty()) {
      return Failure{tr("quorvelle: standard input held no lines; nothing was added"), ""};
    }
    for (std::size_t i = 0; i < command.lines.size(); ++i) {
      if (!is_valid_utf8(command.lines[i])) {
        return Failure{text_format(tr("quorvelle: line %d is not valid UTF-8 text; nothing was "
                                      "added"),
                                   static_cast<int>(i + 1)),
                       ""};
      }
      command.lines[i] = title_text(command.lines[i]);
    }
  }
  return std::vector<std::string>{page_request(command).dump()};
}

CopyState running_copy_state(const std::filesystem::path& lock_file) {
  // No data directory yet: no copy has ever run on it (a new user's first
  // `add`, which starts one).
  std::error_code error;
  if (!std::filesystem::exists(lock_file.parent_path(), error) && !error) return CopyState::kNone;
  // Getting the lock means nobody held it, and it is released on return; an empty optional means a
  // copy has it.
  Result<std::optional<InstanceLock>> lock = InstanceLock::take(lock_file);
  if (!lock) return CopyState::kUnknown;
  return lock.value().has_value() ? CopyState::kNone : CopyState::kRunning;
}

int send_to_running_copy(const CommandLine& command, shell::RunningCopy& copy,
                         const ClientEnvironment& environment) {
  // Read before any copy is started: a script piping lines in expects them
  // taken whatever happens next.
  Result<std::vector<std::string>> forwarded = forwarded_arguments(command, environment);
  if (!forwarded) {
    log_error(forwarded.failure().text);
    return 1;
  }
  const std::vector<std::string>& args = forwarded.value();
  std::size_t bytes = 0;
  for (const std::string& arg : args) bytes += arg.size();
  // Measured on the finished JSON, so quotes and escapes count too; exactly 16 MiB still passes.
  if (bytes > kMaxForwardedBytes) {
    log_error(text_format(tr("quorvelle: more than %d MiB of lines at once; add them in parts"),
                          static_cast<int>(kMaxForwardedBytes >> 20)));
    return 1;
  }
  CopyState state = running_copy_state(environment.lockFile);
  if (state == CopyState::kNone) {
    // Only add goes on without a running copy. `state` stays kNone after the start, which selects
    // startLimit below.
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
  // Waits up to startLimit for a copy just started, two seconds for one that held the lock, and
  // not at all when the lock couldn't be read.
  if (!copy.wait_for(limit)) {
    if (state == CopyState::kUnknown) {
      log_error(tr(kNotRunningText));
      return 1;
    }
    log_error(tr(kUnreachableText));
    return 1;
  }
  Result<int> answered = copy.forward(args);
  if (!answered && answered.failure().code == FailureCode::kCopyEndedMidCall) {
    // It had the command line: a change may have been saved before it ended.
    if (changes_tasks(command.verb)) {
      log_error(tr("Quorvelle ended before it confirmed this; the change may still be applied"));
      return kNotConfirmedExit;
    }
    log_error(tr("Quorvelle ended before it answered"));
    return 1;
  }
  if (!answered) {
    log_error(tr(kUnreachableText));
    return 1;
  }
  return answered.value();
}

}  // namespace quorvelle
