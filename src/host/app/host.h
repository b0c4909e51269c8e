// The host: the program's side of the shell. It owns what the running copy
// keeps (the state, History and settings stores, the command lines waiting
// for the page, the panel status, time away) and answers everything the
// shell asks of it (shell::Delegate).
#pragma once

#include <atomic>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "app_config.h"
#include "history/history_log.h"
#include "host/alerts/alerts.h"
#include "host/command_line/page_command_lines.h"
#include "host/page_calls/page_commands.h"
#include "host/panel/panel_status.h"
#include "host/sync/sync_service.h"
#include "host/time/time_away.h"
#include "result.h"
#include "settings/settings_store.h"
#include "shell/shell.h"
#include "state/instance_lock.h"
#include "state/state_store.h"

namespace quorvelle {

// The data directory as the host finds it at start.
struct DataDirectory {
  // Where the tasks live, or why there is no such place (a failure the
  // page shows instead of the tasks).
  Result<std::filesystem::path> path;
  // This copy's lock on it: held, the files are this copy's to write.
  std::optional<InstanceLock> lock;
  // Another copy holds the lock (and wasn't found on the session bus).
  bool heldElsewhere = false;
  // The name this copy is found by on the session bus: the directory's,
  // even when this copy can't use it, so that a second launch and the
  // commands find it and hear why.
  std::string applicationId;
};

class Host final : public shell::Delegate {
 public:
  Host(DataDirectory directory, const AppConfig& config);
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // Runs the program in the shell until it ends; its exit code.
  int run();

  std::optional<int> may_start_here() override;
  void started(shell::Shell& shell) override;
  void page_call(shell::CallKind kind, const std::string& name, std::string args_json,
                 shell::Window& window, shell::Reply reply) override;
  void notification_action(const std::string& action, const std::string& target) override;
  void command_line(std::vector<std::string> args,
                    std::function<void(shell::CommandLineAnswer)> answer) override;
  void away_changed(const shell::AwayChange& change) override;
  void read_status(std::function<void(Result<std::string>)> reply) override;
  void status_followed(bool following) override;
  void tray_action(shell::TrayAction action, const std::string& task_id) override;
  void view_lost(bool restarted) override;
  void window_covered(bool covered) override;
  void ending(shell::Window& window) override;

 private:
  void emit(std::string_view event, const Json& payload);
  void present_main_window();
  // Watches the folder the settings name, if it isn't watched already.
  void watch_sync_folder(const std::string& folder);

  DataDirectory directory_;
  const AppConfig& config_;
  std::unique_ptr<shell::Shell> shell_;
  std::optional<StateStore> store_;
  std::optional<HistoryLog> history_;
  std::optional<SettingsStore> settings_;
  std::optional<SyncService> sync_;
  std::string watchedFolder_;
  std::mutex watchMutex_;
  // The settings as they were at start: where the window opens, the tray.
  Settings atStart_;
  AddTimeOffer addTimeOffer_;
  std::atomic<bool> viewRestarted_{false};
  std::atomic<bool> windowCovered_{false};
  TimeAway timeAway_;
  TickPace tickPace_;
  PageCommandLines pageCommandLines_;
  PanelStatus panelStatus_;
  CommandContext commands_;
};

}  // namespace quorvelle
