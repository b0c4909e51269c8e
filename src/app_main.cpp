// The program itself (what `quorvelle` starts): the command line first,
// answered as the `quorvelle` command would; then one program per data
// directory (a second launch brings the running window to the front): the
// host, run in the shell with the built-in configuration.
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_config.h"
#include "host/app/host.h"
#include "host/command_line/window_free_commands.h"
#include "i18n/translations.h"
#include "log.h"
#include "own_executable.h"
#include "settings/settings_store.h"
#include "shell/shell.h"
#include "state/data_directory.h"
#include "state/durable_write.h"
#include "state/file_system.h"
#include "state/instance_lock.h"

namespace {

using namespace quorvelle;
namespace fs = std::filesystem;

// The lock on the data directory: nullopt when another copy holds it, a
// failure when it can't be had at all (a directory of that name, a lock
// file of another user's, a read-only directory). Then this copy must not
// write, as another may be running on the same files unseen.
//
// A command line (a panel's `status` each second) looks whether a copy runs
// by taking the lock and letting go of it at once: a lock held only that
// long is tried again for a second before this copy counts it as another's.
Result<std::optional<InstanceLock>> lock_state_directory(const fs::path& directory) {
  // Made durably: a directory whose own name a power cut could take would
  // take every file in it, however well flushed.
  if (Status made = create_directories_durably(posix_file_system(), directory); !made) {
    return made.failure();
  }
  const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(1);
  for (;;) {
    Result<std::optional<InstanceLock>> taken = InstanceLock::take(directory / "quorvelle.lock");
    if (!taken || taken.value() || std::chrono::steady_clock::now() >= give_up) return taken;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

}  // namespace

int main(int argc, char** argv) {
  // Titles print in the user's encoding, here and in the answers that the
  // running copy sends to this process; texts in the user's language.
  start_translations(own_executable(), language_setting());
  const std::vector<std::string> args(argv + std::min(argc, 1), argv + argc);
  if (std::optional<int> answered = answer_without_window(
          args,
          [](const std::string& id) { return shell::create_running_copy(id, own_executable()); },
          [](const std::string& id) { return shell::create_status_reader(id); })) {
    return *answered;
  }
  DataDirectory directory{get_state_directory(), std::nullopt, false, ""};
  directory.applicationId = running_copy_id(directory.path);
  if (directory.path) {
    // Taken before the first load, held until the process ends.
    Result<std::optional<InstanceLock>> taken = lock_state_directory(directory.path.value());
    if (!taken) {
      log_error("Can't lock the data directory " + directory.path.value().string() + ": " +
                taken.failure().text + "; your tasks are left untouched");
      directory.path = Failure{text_format(tr("Quorvelle can't lock its data directory %s, so it "
                                              "leaves your tasks untouched"),
                                           directory.path.value().c_str()),
                               taken.failure().text};
    } else if (taken.value()) {
      directory.lock.emplace(std::move(*taken.value()));
    } else {
      directory.heldElsewhere = true;
    }
  }
  const AppConfig config;
  Host host(std::move(directory), config);
  const int exit_code = host.run();
  std::fflush(stdout);
  return exit_code;
}
