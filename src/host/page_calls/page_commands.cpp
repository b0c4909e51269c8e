#include "host/page_calls/page_commands.h"

#include <algorithm>
#include <array>
#include <asio/post.hpp>
#include <chrono>
#include <cmath>
#include <exception>
#include <map>
#include <stdexcept>
#include <string_view>
#include <utility>

#include "history/history_csv.h"
#include "host/alerts/alerts.h"
#include "host/page_calls/call_arguments.h"
#include "host/page_calls/clock_key_argument.h"
#include "host/window/window_commands.h"
#include "log.h"
#include "state/app_state.h"
#include "state/durable_write.h"
#include "state/strict_json.h"
#include "state/timestamp.h"

namespace quorvelle {
namespace {

// One call of a command: its name and its arguments as JSON text, read by
// the body (a saved document is read by its own reader, not parsed twice).
struct CommandCall {
  std::string_view name;
  const std::string& args;

  std::string label() const { return "command `" + std::string(name) + "`"; }
  Result<CallArguments> arguments() const { return CallArguments::read(label(), args); }
  Failure refuse(std::string_view key, std::string reason) const {
    return argument_refusal(label(), key, std::move(reason));
  }
};

using CommandBody = Result<std::string> (*)(CommandContext& context, const CommandCall& call,
                                            shell::Window& window);

// The one boolean argument `enabled` of the window commands.
Result<bool> enabled_argument(const CommandCall& call) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  return arguments.value().boolean("enabled");
}

Result<std::string> status_result(const Status& status) {
  if (!status) return status.failure();
  return std::string("null");
}

Result<std::string> state_result(const AppState& state) { return serialize_app_state(state); }

Result<std::string> load_state(CommandContext& context, const CommandCall&, shell::Window&) {
  if (!context.store) return prefixed("Failed to load state: ", context.store.failure());
  Result<AppState> state = context.store.value()->load_state_from_disk();
  if (!state) return prefixed("Failed to load state: ", state.failure());
  return state_result(state.value());
}

Result<std::string> save_state(CommandContext& context, const CommandCall& call, shell::Window&) {
  Result<AppState> received = parse_state_argument(call.args);
  if (!received) return call.refuse("state", received.failure().text);
  if (!context.store) return prefixed("Failed to save state: ", context.store.failure());
  Result<SaveReport> saved = context.store.value()->save_state_to_disk(received.value());
  if (!saved) return prefixed("Failed to save state: ", saved.failure());
  const SaveReport& report = saved.value();
  if (report.damagedFileKept && context.emit) {
    context.emit(kStateFileKeptEvent,
                 Json{{"path", report.damagedFileKept->string()},
                      {"from", report.recovery == Recovery::kFromBackup ? "backup" : "empty"}});
  }
  return state_result(report.saved);
}

// After a load that failed: the user chose to go on without the tasks. The
// next save keeps both damaged files aside.
Result<std::string> start_fresh(CommandContext& context, const CommandCall&, shell::Window&) {
  if (!context.store) return prefixed("Failed to start fresh: ", context.store.failure());
  Result<AppState> fresh = context.store.value()->start_fresh();
  if (!fresh) return prefixed("Failed to start fresh: ", fresh.failure());
  return state_result(fresh.value());
}

// Where the state files are, for the page to name when they can't be read.
Result<std::string> state_directory(CommandContext& context, const CommandCall&, shell::Window&) {
  if (!context.store) return context.store.failure();
  return Json(context.store.value()->directory().string())
      .dump(-1, ' ', false, Json::error_handler_t::replace);
}

Result<std::string> set_always_on_top_command(CommandContext&, const CommandCall& call,
                                              shell::Window& window) {
  Result<bool> enabled = enabled_argument(call);
  if (!enabled) return enabled.failure();
  return status_result(set_always_on_top(window, enabled.value()));
}

Result<std::string> enable_focus_mode_command(CommandContext&, const CommandCall&,
                                              shell::Window& window) {
  return status_result(enable_focus_mode(window));
}

Result<std::string> set_see_through_command(CommandContext&, const CommandCall& call,
                                            shell::Window& window) {
  Result<bool> enabled = enabled_argument(call);
  if (!enabled) return enabled.failure();
  return status_result(set_see_through(window, enabled.value()));
}

// {key: {clock, changes: {x, y, width, height}, behind: {x, y}, color: [r, g, b]} | null}
Result<std::string> key_see_through_clock_command(CommandContext&, const CommandCall& call,
                                                  shell::Window& window) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<const Json*> given = arguments.value().required("key");
  if (!given) return given.failure();
  if (given.value()->is_null()) return status_result(key_see_through_clock(window, std::nullopt));
  Result<shell::ClockKey> key = clock_key_of(*given.value());
  if (!key) return call.refuse("key", key.failure().text);
  return status_result(key_see_through_clock(window, key.value()));
}

Result<std::string> shrink_to_corner_command(CommandContext&, const CommandCall&,
                                             shell::Window& window) {
  return status_result(shrink_to_corner(window));
}

Result<std::string> disable_focus_mode_command(CommandContext&, const CommandCall&,
                                               shell::Window& window) {
  return status_result(disable_focus_mode(window));
}

Result<std::string> load_settings(CommandContext& context, const CommandCall&, shell::Window&) {
  if (context.settings == nullptr) return Failure{"Failed to load settings: no settings file", ""};
  return settings_switches(context.settings->current()).dump();
}

// The page's switches, every one of them; the rest of the file stays.
Result<std::string> save_settings(CommandContext& context, const CommandCall& call,
                                  shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<const Json*> switches = arguments.value().required("settings");
  if (!switches) return switches.failure();
  Settings checked;
  if (Status valid = apply_settings_switches(*switches.value(), checked); !valid)
    return call.refuse("settings", valid.failure().text);
  if (context.settings == nullptr) return Failure{"Failed to save settings: no settings file", ""};
  Status saved = context.settings->update([&checked](Settings& settings) {
    (void)apply_settings_switches(settings_switches(checked), settings);
  });
  if (!saved) return prefixed("", saved.failure());
  const Settings now = context.settings->current();
  if (context.setTrayIcon) context.setTrayIcon(now.showTrayIcon);
  if (context.watchSyncFolder) context.watchSyncFolder(now.syncFolder);
  return settings_switches(now).dump();
}

// A timebox ended, or its last minute began: a notification and a sound,
// as the settings allow. Answers with what was done: {shown, sounded}.
Result<std::string> show_alert(CommandContext& context, const CommandCall& call, shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<AlertRequest> request = parse_alert_request(arguments.value().object());
  if (!request) return call.refuse("alert", request.failure().text);
  const Settings settings = context.settings ? context.settings->current() : Settings{};
  bool shown = false;
  bool sounded = false;
  if (alert_shows(request.value(), settings) && context.notify) {
    const shell::Notification notification = alert_notification(request.value());
    Status notified = context.notify(notification);
    if (!notified) log_error("Failed to show an alert: " + notified.failure().cause);
    shown = notified.ok();
    if (shown && context.addTimeOffer != nullptr) {
      const bool offers = std::any_of(
          notification.buttons.begin(), notification.buttons.end(),
          [](const shell::NotificationButton& button) { return button.action == kAddTimeAction; });
      context.addTimeOffer->offer(offers ? std::optional(request.value().taskId) : std::nullopt);
    }
  }
  if (alert_sounds(request.value(), settings) && context.playSound) {
    Status played = context.playSound("complete", "Time's up");
    if (!played) log_error("Failed to play the alert's sound: " + played.failure().cause);
    sounded = played.ok();
  }
  return Json{{"shown", shown}, {"sounded", sounded}}.dump();
}

// The alert on show speaks of what is no longer so (its task was given
// more time, another task is next): it goes, and its "+5 min" with it.
Result<std::string> withdraw_alert(CommandContext& context, const CommandCall&, shell::Window&) {
  if (context.addTimeOffer != nullptr) context.addTimeOffer->offer(std::nullopt);
  if (context.withdrawNotification) {
    Status withdrawn = context.withdrawNotification(kAlertNotificationId);
    if (!withdrawn) log_error("Failed to withdraw an alert: " + withdrawn.failure().cause);
  }
  return std::string("null");
}

// The page listens for forwarded command lines now.
Result<std::string> command_line_ready(CommandContext& context, const CommandCall&,
                                       shell::Window&) {
  if (context.commandLines != nullptr) context.commandLines->page_ready();
  if (context.panelStatus != nullptr) context.panelStatus->page_ready();
  return std::string("null");
}

// The page's panel status, pushed while a panel follows it.
Result<std::string> publish_status(CommandContext& context, const CommandCall& call,
                                   shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  if (context.panelStatus == nullptr) return std::string("null");
  if (Status published = context.panelStatus->publish(arguments.value().object()); !published)
    return call.refuse("status", published.failure().text);
  return std::string("null");
}

// The page's word on a forwarded command line, {id, ...}, handed to
// `step` (the answer, or progress on a long one); `key` names it in a refusal.
Result<std::string> to_command_line(CommandContext& context, const CommandCall& call,
                                    const char* key,
                                    Status (PageCommandLines::*step)(const Json& args)) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  if (context.commandLines == nullptr) return Failure{"no command line waits for an answer", ""};
  if (Status taken = (context.commandLines->*step)(arguments.value().object()); !taken)
    return call.refuse(key, taken.failure().text);
  return std::string("null");
}

Result<std::string> answer_command_line(CommandContext& context, const CommandCall& call,
                                        shell::Window&) {
  return to_command_line(context, call, "answer", &PageCommandLines::answer);
}

// Said once by the page that was loaded after its web process ended: the
// notice, or null.
Result<std::string> take_view_notice(CommandContext& context, const CommandCall&, shell::Window&) {
  if (context.viewRestarted == nullptr || !context.viewRestarted->exchange(false))
    return std::string("null");
  return Json(tr(kViewRestartedNotice)).dump();
}

Result<std::string> command_line_progress(CommandContext& context, const CommandCall& call,
                                          shell::Window&) {
  return to_command_line(context, call, "progress", &PageCommandLines::progress);
}

// The events of a save that has returned. Those the page got wrong are
// left out, with one line on stderr, and the rest are written, so one bad
// event can't hold back the ones after it: {written, refused: [reasons]}.
Result<std::string> append_history(CommandContext& context, const CommandCall& call,
                                   shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<const Json*> events = arguments.value().required("events");
  if (!events) return events.failure();
  PageHistoryEvents read = read_page_history_events(*events.value());
  if (!read.refused.empty()) {
    log_error("History events left out: " + read.refused.front() +
              (read.refused.size() > 1
                   ? " (and " + std::to_string(read.refused.size() - 1) + " more)"
                   : ""));
  }
  if (context.history == nullptr)
    return Failure{"Failed to write the history: no data directory", ""};
  const std::size_t written = read.events.size();
  if (Status appended = context.history->append(std::move(read.events)); !appended)
    return prefixed("", appended.failure());
  return Json{{"written", written}, {"refused", read.refused}}.dump(-1, ' ', false,
                                                                    Json::error_handler_t::replace);
}

// The events since a time ("2026-12-10T23:00:00.000Z"; all without it):
// {events: [...], skipped: damaged lines}.
Result<std::string> load_history(CommandContext& context, const CommandCall& call, shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<std::optional<std::string>> since = arguments.value().optional_string("since");
  if (!since) return since.failure();
  if (context.history == nullptr)
    return Failure{"Failed to read the history: no data directory", ""};
  Result<HistoryRead> read = context.history->read(since.value().value_or(""));
  if (!read) return prefixed("", read.failure());
  Json events = Json::array();
  for (const HistoryEvent& event : read.value().events) events.push_back(history_event_json(event));
  return Json{{"events", std::move(events)}, {"skipped", read.value().skipped}}.dump(
      -1, ' ', false, Json::error_handler_t::replace);
}

// All of the history as CSV, where the user chooses in the save dialog:
// the path written, or null when the user cancelled.
Result<std::string> export_history_csv(CommandContext& context, const CommandCall&,
                                       shell::Window& window) {
  if (context.history == nullptr)
    return Failure{"Failed to read the history: no data directory", ""};
  Result<HistoryRead> read = context.history->read();
  if (!read) return prefixed("", read.failure());
  Result<std::optional<std::string>> chosen =
      window.choose_file_to_save(tr("Export the history"), "quorvelle-history.csv");
  if (!chosen) return chosen.failure();
  if (!chosen.value()) return std::string("null");
  if (Status written = replace_file_atomically(posix_file_system(), *chosen.value(),
                                               history_csv(read.value().events));
      !written) {
    return Failure{"Failed to export the history: " + written.failure().text, ""};
  }
  return Json(*chosen.value()).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The causes of time away going on now: a screen already locked at start.
Result<std::string> current_away(CommandContext& context, const CommandCall&, shell::Window&) {
  if (context.timeAway == nullptr) return Json::array().dump();
  return context.timeAway->current().dump();
}

// Whether other windows hide the window now: for a page loaded while they
// do (after its web process ended), which missed the event.
Result<std::string> window_covered(CommandContext& context, const CommandCall&, shell::Window&) {
  const bool covered = context.windowCovered != nullptr && context.windowCovered->load();
  return std::string(covered ? "true" : "false");
}

// The desktop's languages, most wanted first ("de_DE.UTF-8"), for the page
// to choose its own from.
Result<std::string> desktop_languages_command(CommandContext&, const CommandCall&, shell::Window&) {
  return Json(desktop_languages()).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// The page has saved what it must before the machine sleeps.
Result<std::string> ready_for_sleep(CommandContext& context, const CommandCall&, shell::Window&) {
  if (context.readyForSleep) context.readyForSleep();
  return Json().dump();
}

// {untilMs}: no tick before then (ms since the epoch), or null: each second.
Result<std::string> pace_ticks(CommandContext& context, const CommandCall& call, shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<const Json*> until = arguments.value().required("untilMs");
  if (!until) return until.failure();
  std::optional<std::int64_t> until_ms;
  if (!until.value()->is_null()) {
    Result<double> ms = arguments.value().finite_number("untilMs");
    if (!ms) return ms.failure();
    until_ms = std::llround(std::clamp(ms.value(), 0.0, 1e15));
  }
  if (context.tickPace != nullptr)
    context.tickPace->hold_until(until_ms, unix_millis(std::chrono::system_clock::now()));
  return Json().dump();
}

// The desktop's folder chooser over the window: the folder's path, or null
// when the user cancelled. The settings keep it once the page saves them.
Result<std::string> choose_sync_folder(CommandContext&, const CommandCall&, shell::Window& window) {
  Result<std::optional<std::string>> chosen = window.choose_folder(tr("Choose the sync folder"));
  if (!chosen) return chosen.failure();
  if (!chosen.value()) return std::string("null");
  return Json(*chosen.value()).dump(-1, ' ', false, Json::error_handler_t::replace);
}

// {known: {path: size}}: what the page needs to merge (see SyncService::read).
Result<std::string> read_sync(CommandContext& context, const CommandCall& call, shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<const Json*> known = arguments.value().required("known");
  if (!known) return known.failure();
  if (!known.value()->is_object()) return call.refuse("known", "expected an object");
  std::map<std::string, std::uintmax_t> sizes;
  for (const auto& [path, size] : known.value()->items()) {
    if (!size.is_number_unsigned()) return call.refuse("known", path + ": expected a size");
    sizes[path] = size.get<std::uintmax_t>();
  }
  if (context.sync == nullptr) return Failure{"Failed to sync: no data directory", ""};
  Result<Json> reading = context.sync->read(sizes);
  if (!reading) return prefixed("Failed to sync: ", reading.failure());
  return reading.value().dump(-1, ' ', false, Json::error_handler_t::replace);
}

// {texts: [...]}: damage the page found in the folder's records, for stderr.
Result<std::string> tell_sync_damage(CommandContext& context, const CommandCall& call,
                                     shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<std::vector<std::string>> texts = arguments.value().strings("texts");
  if (!texts) return texts.failure();
  if (context.sync != nullptr) context.sync->tell(texts.value());
  return std::string("null");
}

// {name}: what the user's other machines call this one.
Result<std::string> rename_sync_device(CommandContext& context, const CommandCall& call,
                                       shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<std::optional<std::string>> name = arguments.value().optional_string("name");
  if (!name) return name.failure();
  if (!name.value()) return call.refuse("name", "missing");
  if (context.sync == nullptr) return Failure{"Failed to sync: no data directory", ""};
  if (Status renamed = context.sync->rename(*name.value()); !renamed)
    return call.refuse("name", prefixed("", renamed.failure()).text);
  return std::string("null");
}

// {name, text}: a snapshot of this device's merge, into the folder.
Result<std::string> write_sync_snapshot(CommandContext& context, const CommandCall& call,
                                        shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<std::optional<std::string>> name = arguments.value().optional_string("name");
  if (!name) return name.failure();
  Result<std::optional<std::string>> text = arguments.value().optional_string("text");
  if (!text) return text.failure();
  if (!name.value() || !text.value()) return call.refuse("name", "a name and a text are needed");
  if (context.sync == nullptr) return Failure{"Failed to sync: no data directory", ""};
  if (Status written = context.sync->snapshot(*name.value(), *text.value()); !written)
    return prefixed("Failed to write a snapshot: ", written.failure());
  return std::string("null");
}

// {upTo, snapshot}: this device's log files that every device's snapshots rest on, removed.
Result<std::string> compact_sync_log(CommandContext& context, const CommandCall& call,
                                     shell::Window&) {
  static constexpr double kMostSeq = 9007199254740991.0;  // the page's largest whole number
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<double> up_to = arguments.value().number_within("upTo", 0, kMostSeq);
  if (!up_to) return up_to.failure();
  if (up_to.value() != static_cast<double>(static_cast<std::uint64_t>(up_to.value())))
    return call.refuse("upTo", "expected a whole number");
  Result<std::optional<std::string>> snapshot = arguments.value().optional_string("snapshot");
  if (!snapshot) return snapshot.failure();
  if (!snapshot.value()) return call.refuse("snapshot", "missing");
  if (context.sync == nullptr) return Failure{"Failed to sync: no data directory", ""};
  Result<Json> compacted =
      context.sync->compact(static_cast<std::uint64_t>(up_to.value()), *snapshot.value());
  if (!compacted) return prefixed("Failed to remove old sync records: ", compacted.failure());
  return compacted.value().dump(-1, ' ', false, Json::error_handler_t::replace);
}

// {lines: [record, ...]}: this device's new records, into its log and the folder.
Result<std::string> append_sync(CommandContext& context, const CommandCall& call, shell::Window&) {
  Result<CallArguments> arguments = call.arguments();
  if (!arguments) return arguments.failure();
  Result<std::vector<std::string>> lines = arguments.value().strings("lines");
  if (!lines) return lines.failure();
  if (context.sync == nullptr) return Failure{"Failed to sync: no data directory", ""};
  Result<Json> appended = context.sync->append(lines.value());
  if (!appended) return prefixed("Failed to sync: ", appended.failure());
  return appended.value().dump(-1, ' ', false, Json::error_handler_t::replace);
}

struct Command {
  std::string_view name;
  CommandBody body;
  // Works on the state files: runs on the serial state queue.
  bool stateFile;
};

// Whether the contract says `name` works on the state files.
constexpr bool works_on_state_file(std::string_view name) {
  for (const contract::PageCommand& command : contract::kPageCommands) {
    if (command.name == name) return command.stateFile;
  }
  return false;
}

constexpr Command command(std::string_view name, CommandBody body) {
  return Command{name, body, works_on_state_file(name)};
}

constexpr std::array kCommands{
    command("load_state", load_state),
    command("save_state", save_state),
    command("start_fresh", start_fresh),
    command("state_directory", state_directory),
    command("set_always_on_top", set_always_on_top_command),
    command("enable_focus_mode", enable_focus_mode_command),
    command("disable_focus_mode", disable_focus_mode_command),
    command("shrink_to_corner", shrink_to_corner_command),
    command("set_see_through", set_see_through_command),
    command("key_see_through_clock", key_see_through_clock_command),
    command("load_settings", load_settings),
    command("save_settings", save_settings),
    command("show_alert", show_alert),
    command("withdraw_alert", withdraw_alert),
    command("command_line_ready", command_line_ready),
    command("answer_command_line", answer_command_line),
    command("command_line_progress", command_line_progress),
    command("publish_status", publish_status),
    command("take_view_notice", take_view_notice),
    command("append_history", append_history),
    command("load_history", load_history),
    command("pace_ticks", pace_ticks),
    command("export_history_csv", export_history_csv),
    command("current_away", current_away),
    command("window_covered", window_covered),
    command("ready_for_sleep", ready_for_sleep),
    command("desktop_languages", desktop_languages_command),
    command("choose_sync_folder", choose_sync_folder),
    command("read_sync", read_sync),
    command("append_sync", append_sync),
    command("tell_sync_damage", tell_sync_damage),
    command("rename_sync_device", rename_sync_device),
    command("write_sync_snapshot", write_sync_snapshot),
    command("compact_sync_log", compact_sync_log),
};

// Every command of the contract has a body here, and nothing else does.
constexpr bool matches_contract() {
  if (kCommands.size() != contract::kPageCommands.size()) return false;
  for (std::size_t i = 0; i < kCommands.size(); ++i) {
    bool known = false;
    for (const contract::PageCommand& named : contract::kPageCommands) {
      known = known || named.name == kCommands[i].name;
    }
    if (!known) return false;
    for (std::size_t j = 0; j < i; ++j) {
      if (kCommands[j].name == kCommands[i].name) return false;
    }
  }
  return true;
}
static_assert(matches_contract(), "the page commands here must be exactly the contract's");

Result<std::string> run_command(CommandContext& context, const Command& command,
                                const std::string& args, shell::Window& window) {
  try {
    Result<std::string> result = command.body(context, CommandCall{command.name, args}, window);
    // The page gets one line: a refusal's cause goes into it.
    if (!result) return prefixed("", result.failure());
    return result;
  } catch (const std::exception& error) {
    return Failure{"command " + std::string(command.name) + " failed: " + error.what(), ""};
  } catch (...) {
    return Failure{"command " + std::string(command.name) + " failed", ""};
  }
}

}  // namespace

void dispatch_command(CommandContext& context, const std::string& name, std::string args_json,
                      shell::Window& window, shell::Reply reply) {
  for (const Command& command : kCommands) {
    if (command.name != name) continue;
    auto task = [&context, &command, args = std::move(args_json), &window,
                 reply = std::move(reply)]() mutable {
      reply(run_command(context, command, args, window));
    };
    if (command.stateFile) {
      asio::post(context.stateQueue, std::move(task));
    } else {
      asio::post(context.pool, std::move(task));
    }
    return;
  }
  reply(Failure{"command " + name + " not found", ""});
}

}  // namespace quorvelle
