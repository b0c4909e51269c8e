// Quorvelle's entry: the shell with the page-call handler and the start-up
// hook, run with the built-in configuration.
#include <asio/strand.hpp>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>

#include "app_config.h"
#include "host/async_pool.h"
#include "host/commands.h"
#include "host/startup.h"
#include "host/window_operations.h"
#include "log.h"
#include "shell/shell.h"
#include "state/data_directory.h"
#include "state/file_system.h"
#include "state/state_store.h"

int main() {
  using namespace quorvelle;
  Result<std::filesystem::path> directory = get_state_directory();
  std::optional<StateStore> store;
  if (directory) store.emplace(posix_file_system(), directory.value());
  CommandContext commands{async_pool().get_executor(),
                          asio::make_strand(async_pool().get_executor()),
                          store ? Result<StateStore*>(&*store) : directory.failure()};

  std::unique_ptr<shell::Shell> app;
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

  app = shell::create_shell(std::move(settings));
  Result<int> ran = app->run(AppConfig{});
  if (!ran) {
    log_error("error while running the Quorvelle application: " + ran.failure().text);
    return 1;
  }
  std::fflush(stdout);
  return ran.value();
}
