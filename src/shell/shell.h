// The platform interface: everything the host needs from the windowing
// system and the web view. One backend per platform implements it; nothing
// outside src/shell/ sees a platform header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app_config.h"
#include "result.h"
#include "strict_json.h"

namespace quorvelle::shell {

// The monitor that holds a window. Size and position are physical pixels.
struct Monitor {
  std::optional<std::string> name = std::nullopt;
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  double scaleFactor = 1.0;
};

// A window of the application, alive until the process ends. Every operation
// may be called from any thread. Off the main thread a change is posted to
// the event loop and succeeds once posted; on the main thread it is applied
// at once. Queries wait for the event loop's answer. An operation fails only
// when the shell can no longer take requests.
class Window {
 public:
  virtual ~Window() = default;

  virtual std::string label() const = 0;
  virtual Status remove_max_size() = 0;
  virtual Status set_always_on_top(bool enabled) = 0;
  // Inner size, logical units.
  virtual Status set_size(double width, double height) = 0;
  // Outer top-left corner, logical desktop coordinates.
  virtual Status set_position(double x, double y) = 0;
  virtual Status center() = 0;
  // nullopt when the window is on no monitor.
  virtual Result<std::optional<Monitor>> current_monitor() = 0;
};

// Answers one page call: with a result as JSON text, or with a failure text
// that the page's promise rejects with. Callable from any thread, once.
using Reply = std::function<void(Result<std::string>)>;

// Receives every page call that is not one of the shell's own window
// operations, with its arguments as JSON text (left unparsed here: a saved
// document can be large, and only the command knows what it needs of it).
// Runs on the main thread and must return at once.
using CommandHandler = std::function<void(const std::string& name, std::string args_json,
                                          Window& window, Reply reply)>;

class Shell;
// Runs once on the main thread after the main window exists and before the
// event loop starts.
using StartupHook = std::function<void(Shell& shell)>;

struct ShellSettings {
  CommandHandler onCommand;
  StartupHook onStartup;
};

class Shell {
 public:
  virtual ~Shell() = default;

  // Opens the configured window with the built-in page and runs the event
  // loop until the application quits; returns the exit code the page asked
  // for (0 when the window was closed). Fails when the platform can't start
  // (for example, no display); then nothing has been shown.
  virtual Result<int> run(const AppConfig& config) = 0;

  // The window with this label, or nullptr.
  virtual Window* find_window(std::string_view label) = 0;

  // Sends an event with a JSON payload to every window. Any thread.
  virtual Status emit(std::string_view event, const Json& payload) = 0;
};

// The backend of the platform this program was built for.
std::unique_ptr<Shell> create_shell(ShellSettings settings);

}  // namespace quorvelle::shell
