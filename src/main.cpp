// Quorvelle's entry: the command line first; then one program per data
// directory (a second launch brings the running window to the front), the
// shell with the page-call handler and the start-up hook, run with the
// built-in configuration.
#include <asio/strand.hpp>
#include <cstdio>
#include <iostream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app_config.h"
#include "history/history_log.h"
#include "host/alerts.h"
#include "host/application_id.h"
#include "host/async_pool.h"
#include "host/command_line.h"
#include "host/command_line_client.h"
#include "host/commands.h"
#include "host/local_commands.h"
#include "host/page_command_lines.h"
#include "host/startup.h"
#include "host/window_operations.h"
#include "host/window_placement.h"
#include "log.h"
#include "settings/settings_store.h"
#include "shell/shell.h"
#include "state/data_directory.h"
#include "state/file_system.h"
#include "state/instance_lock.h"
#include "state/state_store.h"

namespace {

using namespace quorvelle;
namespace fs = std::filesystem;

constexpr const char* kAlertActionEvent = "alert-action";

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

std::string read_standard_input() {
  return std::string(std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>());
}

}  // namespace

int main(int argc, char** argv) {
  const Result<CommandLine> command =
      parse_command_line(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  const Result<fs::path> directory = get_state_directory();
  if (std::optional<int> answered = run_local_command(command, directory)) return *answered;
  const Result<fs::path> usual = get_usual_state_directory();
  const AppConfig config;

  std::unique_ptr<shell::Shell> app;
  shell::ShellSettings settings;
  if (directory && usual)
    settings.applicationId = application_id_for(directory.value(), usual.value());
  settings.desktopId = kApplicationId;

  if (is_page_command(command.value().verb)) {
    if (!directory) {
      log_error("Quorvelle is not running");
      return 1;
    }
    app = shell::create_shell(std::move(settings));
    return send_to_running_copy(command.value(), *app,
                                {directory.value() / "quorvelle.lock", read_standard_input});
  }

  std::optional<StateStore> store;
  std::optional<HistoryLog> history;
  if (directory) {
    store.emplace(posix_file_system(), directory.value());
    history.emplace(posix_file_system(), directory.value());
  }
  std::optional<SettingsStore> settings_store;
  if (Result<fs::path> path = get_settings_path()) {
    settings_store.emplace(posix_file_system(), path.value());
  }
  auto emit = [&app](std::string_view event, const Json& payload) {
    (void)app->emit(event, payload);
  };
  PageCommandLines page_command_lines(async_pool().get_executor(), [emit](const Json& request) {
    emit(kCommandLineEvent, request);
  });
  CommandContext commands{
      async_pool().get_executor(),
      asio::make_strand(async_pool().get_executor()),
      store ? Result<StateStore*>(&*store) : directory.failure(),
      emit,
      settings_store ? &*settings_store : nullptr,
      [&app](const shell::Notification& notification) {
        return app->show_notification(notification);
      },
      [&app](std::string_view event_id, std::string_view description) {
        return app->play_sound(event_id, description);
      },
      &page_command_lines,
      history ? &*history : nullptr};

  settings.onCall = [&commands, &app](shell::CallKind kind, const std::string& name,
                                      std::string args_json, shell::Window& window,
                                      shell::Reply reply) {
    if (kind == shell::CallKind::kCommand) {
      dispatch_command(commands, name, std::move(args_json), window, std::move(reply));
      return;
    }
    reply(run_window_operation(window, name, args_json, [&app](int code) { app->quit(code); }));
  };
  const Settings at_start = settings_store ? settings_store->current() : Settings{};
  settings.onStartup = [placement = at_start.openWhereLastClosed ? at_start.lastPlacement
                                                                 : std::nullopt](
                           shell::Shell& shell) {
    run_startup_hook(shell, async_pool().get_executor(), placement);
  };
  settings.onNotificationAction = [&app, emit](const std::string& action,
                                               const std::string& target) {
    if (action == kAddTimeAction) {
      emit(kAlertActionEvent, Json{{"action", action}, {"taskId", target},
                                   {"seconds", kAlertAddSeconds}});
    } else if (action == kShowAction) {
      if (shell::Window* window = app->find_window("main")) (void)window->present();
    }
  };
  settings.onCommandLine = [&page_command_lines, &app](
                               std::vector<std::string> args,
                               std::function<void(shell::CommandLineAnswer)> answer) {
    answer_forwarded_command_line(
        args, page_command_lines,
        [&app] {
          if (shell::Window* window = app->find_window("main")) (void)window->present();
        },
        std::move(answer));
  };
  settings.onEnding = [&settings_store, &config](shell::Window& window) {
    if (!settings_store) return;
    Result<shell::WindowState> state = window.state();
    if (!state) return;
    const Settings before = settings_store->current();
    const std::optional<WindowPlacement> placement =
        placement_to_remember(state.value(), config.mainWindow, before.lastPlacement);
    if (!placement || placement == before.lastPlacement) return;
    if (Status saved = settings_store->update([&](Settings& s) { s.lastPlacement = placement; });
        !saved) {
      log_error(saved.failure().text + ": " + saved.failure().cause);
    }
  };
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

  Result<int> ran = app->run(config);
  if (!ran) {
    log_error("error while running the Quorvelle application: " + ran.failure().text);
    return 1;
  }
  std::fflush(stdout);
  return ran.value();
}
