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
#include "history/history_csv.h"
#include "history/history_log.h"
#include "host/alerts.h"
#include "host/application_id.h"
#include "host/async_pool.h"
#include "host/command_line.h"
#include "host/command_line_client.h"
#include "host/commands.h"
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

// A command line forwarded by another process, answered here or by the page.
void answer_command_line(std::vector<std::string> args, PageCommandLines& page,
                         shell::Shell& app, std::function<void(shell::CommandLineAnswer)> answer) {
  Result<CommandLine> parsed = parse_command_line(args);
  if (!parsed) {
    answer({2, "", "quorvelle: " + parsed.failure().text + "\n\n" + usage_text()});
  } else if (is_page_command(parsed.value().verb)) {
    page.submit(page_request(parsed.value()), std::move(answer));
  } else {
    if (shell::Window* window = app.find_window("main")) (void)window->present();
    answer({0, "", ""});
  }
}

}  // namespace

int main(int argc, char** argv) {
  const Result<CommandLine> command =
      parse_command_line(std::vector<std::string>(argv + std::min(argc, 1), argv + argc));
  if (!command) {
    std::fprintf(stderr, "quorvelle: %s\n\n%s", command.failure().text.c_str(),
                 usage_text().c_str());
    return 2;
  }
  if (command.value().verb == Verb::kHelp) {
    std::fputs(usage_text().c_str(), stdout);
    return 0;
  }
  if (command.value().verb == Verb::kVersion) {
    std::printf("quorvelle %s\n", std::string(kAppVersion).c_str());
    return 0;
  }

  const Result<fs::path> directory = get_state_directory();
  const Result<fs::path> usual = get_usual_state_directory();
  const AppConfig config;

  std::unique_ptr<shell::Shell> app;
  shell::ShellSettings settings;
  if (directory && usual)
    settings.applicationId = application_id_for(directory.value(), usual.value());
  settings.desktopId = kApplicationId;

  if (command.value().verb == Verb::kHistory) {
    if (!directory) {
      log_error(directory.failure().text);
      return 1;
    }
    Result<HistoryRead> read = HistoryLog(posix_file_system(), directory.value()).read();
    if (!read) {
      log_error(read.failure().text + ": " + read.failure().cause);
      return 1;
    }
    std::fputs(history_csv(read.value().events).c_str(), stdout);
    return 0;
  }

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
    answer_command_line(std::move(args), page_command_lines, *app, std::move(answer));
  };
  settings.onEnding = [&settings_store, &config](shell::Window& window) {
    if (!settings_store) return;
    Result<shell::WindowState> state = window.state();
    if (!state) return;
    const Settings before = settings_store->current();
    const std::optional<WindowPlacement> placement =
        placement_to_remember(state.value(), config.mainWindow, before.lastPlacement);
    if (!placement || (before.lastPlacement && placement->x == before.lastPlacement->x &&
                       placement->y == before.lastPlacement->y &&
                       placement->width == before.lastPlacement->width &&
                       placement->height == before.lastPlacement->height &&
                       placement->maximized == before.lastPlacement->maximized)) {
      return;
    }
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
