// Quorvelle's entry: one program per data directory (a second launch brings
// the running window to the front), then the shell with the page-call
// handler and the start-up hook, run with the built-in configuration.
#include <asio/strand.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app_config.h"
#include "host/application_id.h"
#include "host/async_pool.h"
#include "host/commands.h"
#include "host/startup.h"
#include "host/window_operations.h"
#include "log.h"
#include "shell/shell.h"
#include "state/data_directory.h"
#include "state/file_system.h"
#include "state/instance_lock.h"
#include "state/state_store.h"

namespace {

using namespace quorvelle;
namespace fs = std::filesystem;

// The lock on the data directory, or nullopt when another copy holds it.
// Without a directory, or when the lock file can't be had, the program runs
// unlocked rather than not at all.
std::optional<std::optional<InstanceLock>> lock_state_directory(const Result<fs::path>& directory) {
  if (!directory) return std::nullopt;
  if (!posix_file_system().create_directories(directory.value())) return std::nullopt;
  Result<std::optional<InstanceLock>> lock =
      InstanceLock::take(directory.value() / "quorvelle.lock");
  if (!lock) {
    log_error("Failed to lock the data directory: " + lock.failure().text);
    return std::nullopt;
  }
  return std::move(lock.value());
}

}  // namespace

int main() {
  const Result<fs::path> directory = get_state_directory();
  const Result<fs::path> usual = get_usual_state_directory();

  std::optional<StateStore> store;
  if (directory) store.emplace(posix_file_system(), directory.value());
  std::unique_ptr<shell::Shell> app;
  CommandContext commands{
      async_pool().get_executor(), asio::make_strand(async_pool().get_executor()),
      store ? Result<StateStore*>(&*store) : directory.failure(),
      [&app](std::string_view event, const Json& payload) { (void)app->emit(event, payload); }};

  shell::ShellSettings settings;
  settings.onCall = [&commands, &app](shell::CallKind kind, const std::string& name,
                                      std::string args_json, shell::Window& window,
                                      shell::Reply reply) {
    if (kind == shell::CallKind::kCommand) {
      dispatch_command(commands, name, std::move(args_json), window, std::move(reply));
      return;
    }
    reply(run_window_operation(window, name, args_json, [&app](int code) { app->quit(code); }));
  };
  settings.onStartup = [](shell::Shell& shell) {
    run_startup_hook(shell, async_pool().get_executor());
  };
  if (directory && usual)
    settings.applicationId = application_id_for(directory.value(), usual.value());
  app = shell::create_shell(std::move(settings));

  // Taken before the first load, held until the process ends.
  const std::optional<std::optional<InstanceLock>> lock = lock_state_directory(directory);
  if (lock && !lock->has_value()) {
    if (app->raise_running_copy()) {
      log_info("Quorvelle is already running: its window was brought to the front");
      return 0;
    }
    log_error("Quorvelle is already running on " + directory.value().string() +
              " and can't be reached to show its window; close that copy first");
    return 1;
  }

  Result<int> ran = app->run(AppConfig{});
  if (!ran) {
    log_error("error while running the Quorvelle application: " + ran.failure().text);
    return 1;
  }
  std::fflush(stdout);
  return ran.value();
}
