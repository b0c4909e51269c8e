// The program itself (what `quorvelle` starts): the command line first,
// answered as the `quorvelle` command would; then one program per data
// directory (a second launch brings the running window to the front), the
// shell with the page-call handler and the start-up hook, run with the
// built-in configuration.
#include <asio/strand.hpp>
#include <atomic>
#include <chrono>
#include <clocale>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app_config.h"
#include "contract.h"
#include "history/history_log.h"
#include "host/alerts/alerts.h"
#include "host/app/application_id.h"
#include "host/app/startup.h"
#include "host/command_line/page_command_lines.h"
#include "host/command_line/window_free_commands.h"
#include "host/page_calls/async_pool.h"
#include "host/page_calls/page_commands.h"
#include "host/panel/panel_status.h"
#include "host/time/time_away.h"
#include "host/window/window_operations.h"
#include "host/window/window_placement.h"
#include "i18n/translations.h"
#include "log.h"
#include "own_executable.h"
#include "settings/settings_store.h"
#include "shell/shell.h"
#include "state/data_directory.h"
#include "state/durable_write.h"
#include "state/file_system.h"
#include "state/instance_lock.h"
#include "state/state_store.h"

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
  Result<fs::path> directory = get_state_directory();
  const AppConfig config;

  std::unique_ptr<shell::Shell> app;
  shell::ShellSettings settings;
  settings.applicationId = running_copy_id(directory);
  settings.desktopId = kApplicationId;

  // Taken before the first load, held until the process ends.
  std::optional<InstanceLock> lock;
  bool another_copy_holds_lock = false;
  if (directory) {
    Result<std::optional<InstanceLock>> taken = lock_state_directory(directory.value());
    if (!taken) {
      log_error("Can't lock the data directory " + directory.value().string() + ": " +
                taken.failure().text + "; your tasks are left untouched");
      directory = Failure{text_format(tr("Quorvelle can't lock its data directory %s, so it "
                                         "leaves your tasks untouched"),
                                      directory.value().c_str()),
                          taken.failure().text};
    } else if (taken.value()) {
      lock.emplace(std::move(*taken.value()));
    } else {
      another_copy_holds_lock = true;
    }
  }

  std::optional<StateStore> store;
  std::optional<HistoryLog> history;
  if (directory) {
    store.emplace(posix_file_system(), directory.value());
    history.emplace(posix_file_system(), directory.value());
  }
  AddTimeOffer add_time_offer;
  std::atomic<bool> view_restarted{false};
  std::optional<SettingsStore> settings_store;
  if (Result<fs::path> path = get_settings_path()) {
    settings_store.emplace(posix_file_system(), path.value());
    // A damaged file goes aside now, not at the first change, so that every
    // command reads a sound one; only the copy that owns the files writes.
    if (lock) {
      if (Status repaired = settings_store->repair(); !repaired) {
        log_error(prefixed("", repaired.failure()).text);
      }
    }
  }
  auto emit = [&app](std::string_view event, const Json& payload) {
    (void)app->emit(event, payload);
  };
  TimeAway time_away([emit](const Json& payload) { emit(kAwayEvent, payload); });
  PageCommandLines page_command_lines(async_pool().get_executor(), [emit](const Json& request) {
    emit(kCommandLineEvent, request);
  });
  PanelStatus panel_status(page_command_lines, emit,
                           [&app](const std::string& status, const shell::TrayView& view) {
                             app->publish_status(status, view);
                           });
  CommandContext commands{async_pool().get_executor(),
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
                          &panel_status,
                          history ? &*history : nullptr,
                          &add_time_offer,
                          &view_restarted,
                          &time_away,
                          [&app] { app->ready_for_sleep(); },
                          [&app](bool enabled) { app->set_tray_icon(enabled); }};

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
  settings.onStartup = [placement =
                            at_start.openWhereLastClosed ? at_start.lastPlacement : std::nullopt,
                        &time_away](shell::Shell& shell) {
    run_startup_hook(shell, async_pool().get_executor(), placement, &time_away);
  };
  settings.status.get = [&panel_status](std::function<void(Result<std::string>)> reply) {
    panel_status.get(std::move(reply));
  };
  settings.status.following = [&panel_status](bool following) {
    panel_status.set_following(following);
  };
  settings.trayIcon = at_start.showTrayIcon;
  settings.onTrayAction = [&page_command_lines](shell::TrayAction action,
                                                const std::string& task_id) {
    const char* command = action == shell::TrayAction::kComplete ? "complete"
                          : action == shell::TrayAction::kPause  ? "pause"
                          : action == shell::TrayAction::kResume ? "resume"
                                                                 : "add-five-minutes";
    page_command_lines.submit(
        Json{{"command", command}, {"taskId", task_id}},
        [command](shell::CommandLineAnswer answer) {
          if (answer.final && answer.exitCode != 0) {
            log_error(std::string("The tray's ") + command + " failed: " + answer.err);
          }
        });
  };
  settings.onAway = [&time_away](const shell::AwayChange& change) { time_away.changed(change); };
  settings.onNotificationAction = [&app, &add_time_offer, emit](const std::string& action,
                                                                const std::string& target) {
    if (action == kAddTimeAction) {
      if (!add_time_offer.take(target)) {
        log_info("Ignoring \"+5 min\": that alert is no longer on show");
        return;
      }
      emit(kAlertActionEvent,
           Json{{"action", action}, {"taskId", target}, {"seconds", kAlertAddSeconds}});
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
  settings.onViewLost = [&page_command_lines, &view_restarted](bool restarted) {
    page_command_lines.page_lost(!restarted);
    view_restarted = restarted;
  };
  // A copy that holds the lock but can't be reached on the session bus
  // (none there, or another one) can't be shown from here.
  settings.mayStartHere = [another_copy_holds_lock, &directory]() -> std::optional<int> {
    if (!another_copy_holds_lock) return std::nullopt;
    log_error("Quorvelle is already running on " + directory.value().string() +
              " and can't be reached to show its window; close that copy first");
    return 1;
  };
  app = shell::create_shell(std::move(settings));

  Result<shell::RunEnd> ran = app->run(config);
  if (!ran) {
    log_error("error while running the Quorvelle application: " + ran.failure().text);
    return 1;
  }
  if (ran.value().handedToRunningCopy && ran.value().exitCode == 0) {
    log_info("Quorvelle is already running: its window was brought to the front");
  }
  std::fflush(stdout);
  return ran.value().exitCode;
}
