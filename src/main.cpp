// Quorvelle's entry: the shell with the command dispatcher and the start-up
// hook, run with the built-in configuration.
#include <cstdio>
#include <memory>
#include <string>

#include "app_config.h"
#include "async_pool.h"
#include "commands.h"
#include "log.h"
#include "shell/shell.h"
#include "startup.h"

int main() {
  using namespace quorvelle;
  shell::ShellSettings settings;
  settings.onCommand = [](const std::string& name, std::string args_json, shell::Window& window,
                          shell::Reply reply) {
    dispatch_command(async_pool().get_executor(), name, std::move(args_json), window,
                     std::move(reply));
  };
  settings.onStartup = [](shell::Shell& app) {
    run_startup_hook(app, async_pool().get_executor());
  };

  std::unique_ptr<shell::Shell> app = shell::create_shell(std::move(settings));
  Result<int> ran = app->run(AppConfig{});
  if (!ran) {
    log_error("error while running the Quorvelle application: " + ran.failure().text);
    return 1;
  }
  std::fflush(stdout);
  return ran.value();
}
