/*
 * Joins the parts of the running copy and passes the shell's requests on to them. The constructor
 * opens the stores that the data directory allows and fills commands_ with pointers and callbacks
 * into this object; run() then creates the shell and gives it control, and requests arrive through
 * the delegate methods. News for the page leaves as events through emit(). The callbacks use
 * shell_, which is null until run() sets it, so none of them may be called before that.
 */
#include "host/app/host.h"

#include <asio/strand.hpp>

#include "contract.h"
#include "host/app/application_id.h"
#include "host/app/startup.h"
#include "host/page_calls/async_pool.h"
#include "host/window/window_operations.h"
#include "host/window/window_placement.h"
#include "log.h"
#include "state/data_directory.h"
#include "state/file_system.h"
#include "sync/host_name.h"

namespace quorvelle {
namespace {

// The switch has no default, so a compiler can warn about an action added without a case; until it
// has one, it falls through to "add-five-minutes".
const char* tray_command(shell::TrayAction action) {
  switch (action) {
    case shell::TrayAction::kComplete:
      return "complete";
    case shell::TrayAction::kPause:
      return "pause";
    case shell::TrayAction::kResume:
      return "resume";
    case shell::TrayAction::kAddFiveMinutes:
      break;
  }
  return "add-five-minutes";
}

}  // namespace

// Members are initialised in the order in which the class declares them, not as listed here.
// pageCommandLines_ must stay declared before panelStatus_, which is built from it. The store in
// commands_ is a placeholder failure until the body sets the real one.
Host::Host(DataDirectory directory, const AppConfig& config)
    : directory_(std::move(directory)),
      config_(config),
      timeAway_([this](const Json& payload) { emit(kAwayEvent, payload); }),
      pageCommandLines_(async_pool().get_executor(),
                        [this](const Json& request) { emit(kCommandLineEvent, request); }),
      panelStatus_(
          pageCommandLines_,
          [this](std::string_view event, const Json& payload) { emit(event, payload); },
          [this](const std::string& status, const shell::TrayView& view) {
            shell_->publish_status(status, view);
          }),
      commands_{.pool = async_pool().get_executor(),
                .stateQueue = asio::make_strand(async_pool().get_executor()),
                .store = Failure{"", ""}} {
  if (directory_.path) {
    store_.emplace(posix_file_system(), directory_.path.value());
    history_.emplace(posix_file_system(), directory_.path.value());
  }
  if (Result<std::filesystem::path> path = get_settings_path()) {
    settings_.emplace(posix_file_system(), path.value());
    // A damaged file goes aside now, not at the first change, so that every
    // command reads a sound one; only the copy that owns the files writes.
    if (directory_.lock) {
      // A failed repair is only logged: the host still starts, on whatever current() gives.
      if (Status repaired = settings_->repair(); !repaired) {
        log_error(prefixed("", repaired.failure()).text);
      }
    }
  }
  // A snapshot taken after the repair, or the defaults when there is no settings path. Later
  // changes don't reach it, so use settings_ for the settings as they are now.
  atStart_ = settings_ ? settings_->current() : Settings{};
  // Sync needs the lock as well as the path, unlike the two stores above. Without it
  // commands_.sync stays null and watch_sync_folder does nothing.
  if (directory_.path && directory_.lock) {
    sync_.emplace(posix_file_system(), directory_.path.value(), settings_ ? &*settings_ : nullptr,
                  host_name());
  }

  // Without a directory the commands get the reason itself in place of a store, so that the page
  // can show it.
  commands_.store = store_ ? Result<StateStore*>(&*store_) : directory_.path.failure();
  commands_.emit = [this](std::string_view event, const Json& payload) { emit(event, payload); };
  commands_.settings = settings_ ? &*settings_ : nullptr;
  commands_.notify = [this](const shell::Notification& notification) {
    return shell_->show_notification(notification);
  };
  commands_.withdrawNotification = [this](const std::string& id) {
    return shell_->withdraw_notification(id);
  };
  commands_.playSound = [this](std::string_view event_id, std::string_view description) {
    return shell_->play_sound(event_id, description);
  };
  commands_.commandLines = &pageCommandLines_;
  commands_.panelStatus = &panelStatus_;
  commands_.history = history_ ? &*history_ : nullptr;
  commands_.addTimeOffer = &addTimeOffer_;
  commands_.viewRestarted = &viewRestarted_;
  commands_.windowCovered = &windowCovered_;
  commands_.timeAway = &timeAway_;
  commands_.tickPace = &tickPace_;
  commands_.readyForSleep = [this] { shell_->ready_for_sleep(); };
  commands_.setTrayIcon = [this](bool enabled) { shell_->set_tray_icon(enabled); };
  commands_.sync = sync_ ? &*sync_ : nullptr;
  commands_.watchSyncFolder = [this](const std::string& folder) { watch_sync_folder(folder); };
}

// Called at start and, through commands_, when a command names a folder. The lock spans the
// comparison and the change, so two calls with the same folder set up one watch. watchedFolder_
// begins empty, so an empty folder at start changes nothing.
void Host::watch_sync_folder(const std::string& folder) {
  if (!sync_) return;
  std::lock_guard lock(watchMutex_);
  if (folder == watchedFolder_) return;
  watchedFolder_ = folder;
  shell_->watch_folder(folder, [this] { emit(kSyncFolderChangedEvent, Json()); });
  // The page reads the new folder at once, as after any change in it.
  emit(kSyncFolderChangedEvent, Json());
}

int Host::run() {
  shell::ShellSettings settings;
  settings.delegate = this;
  settings.applicationId = directory_.applicationId;
  settings.desktopId = kApplicationId;
  settings.trayIcon = atStart_.showTrayIcon;
  // Stored before it runs, because the delegate methods called during run() reach the shell
  // through shell_.
  shell_ = shell::create_shell(std::move(settings));

  Result<shell::RunEnd> ran = shell_->run(config_);
  if (!ran) {
    log_error("error while running the Quorvelle application: " + ran.failure().text);
    return 1;
  }
  if (ran.value().handedToRunningCopy && ran.value().exitCode == 0) {
    log_info("Quorvelle is already running: its window was brought to the front");
  }
  return ran.value().exitCode;
}

// The result is dropped on purpose: callers carry on whether or not the event could be sent.
void Host::emit(std::string_view event, const Json& payload) { (void)shell_->emit(event, payload); }

void Host::present_main_window() {
  if (shell::Window* window = shell_->find_window("main")) (void)window->present();
}

// A copy that holds the lock but can't be reached on the session bus (none
// there, or another one) can't be shown from here.
std::optional<int> Host::may_start_here() {
  // nullopt lets the start go on; a number ends it with that exit code. Set heldElsewhere only
  // together with a path, since value() is read below without a check.
  if (!directory_.heldElsewhere) return std::nullopt;
  log_error("Quorvelle is already running on " + directory_.path.value().string() +
            " and can't be reached to show its window; close that copy first");
  return 1;
}

// With "Open where last closed" off, no placement is passed, even if one is saved, and the window
// stays centred.
void Host::started(shell::Shell& shell) {
  const std::optional<WindowPlacement> placement =
      atStart_.openWhereLastClosed ? atStart_.lastPlacement : std::nullopt;
  run_startup_hook(shell, async_pool().get_executor(), placement, &timeAway_, &tickPace_);
  watch_sync_folder(atStart_.syncFolder);
}

void Host::page_call(shell::CallKind kind, const std::string& name, std::string args_json,
                     shell::Window& window, shell::Reply reply) {
  // A command takes the reply along with it, while a window operation runs right here and its
  // result is the reply.
  if (kind == shell::CallKind::kCommand) {
    dispatch_command(commands_, name, std::move(args_json), window, std::move(reply));
    return;
  }
  reply(run_window_operation(window, name, args_json, [this](int code) { shell_->quit(code); }));
}

void Host::notification_action(const std::string& action, const std::string& target) {
  if (action == kAddTimeAction) {
    // Taken before anything is sent, so a second press, or one on a replaced alert, ends here. The
    // host adds no time itself: the event gives the page the task and the seconds.
    if (!addTimeOffer_.take(target)) {
      log_info("Ignoring \"+5 min\": that alert is no longer on show");
      return;
    }
    emit(kAlertActionEvent,
         Json{{"action", action}, {"taskId", target}, {"seconds", kQuickAddSeconds}});
  } else if (action == kShowAction) {
    present_main_window();
  }
}

void Host::command_line(std::vector<std::string> args,
                        std::function<void(shell::CommandLineAnswer)> answer) {
  answer_forwarded_command_line(
      args, pageCommandLines_, [this] { present_main_window(); }, std::move(answer));
}

void Host::away_changed(const shell::AwayChange& change) { timeAway_.changed(change); }

void Host::read_status(std::function<void(Result<std::string>)> reply) {
  panelStatus_.get(std::move(reply));
}

// Both need to know: the timer loop consults tickPace_ for which ticks to send the page, and
// panelStatus_ keeps its own note of being followed.
void Host::status_followed(bool following) {
  tickPace_.set_followed(following);
  panelStatus_.set_following(following);
}

// A tray click goes to the page by the same queue as a command line. Nobody waits for the answer,
// so only a final one with a non-zero exit code is logged.
void Host::tray_action(shell::TrayAction action, const std::string& task_id) {
  const char* command = tray_command(action);
  pageCommandLines_.submit(
      Json{{"command", command}, {"taskId", task_id}}, [command](shell::CommandLineAnswer answer) {
        if (answer.final && answer.exitCode != 0) {
          log_error(std::string("The tray's ") + command + " failed: " + answer.err);
        }
      });
}

// page_lost gets the flag turned round: true when the view was not restarted. viewRestarted_ keeps
// it as it came, for the commands to read.
void Host::view_lost(bool restarted) {
  pageCommandLines_.page_lost(!restarted);
  viewRestarted_ = restarted;
}

// The flag is set before the event goes out, so a command the page sends in response already reads
// the new value.
void Host::window_covered(bool covered) {
  windowCovered_ = covered;
  emit(kWindowCoveredEvent, Json{{"covered", covered}});
}

// Where the window was, for "Open where last closed".
void Host::ending(shell::Window& window) {
  if (!settings_) return;
  Result<shell::WindowState> state = window.state();
  if (!state) return;
  const Settings before = settings_->current();
  const std::optional<WindowPlacement> placement =
      placement_to_remember(state.value(), config_.mainWindow, before.lastPlacement);
  // Skips the write when there is nothing to remember or the window is where it was last time.
  if (!placement || placement == before.lastPlacement) return;
  // Sets one field on the settings that update() hands in instead of saving `before`, which may be
  // out of date by now. A failure is only logged, as the program is ending.
  if (Status saved = settings_->update([&](Settings& s) { s.lastPlacement = placement; }); !saved) {
    log_error(saved.failure().text + ": " + saved.failure().cause);
  }
}

}  // namespace quorvelle
