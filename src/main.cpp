// The `quorvelle` command: answers what needs no window (usage, --help,
// --version, history --csv), and hands the running copy its commands and
// reads its status over the session bus through libdbus alone, loading
// neither the toolkit nor even GIO, so that a panel reading `status` each
// second, or a script adding tasks, costs next to nothing. Without a
// command it becomes the program itself (exec, the same process), which
// starts or brings the running copy's window forward.
#include <unistd.h>

#include <cerrno>
#include <clocale>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "host/command_line/window_free_commands.h"
#include "i18n/translations.h"
#include "log.h"
#include "own_executable.h"
#include "settings/settings_store.h"
#include "shell/shell.h"

int main(int argc, char** argv) {
  using namespace quorvelle;
  // Titles print in the user's encoding, in the answers the running copy
  // sends; texts in the user's language.
  start_translations(own_executable(), language_setting());
  const std::string program = program_executable(own_executable());
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (std::optional<int> answered = answer_without_window(
          args,
          [&program](const std::string& id) { return shell::create_running_copy(id, program); },
          [](const std::string& id) { return shell::create_status_reader(id); })) {
    return *answered;
  }
  std::vector<char*> program_argv{const_cast<char*>(program.c_str())};
  for (int i = 1; i < argc; ++i) program_argv.push_back(argv[i]);
  program_argv.push_back(nullptr);
  restore_desktop_language();
  execv(program.c_str(), program_argv.data());
  log_error("Failed to start Quorvelle: " + program + ": " + std::strerror(errno));
  return 1;
}
