/*
 * Takes a command line through stages that each end it with an exit code or let it go on: first
 * the answers that need no other process, then status, then the page commands forwarded to the
 * running copy. The last two find that copy by an id worked out from the state directory, and both
 * use the lock file in that same directory.
 */
#include "host/command_line/window_free_commands.h"

#include <iostream>
#include <iterator>

#include "app_config.h"
#include "host/app/application_id.h"
#include "host/command_line/command_line.h"
#include "host/command_line/command_line_client.h"
#include "host/command_line/local_commands.h"
#include "host/panel/status_client.h"
#include "host/panel/status_formats.h"
#include "i18n/translations.h"
#include "log.h"
#include "state/data_directory.h"

namespace quorvelle {
namespace {

namespace fs = std::filesystem;

std::string read_standard_input() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

}  // namespace

std::string running_copy_id(const Result<fs::path>& directory) {
  const Result<fs::path> usual = get_usual_state_directory();
  // Without both paths there is nothing to compare, so the plain application id is used.
  if (!directory || !usual) return kApplicationId;
  std::error_code ignored;
  // On an error weakly_canonical gives an empty path, and the unresolved path then stands in for
  // it below.
  const fs::path resolved = fs::weakly_canonical(directory.value(), ignored);
  const fs::path usual_resolved = fs::weakly_canonical(usual.value(), ignored);
  return application_id_for(resolved.empty() ? directory.value() : resolved,
                            usual_resolved.empty() ? usual.value() : usual_resolved);
}

std::optional<int> answer_without_window(const std::vector<std::string>& args,
                                         const RunningCopyFor& running_copy_for,
                                         const StatusReaderFor& status_reader_for) {
  const Result<CommandLine> command = parse_command_line(args);
  const Result<fs::path> directory = get_state_directory();
  if (std::optional<int> answered = run_local_command(command, directory)) return answered;
  // value() holds here: a failed parse was already answered with exit code 2 above.
  if (!is_page_command(command.value().verb)) return std::nullopt;
  const bool status = command.value().verb == Verb::kStatus;
  if (!status && !running_copy_for) return std::nullopt;
  // Checked only now, so that commands needing no directory are not refused for lacking one.
  if (!directory) {
    log_error(tr(kNotRunningText));
    return 1;
  }
  if (status) {
    std::unique_ptr<shell::StatusReader> reader = status_reader_for(running_copy_id(directory));
    return print_status(command.value(), *reader, directory.value() / "quorvelle.lock");
  }
  std::unique_ptr<shell::RunningCopy> copy = running_copy_for(running_copy_id(directory));
  // The reader is passed uncalled, so standard input, which it reads to its end, is touched only
  // if the callee asks for it.
  return send_to_running_copy(command.value(), *copy,
                              {directory.value() / "quorvelle.lock", read_standard_input});
}

}  // namespace quorvelle
