// The platform interface: everything the host needs from the windowing
// system and the web view. One backend per platform implements it; nothing
// outside src/shell/ sees a platform header.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app_config.h"
#include "bridge/page_call.h"
#include "history/away_cause.h"
#include "result.h"
#include "shell/clock_key.h"
#include "state/strict_json.h"

namespace quorvelle::shell {

// The monitor that holds a window. Size and position are physical pixels.
// The part of a monitor that panels and docks leave to windows, in the same
// physical desktop coordinates as the monitor's own.
struct WorkArea {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Monitor {
  std::optional<std::string> name = std::nullopt;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scaleFactor = 1.0;
  // Where the desktop says it (X11's _NET_WORKAREA); a Wayland session
  // gives the whole monitor, and the layer surface's anchors keep clear of
  // panels instead. None when the desktop gives nothing usable.
  std::optional<WorkArea> workArea = std::nullopt;
};

struct Point {
  std::int32_t x = 0;
  std::int32_t y = 0;
};

struct Size {
  std::int32_t width = 0;
  std::int32_t height = 0;
};

// A window as the window system sees it now. Logical units; the outer
// rectangle includes any frame the window manager draws around the inner one.
struct WindowState {
  std::string title;
  double scaleFactor = 1.0;
  Point innerPosition;
  Point outerPosition;
  Size innerSize;
  Size outerSize;
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = false;
  bool resizable = false;
  bool closable = false;
  bool visible = false;
  // False where the desktop lets no program keep a window above the others.
  bool canKeepOnTop = true;
};

// A window of the application, alive until the process ends: the primitives
// that the window commands and the page's window operations are built from.
// Every operation may be called from any thread. Off the main thread a
// change is posted to the event loop and succeeds once posted; on the main
// thread it is applied at once. Queries wait for the event loop's answer.
// An operation fails only when the shell can no longer take requests.
class Window {
 public:
  virtual ~Window() = default;

  virtual std::string label() const = 0;

  virtual Result<WindowState> state() = 0;
  // nullopt when the window is on no monitor.
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
  // nullopt when the display names no primary monitor.
  virtual Result<std::optional<Monitor>> primary_monitor() = 0;
  virtual Result<std::vector<Monitor>> available_monitors() = 0;

  // Drops any maximum size; the minimum stays as it is.
  virtual Status remove_max_size() = 0;
  // The minimum the window was configured with holds again, after a smaller
  // size the program asked for (the corner card).
  virtual Status restore_min_size() = 0;
  virtual Status set_always_on_top(bool enabled) = 0;
  // Inner size, logical units. A size below the configured minimum is
  // applied as asked (the minimum gives way until a larger size is asked).
  virtual Status set_size(double width, double height) = 0;
  // Outer top-left corner, logical desktop coordinates.
  virtual Status set_position(double x, double y) = 0;
  virtual Status center() = 0;
  virtual Status set_maximized(bool maximized) = 0;
  virtual Status set_minimized(bool minimized) = 0;
  virtual Status set_visible(bool visible) = 0;
  // While on, whatever the page stops painting shows what lies behind the
  // window at once; this costs memory and CPU, so the page turns it on only
  // while it shows the desktop through itself.
  virtual Status set_see_through(bool enabled) = 0;
  // While the desktop shows through: where the page paints the spotlight's
  // running time on its key (see clock_key.h), or nullopt once it doesn't.
  virtual Status key_see_through_clock(const std::optional<ClockKey>& key) = 0;
  // Asks the window to close, as its close button would.
  virtual Status close() = 0;
  // Lets the window manager move the window with the pointer, whose primary
  // button is held.
  virtual Status begin_move_drag() = 0;
  // Shows the window if hidden or minimised, raises it and gives it focus.
  virtual Status present() = 0;
  // Asks the user, in the desktop's own save dialog over this window, where
  // to save a file: its path, or nullopt when the user cancelled. Waits for
  // the answer; never call it on the main thread.
  virtual Result<std::optional<std::string>> choose_file_to_save(
      const std::string& title, const std::string& suggested_name) = 0;
  // The same for a folder to use: its path, or nullopt when the user cancelled.
  virtual Result<std::optional<std::string>> choose_folder(const std::string& title) = 0;
};

// Answers one page call: with a result as JSON text, or with a failure text
// that the page's promise rejects with. Callable from any thread, once.
using Reply = std::function<void(Result<std::string>)>;

// What the page asked for: a host command, or an operation on its window.
using CallKind = bridge::CallKind;

class Shell;
// A button of a notification: activating it calls the shell's
// NotificationActionHandler with `action` and `target`.
struct NotificationButton {
  std::string label;
  std::string action;
  std::string target;
};

// A desktop notification. One shown with the id of an earlier one replaces
// it. Clicking its body calls the handler with `defaultAction`, if any.
struct Notification {
  std::string id;
  std::string title;
  std::string body;
  std::vector<NotificationButton> buttons;
  std::string defaultAction;
  // Stays until dismissed, where the desktop allows it.
  bool urgent = false;
};

using NotificationActionHandler =
    std::function<void(const std::string& action, const std::string& target)>;

// What a command line handled by the running copy gives back to the
// process that was started with it: it prints `out` on its standard output,
// `err` on its standard error, and ends with `exitCode`. An answer that is
// not `final` is progress: it is printed at once and the process goes on
// waiting.
struct CommandLineAnswer {
  int exitCode = 0;
  std::string out;
  std::string err;
  bool final = true;
};

// Receives a command line that another process forwarded to this one (its
// arguments, the program name left out). Runs on the main thread and must
// return at once; `answer` may be called later, from any thread: any number
// of times with progress, then once with the final answer.
using CommandLineHandler = std::function<void(std::vector<std::string> args,
                                              std::function<void(CommandLineAnswer)> answer)>;

// What takes the user away from the desktop, as the desktop tells it:
// sleep, a lock or idleness (never kClock, which the host notices itself).
using AwayCause = quorvelle::AwayCause;

// A cause that began or ended, at a wall-clock time in milliseconds since
// the epoch. Idle begins at the last input (not when it was noticed) once
// there has been none for a minute, and ends at the next input.
struct AwayChange {
  AwayCause cause = AwayCause::kSleep;
  bool began = false;
  std::int64_t atMs = 0;
};

// Told of each change, on the main thread.
using AwayHandler = std::function<void(const AwayChange& change)>;

// How run() ended.
struct RunEnd {
  int exitCode = 0;
  // Another copy was running: it was asked to show its window instead.
  bool handedToRunningCopy = false;
};

// What the tray icon shows of the status: the active task's title and time
// left ("24:13", empty without a time), paused or not; before the first
// status, `running` is false.
struct TrayView {
  bool running = false;
  bool hasTask = false;
  // The active task's id: the menu's actions act on that task alone.
  std::string taskId;
  std::string title;
  std::string clock;
  bool paused = false;
  bool operator==(const TrayView&) const = default;
};

// What the tray icon's menu asks of the task it showed, by its id (showing
// the window and quitting the shell does itself).
enum class TrayAction { kComplete, kPause, kResume, kAddFiveMinutes };
using TrayActionHandler = std::function<void(TrayAction action, const std::string& task_id)>;

// What the shell asks of the program (the host is one). Each runs on the
// main thread and returns at once.
class Delegate {
 public:
  virtual ~Delegate() = default;

  // Asked once this process turns out to be the first under the
  // application id, before anything is shown: nullopt lets it start; a
  // number ends run() at once with that exit code (the check says why on
  // its own).
  virtual std::optional<int> may_start_here() = 0;
  // After the main window exists, as the running copy starts.
  virtual void started(Shell& shell) = 0;
  // Every page call, with its arguments as JSON text (left unparsed here: a
  // saved document can be large, and only the command knows what it needs
  // of it). `reply` may be called later, from any thread.
  virtual void page_call(CallKind kind, const std::string& name, std::string args_json,
                         Window& window, Reply reply) = 0;
  // A notification's button or body was activated.
  virtual void notification_action(const std::string& action, const std::string& target) = 0;
  // A command line that another process handed to this one (its
  // arguments, the program name left out); `answer` may be called later,
  // from any thread: any number of times with progress, then once with the
  // final answer.
  virtual void command_line(std::vector<std::string> args,
                            std::function<void(CommandLineAnswer)> answer) = 0;
  // What takes the user away began or ended. A sleep waits for the shell's
  // ready_for_sleep() (or the desktop's own limit) after this returns.
  virtual void away_changed(const AwayChange& change) = 0;
  // A panel reads the status: `reply` answers once (the status as JSON
  // text, or why not), from any thread.
  virtual void read_status(std::function<void(Result<std::string>)> reply) = 0;
  // Whether the status is followed now (by a process, or by the tray
  // icon): the first came, or the last went.
  virtual void status_followed(bool following) = 0;
  // The tray icon's menu asked this of the task it showed.
  virtual void tray_action(TrayAction action, const std::string& task_id) = 0;
  // The page's web process ended: `restarted` when the page is being loaded
  // again, false when it ended too often and the window now only says so.
  virtual void view_lost(bool restarted) = 0;
  // Other windows came to hide all of the program's window, or no longer
  // do (known on X11 only).
  virtual void window_covered(bool covered) = 0;
  // The event loop has ended; the window still exists and can be asked
  // where it is.
  virtual void ending(Window& window) = 0;
};

struct ShellSettings {
  // Not owned; outlives the shell.
  Delegate* delegate = nullptr;
  // The icon in the desktop's tray, where there is one, unless turned off.
  bool trayIcon = true;
  // The name under which the running program is found by a second launch.
  std::string applicationId;
  // The name the desktop knows the program by: its desktop entry, icon and
  // window class.
  std::string desktopId;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Becomes the running copy under the application id and runs it: opens
  // the configured window with the built-in page and runs the event loop
  // until the application quits; ends with the exit code the page asked for
  // (0 when the window was closed). When another copy already runs under
  // the id, it is asked to bring its window to the front instead, and
  // nothing is shown here. Fails when the platform can't start (for
  // example, no display); then nothing has been shown.
  //
  // Closing the window from outside (the window manager, a logout's
  // SIGHUP, SIGTERM, SIGINT) first sends the page "close-requested", so
  // that it can save what is waiting and end the program itself; after
  // kCloseGraceMs (3 s) the program ends anyway.
  virtual Result<RunEnd> run(const AppConfig& config) = 0;

  // Shows a desktop notification through the desktop's notification
  // service. Any thread.
  virtual Status show_notification(const Notification& notification) = 0;

  // Takes away the notification shown with `id`, if it is still up. Any
  // thread.
  virtual Status withdraw_notification(const std::string& id) = 0;

  // Plays an event sound of the desktop's sound theme once, such as
  // "complete". Any thread.
  virtual Status play_sound(std::string_view event_id, std::string_view description) = 0;

  // The window with this label, or nullptr.
  virtual Window* find_window(std::string_view label) = 0;

  // Sends an event with a JSON payload to every window. Any thread.
  virtual Status emit(std::string_view event, const Json& payload) = 0;

  // Ends the event loop; run() then returns `exit_code`. Any thread.
  virtual void quit(int exit_code) = 0;

  // Sends the processes that follow the status a new one (JSON text), and
  // shows it in the tray icon. Any thread.
  virtual void publish_status(const std::string& status, const TrayView& view) = 0;

  // Shows or takes away the tray icon (where the desktop has a tray). Any
  // thread.
  virtual void set_tray_icon(bool enabled) = 0;

  // Lets the machine go to sleep now, once the page has saved what it must
  // before (the desktop otherwise lets it after its own limit). Any thread.
  virtual void ready_for_sleep() = 0;
  // Calls `changed` on the main thread after files change in `folder` (the
  // sync folder: its devices/ directory and each device's directory in it),
  // once a burst of changes is over; "" stops watching. Any thread.
  virtual void watch_folder(const std::string& folder, std::function<void()> changed) = 0;
};

// The backend of the platform this program was built for.
std::unique_ptr<Shell> create_shell(ShellSettings settings);

inline constexpr char kCopyEndedMidCall[] = "the running copy ended before it answered";

// The running copy as another process reaches it: through the session bus
// only, with nothing of the window system or the web view loaded, so that
// a command line (a panel's `status` each second) costs next to nothing.
class RunningCopy {
 public:
  virtual ~RunningCopy() = default;

  // Waits up to `limit` for a copy to be running under the application id,
  // reachable over the session bus; with a zero limit, only looks. Watches
  // the bus for the name; registers nothing.
  virtual bool wait_for(std::chrono::milliseconds limit) = 0;

  // Hands a command line to the running copy and prints its answer (and any
  // progress before it) on this process's standard output and error;
  // returns the exit code it gave. Fails when no copy can be reached, and
  // with kCopyEndedMidCall when the copy had the command line but ended
  // before it answered (so it may have carried it out).
  virtual Result<int> forward(const std::vector<std::string>& args) = 0;

  // Starts the program, detached, without arguments: a copy that will run
  // on its own after this process ends.
  virtual Status start() = 0;
};

// `program`: the executable that runs the program (the window and the page).
std::unique_ptr<RunningCopy> create_running_copy(std::string application_id, std::string program);

// The running copy's status as a panel reads it (see StatusHandlers), over
// the session bus through a client far lighter to load than the toolkit's:
// a panel may read it every second.
class StatusReader {
 public:
  virtual ~StatusReader() = default;

  // What a read found: the status as JSON text, no copy on the bus under
  // the application id, or the copy's own word on why it couldn't tell.
  struct Answer {
    enum class Kind { kStatus, kNoCopy, kRefused } kind = Kind::kNoCopy;
    std::string text;
  };

  // Fails when the bus can't be asked (no session bus, or no answer).
  virtual Result<Answer> read() = 0;

  // Waits up to `limit` for a copy to be on the bus under the id.
  virtual bool wait_for(std::chrono::milliseconds limit) = 0;

  // Follows the status: `show` gets it at once and at each change the copy
  // pushes, and nullopt whenever no copy runs (at once, if none does now),
  // and then the status again once one starts. `complain` gets why a
  // running copy couldn't tell (it is shown as not running meanwhile).
  // Returns once `show` returns false, or once `output_fd` is closed at its
  // far end (a bar that went away); fails when the bus goes.
  virtual Status follow(const std::function<bool(const std::optional<std::string>&)>& show,
                        const std::function<void(const std::string&)>& complain, int output_fd) = 0;
};

std::unique_ptr<StatusReader> create_status_reader(std::string application_id);

}  // namespace quorvelle::shell
