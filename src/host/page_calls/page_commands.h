// The command dispatcher: the page's calls by name, each answered once.
#pragma once

#include <asio/any_io_executor.hpp>
#include <asio/strand.hpp>
#include <atomic>
#include <functional>
#include <string>
#include <string_view>

#include "contract.h"
#include "history/history_log.h"
#include "host/alerts/alerts.h"
#include "host/command_line/page_command_lines.h"
#include "host/panel/panel_status.h"
#include "host/sync/sync_service.h"
#include "host/time/tick_pace.h"
#include "host/time/time_away.h"
#include "i18n/translations.h"
#include "settings/settings_store.h"
#include "shell/shell.h"
#include "state/state_store.h"

namespace quorvelle {

// What the commands work with; outlives every call.
struct CommandContext {
  // Runs the bodies of the window commands.
  asio::any_io_executor pool;
  // Runs every state-file command, one at a time, in the order they came.
  asio::strand<asio::any_io_executor> stateQueue;
  // The store, or why there is none ("Failed to get app data directory").
  Result<StateStore*> store;
  // Sends an event to the page: "state-file-kept" after a save that kept a
  // damaged state file aside.
  std::function<void(std::string_view event, const Json& payload)> emit = {};
  // The user's settings; alerts follow them.
  SettingsStore* settings = nullptr;
  // The desktop's notifications and sounds.
  std::function<Status(const shell::Notification&)> notify = {};
  std::function<Status(const std::string& id)> withdrawNotification = {};
  std::function<Status(std::string_view event_id, std::string_view description)> playSound = {};
  // Command lines forwarded to this copy, waiting for the page's answers.
  PageCommandLines* commandLines = nullptr;
  // What panels following the status are sent.
  PanelStatus* panelStatus = nullptr;
  // The log of finished, extended and deleted tasks.
  HistoryLog* history = nullptr;
  // What the alert on show lets "+5 min" do.
  AddTimeOffer* addTimeOffer = nullptr;
  // Set when the page had to be loaded again after its web process ended,
  // until the new page has taken the notice.
  std::atomic<bool>* viewRestarted = nullptr;
  // Whether other windows hide all of the window, as the shell last said.
  std::atomic<bool>* windowCovered = nullptr;
  // What the desktop has said of time away, and letting it sleep.
  TimeAway* timeAway = nullptr;
  // The ticks the page needs while nobody sees it.
  TickPace* tickPace = nullptr;
  std::function<void()> readyForSleep = {};
  // Shows or takes away the tray icon, as the settings now say.
  std::function<void(bool enabled)> setTrayIcon = {};
  // This device's log and the sync folder.
  SyncService* sync = nullptr;
  // Watches the folder the settings now name ("": none).
  std::function<void(const std::string& folder)> watchSyncFolder = {};
};

inline constexpr const char* kViewRestartedNotice =
    N_("Quorvelle's view stopped and was restarted; your tasks were loaded again from disk");

// Answers an unknown name at once with "command NAME not found". A known
// name runs as a task of its own (state-file commands on the context's
// queue) and returns at once: the task reads the arguments from `args_json`
// (a bad one is answered with a text naming the command, the key and the
// reason, and the body doesn't run), runs the body and answers with its
// result as JSON text or its failure text. A body that throws is answered
// with a failure text too.
void dispatch_command(CommandContext& context, const std::string& name, std::string args_json,
                      shell::Window& window, shell::Reply reply);

}  // namespace quorvelle
